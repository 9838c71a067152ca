/*
 * The record lives in the object: zeroed when made, overwritten by a clone's copy. The entry flag
 * it sets is the articulation flag.
 */
#include "framework/entries/FCArticulation.h"

#include <cstring>

#include "hostapi/EnigmaLayouts.h"

FCArticulation::FCArticulation() {
    std::memset(&_record, 0, sizeof _record);
}

void FCArticulation::CloneMemoryFrom(__FCBaseData* other) {
    _CloneFixedRecord(other, &_record, static_cast<int32_t>(sizeof _record));
}

void FCArticulation::_SetEntryFlag(FCNoteEntry* entry, bool state) {
    _SetEntryFlagBits(entry, kEntryArticulationFlag, state);
}
