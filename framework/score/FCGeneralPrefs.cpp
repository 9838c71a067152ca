/*
 * Keeps the 66-byte preference record as raw bytes, zeroed at construction so reads before a load
 * give 0.
 */
#include "framework/score/FCGeneralPrefs.h"

#include <cstring>

FCGeneralPrefs::FCGeneralPrefs() {
    std::memset(_record, 0, sizeof _record);
}

void FCGeneralPrefs::CloneMemoryFrom(__FCBaseData* other) {
    _CloneFixedRecord(other, _record, kRecordSize);
}

int16_t FCGeneralPrefs::GetOctaveOffsetValue() const {
    int16_t value;
    // Copied out in native byte order; memcpy needs no alignment at byte 40.
    std::memcpy(&value, _record + kOctaveOffsetOffset, sizeof value);
    return value;
}

void FCGeneralPrefs::SetOctaveOffsetValue(int16_t value) {
    std::memcpy(_record + kOctaveOffsetOffset, &value, sizeof value);
}
