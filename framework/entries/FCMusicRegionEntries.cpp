// The part of FCMusicRegion that reads a note entry. The region sits below the entries; this
// method is defined here, with FCNoteEntry.
#include "framework/entries/FCNoteEntry.h"
#include "framework/regions/FCMusicRegion.h"

bool FCMusicRegion::IsEntryPosWithin(FCNoteEntry* entry) const {
    if (entry == nullptr) return false;
    if (!IsMeasureIncluded(entry->GetMeasure())) return false;
    if (!IsStaffIncluded(entry->GetStaff())) return false;
    return _IsPosWithinBounds(entry->GetMeasure(), entry->GetMeasurePos());
}
