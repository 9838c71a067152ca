/*
 * Joins runs of rests in each layer into one entry and counts the note ends that fall off a grid
 * line. JoinRests walks each layer once, folding each following rest into the run's first rest
 * while ContinuesRun holds and the run stays within 32767 units. CountRaggedEnds applies the same
 * run test without changing the score, sorting each off-grid note end by whether a rest run after
 * it would reach the next grid line.
 */
#include "scorefile/RestRuns.h"

#include <utility>

namespace scorefile {

namespace {

// A rest the commands may take time from, seen from the note before it.
bool GivesTime(const ImportedEntry& entry) {
    return entry.rest && !entry.cue && entry.tuplets == 0;
}

// Whether `next` continues a run of rests that `previous` is in.
bool ContinuesRun(const ImportedEntry& previous, const ImportedEntry& next) {
    return GivesTime(next) && !next.hidden && next.piece == previous.piece &&
           next.divisions == previous.divisions && !previous.graceAfter;
}

int64_t EndOf(const ImportedEntry& entry) {
    // Summed in 64 bits, so that position plus duration cannot overflow 32 bits.
    return static_cast<int64_t>(entry.position) + entry.duration;
}

}  // namespace

void JoinRests(ImportedScore& score) {
    std::vector<ImportedEntry> joined;
    for (ImportedLayer& layer : score.layers) {
        std::vector<ImportedEntry>& entries = layer.entries;
        joined.clear();
        for (size_t i = 0; i < entries.size();) {
            ImportedEntry run = std::move(entries[i]);
            size_t next = i + 1;
            if (GivesTime(run) && !run.hidden) {
                // The cap keeps the joined duration within int16 range. For example, a run at
                // position 0 can take in rests up to an end of 32767, and no further.
                for (; next < entries.size() && ContinuesRun(entries[next - 1], entries[next]) &&
                       EndOf(entries[next]) - run.position <= 32767;
                     ++next) {
                    const ImportedEntry& rest = entries[next];
                    // The duration runs from the run's start to the end of its last rest. For
                    // example, a rest at 0 lasting 256 followed by one at 256 lasting 512 gives
                    // 768.
                    run.duration = static_cast<int32_t>(EndOf(rest) - run.position);
                    run.end = rest.end;
                    // The joined entry takes the grace mark of the rest it ends with.
                    run.graceAfter = rest.graceAfter;
                    for (size_t element : rest.elements) run.elements.push_back(element);
                    run.joined = true;
                }
            }
            joined.push_back(std::move(run));
            // Skips past every rest folded into the run, so each entry is kept or absorbed exactly
            // once.
            i = next;
        }
        // The swap leaves the layer holding the joined list.
        entries.swap(joined);  // the old list keeps its room for the next layer
    }
}

RaggedEnds CountRaggedEnds(const ImportedScore& score, int32_t grid, const CellRange& range) {
    RaggedEnds counts;
    // A grid of zero or less counts nothing, which also avoids a modulo by zero.
    if (grid <= 0) return counts;
    for (const ImportedLayer& layer : score.layers) {
        if (layer.staff < range.firstStaff || layer.staff > range.lastStaff ||
            layer.measure < range.firstMeasure || layer.measure > range.lastMeasure)
            continue;
        const std::vector<ImportedEntry>& entries = layer.entries;
        // The last entry has no entry after it and is never counted.
        for (size_t i = 0; i + 1 < entries.size(); ++i) {
            const ImportedEntry& note = entries[i];
            if (note.rest || note.cue || note.tuplets > 0 || note.graceAfter) continue;
            if (layer.measure == range.firstMeasure && note.position < range.firstPosition)
                continue;
            if (layer.measure == range.lastMeasure && note.position > range.lastPosition) continue;
            const int64_t end = EndOf(note);
            if (end % grid == 0 || !GivesTime(entries[i + 1])) continue;
            // The next grid line after the end. For example, an end of 768 with a grid of 512
            // gives a target of 1024.
            const int64_t target = (end / grid + 1) * grid;
            if (EndOf(entries[i + 1]) >= target) continue;  // the rule reaches it
            // A run starts with a drawn rest (a hidden one is a <forward>, never joined).
            bool reached = false;
            for (size_t k = i + 2; !entries[i + 1].hidden && !reached && k < entries.size() &&
                                   ContinuesRun(entries[k - 1], entries[k]);
                 ++k)
                reached = EndOf(entries[k]) >= target;
            // Counted once per note: runWouldReach when the run reaches the target, otherwise
            // restTooShort.
            ++(reached ? counts.runWouldReach : counts.restTooShort);
        }
    }
    return counts;
}

}  // namespace scorefile
