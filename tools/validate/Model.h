// The validator's own model of the note-end command over one layer of one cell, written from
// what the command is to do, not from the module's code: it sees entries as the validator
// made them (position, written duration, note or rest, and whether the entry belongs to a
// tuplet, which the validator knows because it wrote the tuplet). Pure; nothing is kept.
#pragma once

#include <cstdint>
#include <vector>

namespace validate {

struct ModelEntry {
    int64_t position = 0;  // real time from the start of the measure, duration units
    int64_t duration = 0;  // written duration
    bool note = false;     // note or chord; a rest otherwise
    bool tupletMember = false;
    bool inRegion = false;  // the walk hands this entry to the command
    int source = 0;         // the caller's index of the entry, carried along
};

// The layer after the command with grid `grid` (512 or 1024): lengthened notes, shortened
// rests, and the rests that were used up (and any entry of duration 0) removed.
std::vector<ModelEntry> ApplyNoteEndsModel(std::vector<ModelEntry> layer, int64_t grid);

}  // namespace validate
