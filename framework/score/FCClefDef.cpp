/*
 * Holds the 18-byte clef record as raw bytes and reads its leading 16-bit offset.
 */
#include "framework/score/FCClefDef.h"

#include <cstring>

FCClefDef::FCClefDef() {
    std::memset(_record, 0, sizeof _record);
}

void FCClefDef::CloneMemoryFrom(__FCBaseData* other) {
    _CloneFixedRecord(other, _record, kRecordSize);
}

int16_t FCClefDef::GetClefOffset() const {
    int16_t offset;
    // memcpy sidesteps alignment and aliasing rules for the byte array.
    std::memcpy(&offset, _record, sizeof offset);
    return offset;
}

void FCClefDef::SetClefOffset(int16_t offset) {
    std::memcpy(_record, &offset, sizeof offset);
}
