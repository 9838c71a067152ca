#include "plugin/FCNoteEndChanger.h"

#include <cstdint>

#include "framework/entries/FCNoteEntry.h"
#include "hostapi/EnigmaLayouts.h"

namespace {

constexpr int64_t kLongestDuration = INT16_MAX;  // durations are stored in 16 bits
constexpr int64_t kLatestPosition = INT32_MAX;   // measure positions are stored in 32 bits

// Whether an entry's written end is where the next entry of its layer starts. The host keeps
// each entry's position in real time but its written duration, so inside a tuplet a member's
// position plus its duration is not the next entry's position. The last entry of a layer has
// nothing to be out of step with.
bool IsOutOfStep(const FCNoteEntry* entry) {
    const FCNoteEntry* next = entry->GetNext();
    if (next == nullptr) return false;
    return int64_t{entry->GetMeasurePos()} + entry->GetDuration() != next->GetMeasurePos();
}

// Whether an entry belongs to a tuplet. The host flags only the entry where a tuplet starts;
// the later members are the entries after it that stay out of step with real time, up to and
// including the last member, whose written end is not where the entry after the tuplet starts
// either. That entry is in step again (its end is its successor's start), which ends the run.
bool IsTupletMember(const FCNoteEntry* entry) {
    for (const FCNoteEntry* member = entry; member != nullptr; member = member->GetPrevious()) {
        if (member->IsTuplet()) return true;
        if (!IsOutOfStep(member)) return false;
    }
    return false;
}

// The first grid line after `end`, or `end` itself when it lies on one: (end ÷ grid + 1) ×
// grid with the remainder dropped, as integer division drops it. The 32-bit division serves
// whenever the end fits 32 bits, which is all but a position at the top of its field: on the
// module's 32-bit target a 64-bit division is a library call, once per note walked.
int64_t NextGridLine(int64_t end, int32_t grid) {
    if (end >= INT32_MIN && end <= INT32_MAX) {
        const int32_t narrow = static_cast<int32_t>(end);
        if (narrow % grid == 0) return end;
        return (int64_t{narrow / grid} + 1) * grid;
    }
    if (end % grid == 0) return end;
    return (end / grid + 1) * grid;
}

}  // namespace

bool FCNoteEndChanger::Iterate(__FCBase* object) {
    FCNoteEntry* entry = static_cast<FCNoteEntry*>(object);
    if (entry == nullptr || entry->IsRest()) return true;
    FCNoteEntry* next = entry->GetNext();
    if (next == nullptr || next->IsNote()) return true;
    if (next->GetMeasure() != entry->GetMeasure()) return true;
    // Inside a tuplet the written duration is not the time the entry takes, so its end cannot
    // be compared with the grid: a member of a tuplet stays as it is, and so does a note before
    // a rest that starts a tuplet. (A rest after a note that is not a member can belong to a
    // tuplet only by starting it.)
    if (IsTupletMember(entry) || next->IsTuplet()) return true;

    // Ends and the target are computed in 64 bits: a position near the top of its 32-bit
    // field plus a duration must not overflow.
    const int64_t end = int64_t{entry->GetDuration()} + entry->GetMeasurePos();
    const int64_t nextEnd = int64_t{next->GetDuration()} + next->GetMeasurePos();
    const int64_t target = NextGridLine(end, GetGrid());
    if (target == end) return true;     // already on the grid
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
