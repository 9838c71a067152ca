#include "plugin/FCNoteEndChanger.h"

#include <cstdint>

#include "framework/entries/FCNoteEntry.h"
#include "hostapi/EnigmaLayouts.h"

namespace {

constexpr int64_t kLongestDuration = INT16_MAX;  // durations are stored in 16 bits
constexpr int64_t kLatestPosition = INT32_MAX;   // measure positions are stored in 32 bits

}  // namespace

int FCNoteEndChanger::GetGrid() const {
    return _quarters ? kQuarterDuration : kEighthDuration;
}

bool FCNoteEndChanger::Iterate(__FCBase* object) {
    FCNoteEntry* entry = static_cast<FCNoteEntry*>(object);
    if (entry == nullptr || entry->IsRest()) return true;
    FCNoteEntry* next = entry->GetNext();
    if (next == nullptr || next->IsNote()) return true;
    if (next->GetMeasure() != entry->GetMeasure()) return true;
    // Inside a tuplet the notated duration is not the time the entry takes, so its end
    // cannot be compared with the grid; such an entry, or a rest that is part of a tuplet,
    // stays as it is.
    if (entry->IsTuplet() || next->IsTuplet()) return true;

    // Ends and the target are computed in 64 bits: a position near the top of its 32-bit
    // field plus a duration must not overflow.
    const int64_t grid = GetGrid();
    const int64_t end = int64_t{entry->GetDuration()} + entry->GetMeasurePos();
    const int64_t nextEnd = int64_t{next->GetDuration()} + next->GetMeasurePos();
    if (end % grid == 0) return true;
    const int64_t target = (end / grid + 1) * grid;
    if (nextEnd < target) return true;  // the rest is too short

    const int64_t delta = target - end;
    // A duration that would not fit its 16-bit field would wrap to a wrong length.
    if (entry->GetDuration() + delta > kLongestDuration) return true;
    // A rest that starts after the note ends can reach the target and still be shorter than
    // the time it would give up: it would be left with a negative duration.
    if (next->GetDuration() < delta) return true;
    if (next->GetMeasurePos() + delta > kLatestPosition) return true;
    entry->SetDuration(static_cast<int16_t>(entry->GetDuration() + delta));
    next->SetDuration(static_cast<int16_t>(next->GetDuration() - delta));
    next->SetMeasurePos(static_cast<int32_t>(next->GetMeasurePos() + delta));
    return true;
}
