// Silences written as several rests. The commands look at the entry right after a note only,
// so a silence written as a 16th rest and an 8th rest is not reached when the 16th alone ends
// before the grid line. JoinRests hands such a run to the module as one rest; CountRaggedEnds
// tells, before a command runs, which note ends off the grid the rule will not reach, and why.
#pragma once

#include <cstdint>

#include "scorefile/ImportedScore.h"

namespace scorefile {

// Makes each run of two or more rests of a layer one entry (marked `joined`, its elements the
// rests in order): rests that are drawn, no cue and no tuplet member, in one stretch of their
// voice with no grace note between them.
void JoinRests(ImportedScore& score);

// Note ends off a grid of `grid` duration units (512 for 8ths, 1024 for quarters) that a
// command cannot move, as the score stands.
struct RaggedEnds {
    long restTooShort = 0;   // the rest after the note ends before the next grid line
    long runWouldReach = 0;  // it does, but a run of rests after the note reaches the line
};

// Counts the notes and chords (no cue notes, no tuplet members) that start inside the region
// (staves and measures 1-based and inclusive; `firstPosition` in the first measure and
// `lastPosition` in the last, duration units, the latter inclusive) and end off the grid.
struct CellRange {
    int firstStaff = 1, lastStaff = 0x7fffffff;
    int firstMeasure = 1, lastMeasure = 0x7fffffff;
    int32_t firstPosition = 0, lastPosition = 0x7fffffff;
};
RaggedEnds CountRaggedEnds(const ImportedScore& score, int32_t grid, const CellRange& range);

}  // namespace scorefile
