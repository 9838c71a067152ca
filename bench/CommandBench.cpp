// The note-end command through the framework (the invocation entry point, as the host calls
// it) against a hand-written loop that does the same change straight on the frames: load each
// shown layer's frame with the wrappers, walk its EXENTRY records, lengthen the notes, delete
// the used-up rests, save and free. Both run on the same reference-host document of 10,240
// entries, rebuilt before every iteration outside the timed part.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "hostapi/FXWrappers.h"
#include "plugin/EntryPoints.h"
#include "refhost/ReferenceHost.h"

namespace {

constexpr int kStaves = 4;
constexpr int kMeasures = 320;

struct Pattern {
    bool note;
    int32_t position;
    int16_t duration;
};

// One 4/4 measure: off-grid notes with rests that give up all, part or none of their time,
// a note already on the grid, and a note followed by a note. 8 entries.
const Pattern kMeasure[] = {
    {true, 0, 384},     {false, 384, 128},   {true, 512, 300},  {false, 812, 212},
    {true, 1024, 1000}, {false, 2024, 1048}, {true, 3072, 100}, {true, 3172, 924},
};

EXENTRY MakeEntry(const Pattern& p) {
    EXENTRY entry;
    std::memset(&entry, 0, sizeof(entry));
    entry.duration = p.duration;
    entry.measurePos = p.position;
    if (p.note) {
        entry.flags = kEntryNoteFlag;
        entry.noteCount = 1;
        entry.notes[0].noteID = 1;
    }
    return entry;
}

// A fresh document: kStaves staves of kMeasures measures, layer 0 filled with the pattern.
void BuildDocument() {
    refhost::Document& doc = refhost::Host().Reset();
    doc.AddStaves(kStaves);
    doc.SetMeasureCount(kMeasures);
    std::vector<EXENTRY> entries;
    for (const Pattern& p : kMeasure) entries.push_back(MakeEntry(p));
    for (int staff = 1; staff <= kStaves; ++staff) {
        for (int measure = 1; measure <= kMeasures; ++measure) {
            doc.SetCellEntries({staff, measure, 0}, entries);
        }
    }
}

EREGION WholeDocument() {
    return refhost::Host().Current().WholeDocument();
}

// The same change as the command, written straight against the frame records.
void AlignFrame(EXTGF2005a* frame, int32_t grid) {
    for (int i = 0; i + 1 < frame->entryCount; ++i) {
        EXENTRY& entry = frame->entries[i];
        EXENTRY& next = frame->entries[i + 1];
        if ((entry.flags & kEntryNoteFlag) == 0 || (next.flags & kEntryNoteFlag) != 0) continue;
        if (((entry.flags | next.flags) & kEntryTupletFlag) != 0) continue;
        const int32_t end = entry.duration + entry.measurePos;
        if (end % grid == 0) continue;
        const int32_t target = (end / grid + 1) * grid;
        if (next.duration + next.measurePos < target) continue;
        const int32_t delta = target - end;
        if (entry.duration + delta > INT16_MAX) continue;
        entry.duration = static_cast<int16_t>(entry.duration + delta);
        next.duration = static_cast<int16_t>(next.duration - delta);
        next.measurePos += delta;
    }
    for (int i = 0; i < frame->entryCount;) {
        if (frame->entries[i].duration == 0) {
            FX_DeleteEXENTRY(frame, i, 1, kHostVersionWord);
        } else {
            ++i;
        }
    }
}

void HandWrittenLoop(const EREGION& region, int32_t grid) {
    for (int measure = region.start.measure; measure <= region.end.measure; ++measure) {
        for (int slot = region.start.slot; slot <= region.end.slot; ++slot) {
            for (int layer = 0; layer < FX_GetMaxLayers(kHostVersionWord); ++layer) {
                if (FX_GetShowLayer(layer, kHostVersionWord) == 0) continue;
                EXTGF2005a* frame = FX_LoadTGF(0, slot, measure, layer, 1, kHostVersionWord);
                if (frame == nullptr) continue;
                AlignFrame(frame, grid);
                FX_SaveTGF(frame, kHostVersionWord);
                FX_FreeTGF(frame, kHostVersionWord);
            }
        }
    }
}

// Both ways must leave the same document; answers false (and the benchmark reports it) if not.
bool SameResult() {
    BuildDocument();
    EREGION region = WholeDocument();
    FinaleExtensionInvoke(0, 0, &region, 0);
    std::vector<std::vector<EXENTRY>> byCommand;
    for (int staff = 1; staff <= kStaves; ++staff) {
        for (int m = 1; m <= kMeasures; ++m)
            byCommand.push_back(refhost::CurrentDocument().CellEntries({staff, m, 0}));
    }
    BuildDocument();
    HandWrittenLoop(WholeDocument(), kEighthDuration);
    size_t k = 0;
    for (int staff = 1; staff <= kStaves; ++staff) {
        for (int m = 1; m <= kMeasures; ++m, ++k) {
            const std::vector<EXENTRY> byHand =
                refhost::CurrentDocument().CellEntries({staff, m, 0});
            if (byHand.size() != byCommand[k].size()) return false;
            for (size_t i = 0; i < byHand.size(); ++i) {
                if (byHand[i].duration != byCommand[k][i].duration ||
                    byHand[i].measurePos != byCommand[k][i].measurePos) {
                    return false;
                }
            }
        }
    }
    return refhost::Host().FramesOutstanding() == 0;
}

void Prepare() {
    static bool installed = false;
    if (!installed) {
        refhost::Host().Install();
        installed = true;
    }
}

void BM_CommandThroughFramework(benchmark::State& state) {
    Prepare();
    if (!SameResult()) {
        state.SkipWithError("the command and the hand-written loop disagree");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        BuildDocument();
        EREGION region = WholeDocument();
        state.ResumeTiming();
        benchmark::DoNotOptimize(FinaleExtensionInvoke(0, 0, &region, 0));
    }
    state.counters["entries"] = kStaves * kMeasures * static_cast<int>(std::size(kMeasure));
}

void BM_HandWrittenFrameLoop(benchmark::State& state) {
    Prepare();
    for (auto _ : state) {
        state.PauseTiming();
        BuildDocument();
        const EREGION region = WholeDocument();
        state.ResumeTiming();
        HandWrittenLoop(region, kEighthDuration);
    }
    state.counters["entries"] = kStaves * kMeasures * static_cast<int>(std::size(kMeasure));
}

BENCHMARK(BM_CommandThroughFramework)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_HandWrittenFrameLoop)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
