/*
 * Stores how a range of measures is numbered, in one of two record layouts that the running
 * framework version selects at every access, with both buffers kept in the object. Load and
 * LoadNext first drop a data pointer left on the other layout's buffer, and Save refuses one, so
 * host transfers always use the buffer the accessors read. The end measure is stored plus 1 and
 * the start number minus 1. GetDisplayedNumber turns a measure into digits from the start
 * character and base, either positionally or doubled up. CreateDisplayedString wraps that number
 * in the prefix and suffix, and FCMeasureNumberRegions picks the first region that holds a
 * measure.
 */
#include "framework/score/FCMeasureNumberRegion.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "framework/core/FrameworkVersion.h"
#include "framework/text/FCString.h"

namespace {

// The range of a signed 16-bit word, which every stored number must fit.
bool Fits16(int value) {
    return value >= -32768 && value <= 32767;
}

}  // namespace

FCMeasureNumberRegion::FCMeasureNumberRegion() {
    // Both buffers are zeroed, so reads before any load, or after the layout switches, give zeros
    // rather than indeterminate bytes.
    std::memset(_newRecord, 0, sizeof _newRecord);
    std::memset(_oldRecord, 0, sizeof _oldRecord);
}

bool FCMeasureNumberRegion::_IsNewLayout() const {
    // Checked on every call, so a change of framework version moves all accessors to the other
    // buffer and offsets at once.
    return RunningFinaleVersion >= kNewLayoutVersion;
}

uint8_t* FCMeasureNumberRegion::_SelectedBuffer() {
    return _IsNewLayout() ? _newRecord : _oldRecord;
}

const uint8_t* FCMeasureNumberRegion::_SelectedBuffer() const {
    return _IsNewLayout() ? _newRecord : _oldRecord;
}

uint32_t FCMeasureNumberRegion::EnigmaVersion() {
    // The old layout declares its fixed layout version; the new one declares the host's version
    // word.
    return _IsNewLayout() ? kHostVersionWord : kOldEnigmaVersion;
}

int FCMeasureNumberRegion::DataSizeLoad() {
    return _IsNewLayout() ? kNewRecordSize : kOldRecordSize;
}

void FCMeasureNumberRegion::CloneMemoryFrom(__FCBaseData* other) {
    _CloneFixedRecord(other, _SelectedBuffer(), DataSizeLoad());
}

void FCMeasureNumberRegion::_SelectBuffer() {
    // A load reuses the data pointer: after a change of framework version it would still be
    // the other buffer, too small for the current layout or read at the wrong offsets.
    if (GetDataPointer() != nullptr && GetDataPointer() != _SelectedBuffer()) ClearData();
}

bool FCMeasureNumberRegion::Load(unsigned short item) {
    _SelectBuffer();
    return __FCNoInciOther::Load(item);
}

bool FCMeasureNumberRegion::LoadNext() {
    _SelectBuffer();
    return __FCNoInciOther::LoadNext();
}

bool FCMeasureNumberRegion::Save() {
    // A null pointer (nothing loaded) also differs from the selected buffer, so it returns false
    // as well.
    if (GetDataPointer() != _SelectedBuffer()) return false;
    return __FCNoInciOther::Save();
}

uint16_t FCMeasureNumberRegion::_Word(int offset) const {
    uint16_t word;
    // Unlike a measure record, the buffer is read whether or not a record is loaded; before a load
    // it gives the zeros from construction.
    std::memcpy(&word, _SelectedBuffer() + offset, sizeof word);
    return word;
}

void FCMeasureNumberRegion::_SetWord(int offset, uint16_t value) {
    std::memcpy(_SelectedBuffer() + offset, &value, sizeof value);
}

void FCMeasureNumberRegion::_SetOption(uint8_t bit, bool state) {
    uint8_t& options = _SelectedBuffer()[_OptionsOffset()];
    // Only the given bit of the options byte changes: setting 0x20 on 0x80 gives 0xA0.
    options = static_cast<uint8_t>(state ? (options | bit) : (options & ~bit));
}

int FCMeasureNumberRegion::GetEndMeasure() const {
    const int16_t stored = static_cast<int16_t>(_Word(_EndOffset()));
    // 32767 + 1 does not fit the signed word: it is stored wrapped, as -32768.
    if (stored == INT16_MIN) return INT16_MAX;
    // A stored 20 reads as end measure 19.
    return stored - 1;
}

void FCMeasureNumberRegion::SetEndMeasure(int measure) {
    if (!Fits16(measure)) return;
    // Measure 32767 stores 32768, which as a 16-bit word is 0x8000, the INT16_MIN that the getter
    // maps back; measure 9 stores 10.
    _SetWord(_EndOffset(), static_cast<uint16_t>(measure + 1));
}

int FCMeasureNumberRegion::GetStartNumber() const {
    // A stored 0 reads as start number 1.
    return static_cast<int16_t>(_Word(_StartNumberOffset())) + 1;
}

void FCMeasureNumberRegion::SetStartNumber(int number) {
    // The stored form, not the number itself, must fit: number -32768 would store -32769 and is
    // ignored.
    if (!Fits16(number - 1)) return;
    _SetWord(_StartNumberOffset(), static_cast<uint16_t>(number - 1));
}

void FCMeasureNumberRegion::_GetAffix(int offset, int size, FCString* text) const {
    if (text == nullptr) return;
    const char* field = reinterpret_cast<const char*>(_SelectedBuffer() + offset);
    // The text ends at the first NUL in the field, or at the field's end when there is none.
    const void* end = std::memchr(field, 0, static_cast<size_t>(size));
    const size_t length = end != nullptr
                              ? static_cast<size_t>(static_cast<const char*>(end) - field)
                              : static_cast<size_t>(size);
    // Copied into a std::string so that a field filling all its bytes still reaches SetCString
    // with a terminating NUL.
    text->SetCString(std::string(field, length).c_str());
}

void FCMeasureNumberRegion::_SetAffix(int offset, int size, const char* text) {
    char* field = reinterpret_cast<char*>(_SelectedBuffer() + offset);
    // Cleared first so a shorter new text leaves no bytes of the old one, and a null text leaves
    // an empty field.
    std::memset(field, 0, static_cast<size_t>(size));
    if (text == nullptr) return;
    // At most size - 1 bytes are copied, so the last byte stays NUL: a 30-character prefix keeps
    // 23.
    const size_t length = strnlen(text, static_cast<size_t>(size - 1));
    std::memcpy(field, text, length);
}

void FCMeasureNumberRegion::GetPrefix(FCString* text) const {
    _GetAffix(_PrefixOffset(), kPrefixSize, text);
}

void FCMeasureNumberRegion::GetSuffix(FCString* text) const {
    _GetAffix(_SuffixOffset(), _SuffixSize(), text);
}

void FCMeasureNumberRegion::SetPrefix(const char* text) {
    _SetAffix(_PrefixOffset(), kPrefixSize, text);
}

void FCMeasureNumberRegion::SetSuffix(const char* text) {
    _SetAffix(_SuffixOffset(), _SuffixSize(), text);
}

bool FCMeasureNumberRegion::ContainsMeasure(int measure) const {
    return GetStartMeasure() <= measure && measure <= GetEndMeasure();
}

bool FCMeasureNumberRegion::GetDisplayedNumber(int measure, FCString* text) const {
    if (text == nullptr || !ContainsMeasure(measure)) return false;
    text->Clear();
    // 32-bit arithmetic: the stored start number plus 1 and the measure never wrap.
    int value = measure - GetStartMeasure() + GetStartNumber();
    if (!GetCountFromOne()) value -= 1;
    const int base = GetBase();
    // Doubled up, the character is written quotient plus one times: none at all when that is
    // 0 or less (the quotient truncated toward zero).
    if (GetDoubleUp() && base >= 1 && value / base + 1 <= 0) return true;
    if (value < 0) {
        text->Append(static_cast<short>('-'));
        value = -value;
    }
    const int first = GetStartChar();
    if (GetDoubleUp() && base >= 1) {
        // The digit of the remainder, written once more for every full round of the base.
        const int repeats = value / base + 1;
        const short digit = static_cast<short>(first + value % base);
        for (int i = 0; i < repeats; ++i) text->Append(digit);
        return true;
    }
    if (GetDoubleUp() || base < 2) {
        // No numbering with such a base: the plain decimal number.
        text->AppendInteger(value);
        return true;
    }
    // Positional notation, most significant digit first.
    short digits[32];
    int count = 0;
    // The do-while writes one digit even for 0. Digits are collected least significant first: with
    // base 10 and start '0', 123 stores 3, 2, 1.
    do {
        digits[count++] = static_cast<short>(first + value % base);
        value /= base;
    } while (value > 0 && count < 32);
    while (count > 0) text->Append(digits[--count]);
    return true;
}

FCString* FCMeasureNumberRegion::CreateDisplayedString(int measure) const {
    if (!ContainsMeasure(measure)) return nullptr;
    FCString* result = new FCString();
    // GetPrefix replaces the new string's content with the prefix; the number and suffix are
    // appended after it.
    GetPrefix(result);
    FCString number;
    GetDisplayedNumber(measure, &number);
    result->Append(&number);
    FCString suffix;
    GetSuffix(&suffix);
    result->Append(&suffix);
    return result;
}

int FCMeasureNumberRegions::CalcMeasureNumber(int measure, FCString* text) const {
    // Regions are tried in collection order, so where regions overlap, the one with the lowest
    // index wins.
    for (int i = 0; i < GetCount(); ++i) {
        FCMeasureNumberRegion* region = GetItemAt(i);
        if (region == nullptr || !region->ContainsMeasure(measure)) continue;
        // The index is returned even when text is null and no number is written.
        region->GetDisplayedNumber(measure, text);
        return i;
    }
    if (text != nullptr) {
        text->Clear();
        text->AppendInteger(measure);
    }
    return -1;
}
