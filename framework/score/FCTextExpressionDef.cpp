/*
 * Reads and edits a text expression definition held as a variable-size heap record. Every field
 * access goes through _ReadWord and _WriteWord, which check the offset against the record's size,
 * so a short or absent record reads zeros and drops writes. SetDescription swaps in a larger block
 * and keeps the fixed part. The definition's text is reached through a text block and its raw
 * text. MakeRehearsalMark turns a mark number into text by the stored style.
 */
#include "framework/score/FCTextExpressionDef.h"

#include <cstring>
#include <new>
#include <string>

#include "framework/score/FCCategoryDef.h"
#include "framework/score/FCMeasureNumberRegion.h"
#include "framework/text/FCRawText.h"
#include "framework/text/FCString.h"
#include "framework/text/FCTextBlock.h"

namespace {

// Letters per cycle of rehearsal marks, so mark 27 is the first mark of the second cycle.
constexpr int kAlphabet = 26;

// `count` copies of one character as the string's text; false (string unchanged) when the
// text is longer than a string holds or no room can be had.
bool SetRepeated(FCString* text, char character, int count) {
    if (count < 1 || count > FCString::kMaxLength) return false;
    char* bytes = new (std::nothrow) char[static_cast<size_t>(count) + 1];
    if (bytes == nullptr) return false;
    std::memset(bytes, character, static_cast<size_t>(count));
    bytes[count] = '\0';
    FCString made;
    made.SetCString(bytes);
    delete[] bytes;
    // A string that did not keep every character leaves the target unchanged.
    if (made.GetLength() != count) return false;
    text->SetString(&made);
    return true;
}

}  // namespace

FCTextExpressionDef::FCTextExpressionDef() {
    _AllocateMemory(kMinRecordSize);
}

FCTextExpressionDef::~FCTextExpressionDef() {
    _ReleaseBlock(GetDataPointer());
}

void FCTextExpressionDef::_AllocateMemory(long size) {
    void* block = _AllocateZeroedBlock(static_cast<int32_t>(size));
    // With no block the record is cleared, so accessors read zeros and setters do nothing.
    if (block == nullptr) {
        ClearData();
        return;
    }
    _AdoptDynamicRecord(block, static_cast<int32_t>(size));
}

uint16_t FCTextExpressionDef::_ReadWord(int32_t offset) const {
    const auto* bytes = static_cast<const uint8_t*>(GetDataPointer());
    // The word must lie wholly inside the record: with a 34-byte record, offset 32 reads but
    // offset 34 answers 0.
    if (bytes == nullptr || offset < 0 || offset + 2 > GetDataSize()) return 0;
    uint16_t value;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

bool FCTextExpressionDef::_WriteWord(int32_t offset, uint16_t value) {
    auto* bytes = static_cast<uint8_t*>(GetDataPointer());
    if (bytes == nullptr || offset < 0 || offset + 2 > GetDataSize()) return false;
    std::memcpy(bytes + offset, &value, sizeof value);
    return true;
}

void FCTextExpressionDef::SetRehearsalMarkStyle(REHEARSALMARK_STYLES style) {
    // Only styles 0 to 6 are stored, as word 2 of the record.
    if (style < REHEARSALMARK_NONE || style > REHEARSALMARK_MEASURENUMBER) return;
    _WriteWord(2, static_cast<uint16_t>(style));
}

FCString* FCTextExpressionDef::CreateTextString() {
    if (GetDataSize() < 2) return new FCString();
    FCTextBlock block;
    // Word 0 of the definition names the text block, and that block's raw text number then finds
    // the text under the 't','x','x','p' tag.
    if (!block.Load(GetTextBlockNumber())) return new FCString();
    FCRawText raw;
    raw.SetCustomTag(kRawTextTag);
    if (!raw.Load(block.GetRawTextNumber())) return new FCString();
    return raw.CreateString();
}

bool FCTextExpressionDef::SaveNewTextBlock(FCString* text) {
    if (text == nullptr || GetDataSize() < 2) return false;
    FCRawText raw;
    raw.SetCustomTag(kRawTextTag);
    raw.SetText(text);
    // The raw text is saved first because the new block must carry its number.
    if (!raw.SaveNew()) return false;
    FCTextBlock block;
    block.SetRawTextNumber(raw.GetTextNumber());
    block.SetRawTextTagEnd(kRawTextTagEnd);
    if (!block.SaveNew()) return false;
    return _WriteWord(0, block.GetItemNo());
}

void FCTextExpressionDef::SetDescription(FCString* text) {
    if (text == nullptr) return;
    const char* description = text->GetCString();
    const size_t length = std::strlen(description);
    // The size holds the fixed part plus the text and its NUL: "abc" makes a 39-byte record, with
    // the description at bytes 34 to 36 and the NUL at byte 37.
    const int32_t size = kMinRecordSize + static_cast<int32_t>(length);
    auto* block = static_cast<uint8_t*>(_AllocateZeroedBlock(size));
    if (block == nullptr) return;
    // The fixed part (and whatever the old record held up to byte 36) is kept.
    const auto* old = static_cast<const uint8_t*>(GetDataPointer());
    int32_t kept = GetDataSize() < kMinRecordSize ? GetDataSize() : kMinRecordSize;
    if (old != nullptr && kept > 0) std::memcpy(block, old, static_cast<size_t>(kept));
    std::memcpy(block + kDescriptionOffset, description, length + 1);
    _AdoptDynamicRecord(block, size);
}

void FCTextExpressionDef::GetDescription(FCString* text) const {
    if (text == nullptr) return;
    const auto* bytes = static_cast<const uint8_t*>(GetDataPointer());
    std::string description;
    if (bytes != nullptr) {
        // Stops at the first NUL or at the record's end, whichever comes first; a record of 34
        // bytes or fewer gives an empty description.
        for (int32_t i = kDescriptionOffset; i < GetDataSize() && bytes[i] != 0; ++i)
            description.push_back(static_cast<char>(bytes[i]));
    }
    text->SetCString(description.c_str());
}

bool FCTextExpressionDef::AssignToCategory(FCCategoryDef* category) {
    if (category == nullptr || category->GetID() <= 0 || !_HasFixedPart()) return false;
    // Bits 14-15 of the category word survive: word 0xC005 with category 7 becomes 0xC007.
    const uint16_t kept = _ReadWord(26) & static_cast<uint16_t>(~kCategoryIDMask);
    _WriteWord(26, static_cast<uint16_t>(kept | (category->GetID() & kCategoryIDMask)));
    static const struct {
        int32_t offset;
        FCCategoryDef::CATEGORY_VALUES value;
    } kTaken[] = {
        {24, FCCategoryDef::CATVALUE_24}, {30, FCCategoryDef::CATVALUE_30},
        {32, FCCategoryDef::CATVALUE_32}, {14, FCCategoryDef::CATVALUE_14},
        {12, FCCategoryDef::CATVALUE_12}, {16, FCCategoryDef::CATVALUE_16},
    };
    // The fixed-part check above keeps each of these offsets inside the record.
    for (const auto& taken : kTaken)
        _WriteWord(taken.offset, static_cast<uint16_t>(category->GetValue(taken.value)));
    return true;
}

bool FCTextExpressionDef::MakeRehearsalMark(int n, FCString* text) {
    // Marks are counted from 1: below that no letter or cycle exists.
    if (text == nullptr || n < 1) return false;
    // k counts from 0: n = 28 gives k = 27, letter 1 (B) and cycle 1, so LETTERS writes BB and
    // LETTERS_NUMBERS writes B1.
    const int k = n - 1;
    const int letter = k % kAlphabet;
    const int cycle = k / kAlphabet;
    switch (GetRehearsalMarkStyle()) {
        case REHEARSALMARK_LETTERS:
            return SetRepeated(text, static_cast<char>('A' + letter), cycle + 1);
        case REHEARSALMARK_LOWERCASE_LETTERS:
            return SetRepeated(text, static_cast<char>('a' + letter), cycle + 1);
        case REHEARSALMARK_LETTERS_NUMBERS:
        case REHEARSALMARK_LOWERCASE_LETTERS_NUMBERS: {
            const bool upper = GetRehearsalMarkStyle() == REHEARSALMARK_LETTERS_NUMBERS;
            const char first[2] = {static_cast<char>((upper ? 'A' : 'a') + letter), '\0'};
            text->SetCString(first);
            if (cycle > 0) text->AppendInteger(cycle);
            return true;
        }
        case REHEARSALMARK_NUMBERS:
            // Numbers use n itself rather than k, so mark 1 reads 1.
            text->SetInteger(n);
            return true;
        case REHEARSALMARK_MEASURENUMBER:
            return _MakeMeasureNumberMark(n, text);
        default:
            return false;
    }
}

bool FCTextExpressionDef::_MakeMeasureNumberMark(int n, FCString* text) {
    FCMeasureNumberRegions regions;
    regions.LoadAll();
    // A measure outside every region is written as its plain number.
    (void)regions.CalcMeasureNumber(n, text);
    return true;
}
