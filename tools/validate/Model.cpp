#include "tools/validate/Model.h"

#include <cstddef>

namespace validate {

std::vector<ModelEntry> ApplyNoteEndsModel(std::vector<ModelEntry> layer, int64_t grid) {
    for (std::size_t i = 0; i + 1 < layer.size(); ++i) {
        ModelEntry& note = layer[i];
        ModelEntry& rest = layer[i + 1];
        // Only a note handed to the command, followed by a rest, outside every tuplet.
        if (!note.note || rest.note || !note.inRegion) continue;
        if (note.tupletMember || rest.tupletMember) continue;
        const int64_t end = note.position + note.duration;
        if (end % grid == 0) continue;
        const int64_t target = (end / grid + 1) * grid;
        if (rest.position + rest.duration < target) continue;  // the rest is too short
        const int64_t moved = target - end;
        // What the records cannot hold is left alone: 16-bit durations, no negative rest.
        if (note.duration + moved > 32767 || rest.duration < moved) continue;
        note.duration += moved;
        rest.duration -= moved;
        rest.position += moved;
    }
    std::vector<ModelEntry> kept;
    for (const ModelEntry& entry : layer) {
        if (entry.duration != 0) kept.push_back(entry);
    }
    return kept;
}

}  // namespace validate
