#include "framework/score/FCStaff.h"

#include <cstring>

#include "framework/entries/FCNoteEntry.h"
#include "framework/text/FCString.h"
#include "framework/text/FCTextBlock.h"

namespace {

constexpr uint16_t kCompactEncoding = 0x2000;  // bit 13

// A field of `bits` bits whose top bit is set stands for its value minus 2^bits.
int SignExtend(unsigned value, int bits) {
    const unsigned mask = (1u << bits) - 1;
    value &= mask;
    return (value & (1u << (bits - 1))) != 0 ? static_cast<int>(value) - (1 << bits)
                                             : static_cast<int>(value);
}

}  // namespace

void FCStaff::CloneMemoryFrom(__FCBaseData* other) {
    _CloneFixedRecord(other, &_record, sizeof(_record));
}

int FCStaff::GetTransposeInterval() const {
    const uint16_t word = _record.transposition;
    if (word == 0) return 0;
    return (word & kCompactEncoding) != 0 ? SignExtend(word, 8) : SignExtend(word >> 6, 6);
}

int FCStaff::GetTransposeAlteration() const {
    const uint16_t word = _record.transposition;
    if (word == 0) return 0;
    return (word & kCompactEncoding) != 0 ? SignExtend(word >> 8, 4) : SignExtend(word, 6);
}

FCString* FCStaff::CreateFullNameString() {
    // Bytes left from an earlier load name a block this staff no longer stands for.
    if (GetDataSize() <= 0) return new FCString();
    FCTextBlock block;
    // The result is not examined: a block that did not load gives an empty text.
    block.Load(static_cast<unsigned short>(_record.fullNameBlock));
    return block.CreateRawTextString();
}

FCString* FCStaff::CreateTrimmedFullNameString() {
    FCString* name = CreateFullNameString();
    name->TrimEnigmaFontTags();
    return name;
}

bool FCCurrentStaffSpec::Load(FCNoteEntry* entry) {
    if (entry == nullptr || entry->_GetEntryRecord() == nullptr) return false;
    _address.word1 = static_cast<uint16_t>(entry->GetStaff());
    _address.word2 = static_cast<uint16_t>(entry->GetMeasure());
    const int32_t position = entry->GetMeasurePos();
    std::memcpy(&_address.inci, &position, sizeof(position));
    return LoadDataBlock();
}
