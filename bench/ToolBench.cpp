// The command-line tool's stages on the largest score of the corpus (by its unpacked text):
// read, import (parse, import, build the host document), command (the module's walk), export
// (splice the changes into the text) and write; beside them pugixml alone parsing and saving
// the same text; the whole run against pugixml's parse and save of the same file, at one and
// ten times that score; the corpus as a folder with one and two jobs; and the whole corpus
// through the tool's run path.
#define _FILE_OFFSET_BITS 64
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BenchCorpus.h"
#include "refhost/ReferenceHost.h"
#include "scorefile/MusicXmlImport.h"
#include "scorefile/XmlSpans.h"
#include "tools/noteends/OutputFile.h"
#include "tools/noteends/Tool.h"

namespace {

const std::string& kCorpus = benchcorpus::Corpus();
const std::string kModule = std::string(FX_BINARY_DIR) + "/NoteEnds.so";

using benchcorpus::Largest;
using benchcorpus::Scores;

std::string OutputPath(const char* name) {
    return std::string("/tmp/noteends-bench-") + name;
}

noteends::ModuleHost& Module() {
    static noteends::ModuleHost module;
    if (!module.IsLoaded()) {
        std::string error;
        if (module.Load(kModule, error)) module.Start();
    }
    return module;
}

bool Ready(benchmark::State& state) {
    if (Largest().empty()) {
        state.SkipWithError("no corpus");
        return false;
    }
    return true;
}

void BM_ToolRead(benchmark::State& state) {
    if (!Ready(state)) return;
    for (auto _ : state) {
        scorefile::ScoreFile file;
        std::string error;
        benchmark::DoNotOptimize(scorefile::ReadScoreFile(Largest(), file, error));
    }
    state.SetLabel(Largest().substr(kCorpus.size() + 1));
}

void BM_ToolImport(benchmark::State& state) {
    if (!Ready(state)) return;
    scorefile::ScoreFile file;
    std::string error;
    scorefile::ReadScoreFile(Largest(), file, error);
    refhost::Host().Install("FINALE.EXE");
    for (auto _ : state) {
        scorefile::ImportedScore score;
        scorefile::ImportMusicXml(file.xml, score, error);
        scorefile::BuildDocument(score, refhost::Host().Reset());
        benchmark::DoNotOptimize(score.layers.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.xml.size()));
}

// The import alone (parse, map the elements onto the text, read the voices), no document.
void BM_ToolImportWithoutDocument(benchmark::State& state) {
    if (!Ready(state)) return;
    scorefile::ScoreFile file;
    std::string error;
    scorefile::ReadScoreFile(Largest(), file, error);
    for (auto _ : state) {
        scorefile::ImportedScore score;
        scorefile::ImportMusicXml(file.xml, score, error);
        benchmark::DoNotOptimize(score.layers.size());
    }
}

// The byte spans of every element, the map that lets the export edit in place.
void BM_ToolElementSpans(benchmark::State& state) {
    if (!Ready(state)) return;
    scorefile::ScoreFile file;
    std::string error;
    scorefile::ReadScoreFile(Largest(), file, error);
    for (auto _ : state) {
        std::vector<scorefile::ElementSpan> spans;
        scorefile::ScanElementSpans(file.xml, spans, error);
        benchmark::DoNotOptimize(spans.size());
    }
}

void BM_ToolCommand(benchmark::State& state) {
    if (!Ready(state)) return;
    noteends::ModuleHost& module = Module();
    if (!module.IsLoaded()) {
        state.SkipWithError("no module");
        return;
    }
    scorefile::ScoreFile file;
    std::string error;
    scorefile::ReadScoreFile(Largest(), file, error);
    scorefile::ImportedScore score;
    scorefile::ImportMusicXml(file.xml, score, error);
    refhost::Host().Install("FINALE.EXE");
    EREGION region{};
    noteends::ResolveRegion(noteends::RegionOptions(), score, region, error);
    for (auto _ : state) {
        scorefile::BuildDocument(score, refhost::Host().Reset());  // outside the measured time
        EREGION selection = region;
        auto start = std::chrono::steady_clock::now();
        module.MenuStatus();
        module.Invoke(static_cast<int>(state.range(0)), &selection);
        auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}

void BM_ToolExport(benchmark::State& state) {
    if (!Ready(state)) return;
    noteends::ModuleHost& module = Module();
    scorefile::ScoreFile file;
    std::string error;
    scorefile::ReadScoreFile(Largest(), file, error);
    scorefile::ImportedScore score;
    scorefile::ImportMusicXml(file.xml, score, error);
    EREGION region{};
    noteends::ResolveRegion(noteends::RegionOptions(), score, region, error);
    noteends::RunResult result;
    noteends::RunCommand(module, 1, region, score, file.xml, result, error);
    for (auto _ : state) {
        std::string text;
        scorefile::ChangeSummary summary;
        scorefile::ExportChanges(score, refhost::Host().Current(), file.xml, text, summary);
        benchmark::DoNotOptimize(text.size());
    }
    state.counters["changed"] = static_cast<double>(result.changes.lengthened);
}

void BM_ToolWrite(benchmark::State& state) {
    if (!Ready(state)) return;
    scorefile::ScoreFile file;
    std::string error;
    scorefile::ReadScoreFile(Largest(), file, error);
    for (auto _ : state) {
        std::string bytes;
        scorefile::EncodeScoreFile(file, &file.xml, false, OutputPath("write.xml"), bytes, error);
        noteends::WriteOutput(OutputPath("write.xml"), bytes, error);
    }
    std::remove(OutputPath("write.xml").c_str());
}

void BM_PugixmlParse(benchmark::State& state) {
    if (!Ready(state)) return;
    scorefile::ScoreFile file;
    std::string error;
    scorefile::ReadScoreFile(Largest(), file, error);
    for (auto _ : state) {
        pugi::xml_document doc;
        benchmark::DoNotOptimize(doc.load_buffer(file.xml.data(), file.xml.size()));
    }
}

void BM_PugixmlSave(benchmark::State& state) {
    if (!Ready(state)) return;
    scorefile::ScoreFile file;
    std::string error;
    scorefile::ReadScoreFile(Largest(), file, error);
    pugi::xml_document doc;
    doc.load_buffer(file.xml.data(), file.xml.size());
    for (auto _ : state) benchmark::DoNotOptimize(doc.save_file(OutputPath("save.xml").c_str()));
    std::remove(OutputPath("save.xml").c_str());
}

// The whole corpus through the tool's run path (read, import, command, export, write).
void BM_ToolWholeCorpus(benchmark::State& state) {
    if (!Ready(state)) return;
    const char* command = state.range(0) == 1 ? "quarters" : "8ths";
    for (auto _ : state) {
        for (const std::string& path : Scores()) {
            std::ostringstream out, err;
            noteends::RunTool({"run", "--command", command, "--module", kModule, path, "-o",
                               OutputPath("corpus.xml")},
                              nullptr, out, err);
        }
    }
    std::remove(OutputPath("corpus.xml").c_str());
    state.counters["scores"] = static_cast<double>(Scores().size());
}

// The largest score as plain MusicXML, its music repeated `times` times in every part (for
// cost against size), written once to a file of its own.
const std::string& ScaledScore(int times) {
    static std::string paths[11];
    std::string& path = paths[times];
    if (!path.empty() || Largest().empty()) return path;
    scorefile::ScoreFile file;
    std::string error;
    scorefile::ReadScoreFile(Largest(), file, error);
    std::string text;
    size_t at = 0;
    while (true) {
        size_t part = file.xml.find("<part id=", at);
        if (part == std::string::npos) break;
        size_t body = file.xml.find('>', part) + 1;
        size_t end = file.xml.find("</part>", body);
        text.append(file.xml, at, body - at);
        for (int i = 0; i < times; ++i) text.append(file.xml, body, end - body);
        at = end;
    }
    text.append(file.xml, at, std::string::npos);
    path = OutputPath(("scaled-" + std::to_string(times) + ".musicxml").c_str());
    std::string ignored;
    noteends::WriteOutput(path, text, ignored);
    // Dated back as a score that has settled on the disk (the tool parses a file that changed
    // moments before in a copy of its text): the runs measure what a user's score costs.
    struct timespec dated[2] = {{0, UTIME_OMIT}, {0, 0}};
    clock_gettime(CLOCK_REALTIME, &dated[1]);
    dated[1].tv_sec -= 60;
    dated[1].tv_nsec = 0;
    utimensat(AT_FDCWD, path.c_str(), dated, 0);
    return path;
}

// The whole run of the tool (read, import, command, export, write) against pugixml parsing
// and saving the same file: side by side, at one and ten times the largest score. Each run
// writes a new file, as pugixml's save does: a file the tool replaces is first flushed to the
// disk, which is the disk's time, not the tool's.
void BM_WholeRun(benchmark::State& state) {
    if (!Ready(state)) return;
    const std::string& input = ScaledScore(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        std::remove(OutputPath("whole.musicxml").c_str());
        state.ResumeTiming();
        std::ostringstream out, err;
        noteends::RunTool({"run", "--command", "quarters", "--module", kModule, input, "-o",
                           OutputPath("whole.musicxml")},
                          nullptr, out, err);
    }
    struct stat info;
    if (stat(input.c_str(), &info) == 0)
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * info.st_size));
    std::remove(OutputPath("whole.musicxml").c_str());
}

void BM_PugixmlParseAndSave(benchmark::State& state) {
    if (!Ready(state)) return;
    const std::string& input = ScaledScore(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        std::remove(OutputPath("saved.musicxml").c_str());
        state.ResumeTiming();
        pugi::xml_document doc;
        doc.load_file(input.c_str());
        benchmark::DoNotOptimize(doc.save_file(OutputPath("saved.musicxml").c_str()));
    }
    struct stat info;
    if (stat(input.c_str(), &info) == 0)
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * info.st_size));
    std::remove(OutputPath("saved.musicxml").c_str());
}

// The corpus as a folder, with one job and with two (worker processes).
void BM_FolderRun(benchmark::State& state) {
    if (!Ready(state)) return;
    std::string jobs = std::to_string(state.range(0));
    // Worker processes start as copies of this one: a large document left by an earlier
    // benchmark would be copied page by page as each worker drops it.
    if (refhost::Host().IsInstalled()) refhost::Host().Reset();
    for (auto _ : state) {
        std::ostringstream out, err;
        noteends::RunTool({"run", "--command", "quarters", "--module", kModule, "-j", jobs, kCorpus,
                           "-o", OutputPath("folder")},
                          nullptr, out, err);
    }
    std::system(("rm -rf " + OutputPath("folder")).c_str());
}

BENCHMARK(BM_WholeRun)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugixmlParseAndSave)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FolderRun)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToolRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToolImport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToolImportWithoutDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToolElementSpans)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToolCommand)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToolExport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToolWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugixmlParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugixmlSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToolWholeCorpus)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
