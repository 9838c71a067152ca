/*
 * Note helpers that reach the owning entry or compare pitches. Entry flags are set through the
 * entry, and only while both the entry and its record exist. Pitches compare by displacement
 * first, then by raise-lower.
 */
#include "framework/entries/FCNote.h"

#include "framework/entries/FCNoteEntry.h"

uint32_t FCNote::_GetEntryNumber() const {
    return _entry != nullptr ? _entry->GetEntryNumber() : 0;
}

void FCNote::_SetEntryFlag(uint32_t mask, bool state) {
    if (_entry == nullptr || _entry->_GetEntryRecord() == nullptr) return;
    _entry->_SetEntryFlag(mask, state);
}

void FCNote::_SetNoteDetailEntryFlag(bool state) {
    _SetEntryFlag(kEntryNoteDetailFlag, state);
}

void FCNote::_SetArticulationEntryFlag(bool state) {
    _SetEntryFlag(kEntryArticulationFlag, state);
}

void FCNote::_SetSpecialAltsEntryFlag(bool state) {
    _SetEntryFlag(kEntrySpecialAltsFlag, state);
}

bool FCNote::IsIdenticalPitch(FCNote* other) const {
    return other != nullptr && GetDisplacement() == other->GetDisplacement() &&
           GetRaiseLower() == other->GetRaiseLower();
}

bool FCNote::IsLowerPitchThan(FCNote* other) const {
    if (other == nullptr) return false;
    if (GetDisplacement() != other->GetDisplacement()) {
        return GetDisplacement() < other->GetDisplacement();
    }
    // Example: displacement 2 with raise-lower -1 against 2 with 0 is lower; 3 against 2 is not,
    // whatever the raise-lowers.
    return GetRaiseLower() < other->GetRaiseLower();
}
