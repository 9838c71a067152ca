#include "plugin/FCNoteEndChanger.h"

#include <cstdint>

#include "framework/entries/FCNoteEntry.h"
#include "hostapi/EnigmaLayouts.h"

namespace {

constexpr int32_t kLongestDuration = INT16_MAX;  // durations are stored in 16 bits
constexpr int32_t kLatestPosition = INT32_MAX;   // measure positions are stored in 32 bits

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
// grid with the remainder dropped, as integer division drops it.
template <typename Int>
Int NextGridLine(Int end, Int grid) {
    if (end % grid == 0) return end;
    return (end / grid + 1) * grid;
}

// Positions within ±2^30 (every position a real measure holds): with them every value below
// (an end, a grid line, a delta) fits 32 bits, and the work is done in 32 bits, which on the
// module's 32-bit target is half the instructions of 64-bit arithmetic and no library call
// for the division.
constexpr int32_t kNarrowPositionLimit = int32_t{1} << 30;

bool IsNarrowPosition(int32_t position) {
    return position >= -kNarrowPositionLimit && position <= kNarrowPositionLimit;
}

// The change itself, for a note and the rest after it in its layer, computed in Int: int32_t
// when both positions are narrow, else int64_t, in which a position near the top of its
// 32-bit field plus a duration does not overflow.
template <typename Int>
void LengthenToGridLine(FCNoteEntry* entry, FCNoteEntry* next, int32_t grid) {
    const Int end = Int{entry->GetDuration()} + Int{entry->GetMeasurePos()};
    const Int nextEnd = Int{next->GetDuration()} + Int{next->GetMeasurePos()};
    const Int target = NextGridLine<Int>(end, Int{grid});
    if (target == end) return;     // already on the grid
    if (nextEnd < target) return;  // the rest is too short

    // Positive and below twice the grid (an end below 0 is rounded towards 0, then up).
    const Int delta = target - end;
    // A duration that would not fit its 16-bit field would wrap to a wrong length.
    if (Int{entry->GetDuration()} + delta > Int{kLongestDuration}) return;
    // A rest that starts after the note ends can reach the target and still be shorter than
    // the time it would give up: it would be left with a negative duration.
    if (Int{next->GetDuration()} < delta) return;
    // Compared this way round, the sum is never formed: it may not fit Int.
    if (Int{next->GetMeasurePos()} > Int{kLatestPosition} - delta) return;
    entry->SetDuration(static_cast<int16_t>(entry->GetDuration() + delta));
    next->SetDuration(static_cast<int16_t>(next->GetDuration() - delta));
    next->SetMeasurePos(static_cast<int32_t>(next->GetMeasurePos() + delta));
}

// The same in 64 bits, for positions near either end of their field. Out of line: a 64-bit
// division is a library call on the module's target, and the common 32-bit path is then left
// without the set-up such a call needs.
[[gnu::noinline]] void LengthenToGridLineWide(FCNoteEntry* entry, FCNoteEntry* next, int32_t grid) {
    LengthenToGridLine<int64_t>(entry, next, grid);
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

    if (IsNarrowPosition(entry->GetMeasurePos()) && IsNarrowPosition(next->GetMeasurePos())) {
        LengthenToGridLine<int32_t>(entry, next, GetGrid());
    } else {
        LengthenToGridLineWide(entry, next, GetGrid());
    }
    return true;
}
