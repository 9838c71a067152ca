// scoreinfo on the largest score of the corpus (by its unpacked text) against pugixml alone
// parsing the same text: the whole tool (read the file, import, build the host document, read
// it back through the framework, write the JSON lines) and its stages, and both measured side
// by side in one loop, whose "ratio" counter is scoreinfo's time over pugixml's.
#define _FILE_OFFSET_BITS 64
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BenchCorpus.h"
#include "refhost/ReferenceHost.h"
#include "scorefile/MusicXmlImport.h"
#include "scorefile/ScoreFile.h"
#include "tools/noteends/Tool.h"
#include "tools/scoreinfo/ScoreInfo.h"

namespace {

using benchcorpus::Largest;
const std::string& kCorpus = benchcorpus::Corpus();

const scorefile::ScoreFile& LargestFile() {
    static scorefile::ScoreFile file;
    if (file.xml.empty() && !Largest().empty()) {
        std::string error;
        scorefile::ReadScoreFile(Largest(), file, error);
    }
    return file;
}

bool Ready(benchmark::State& state) {
    if (Largest().empty()) {
        state.SkipWithError("no corpus");
        return false;
    }
    state.SetLabel(Largest().substr(kCorpus.size() + 1));
    return true;
}

// The whole tool as a user runs it, output to memory.
void RunTool(size_t* lines) {
    std::ostringstream out, err;
    scoreinfo::RunScoreInfo({Largest()}, out, err);
    const std::string text = out.str();
    *lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

void BM_ScoreInfo(benchmark::State& state) {
    if (!Ready(state)) return;
    size_t lines = 0;
    for (auto _ : state) RunTool(&lines);
    state.counters["lines"] = static_cast<double>(lines);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * LargestFile().xml.size()));
}

// The framework's reading of a document already built: staves, measures and notes.
void BM_ScoreInfoFrameworkView(benchmark::State& state) {
    if (!Ready(state)) return;
    scorefile::ImportedScore score;
    std::string error;
    scorefile::ImportMusicXml(LargestFile().xml, score, error);
    refhost::ReferenceHost& host = refhost::Host();
    if (!host.IsInstalled()) host.Install("FINALE.EXE");
    scorefile::BuildDocument(score, host.Reset());
    for (auto _ : state) {
        std::ostringstream out;
        scoreinfo::WriteScoreInfo(score, out);
        benchmark::DoNotOptimize(out.str().size());
    }
}

void BM_PugixmlParse(benchmark::State& state) {
    if (!Ready(state)) return;
    const std::string& xml = LargestFile().xml;
    for (auto _ : state) {
        pugi::xml_document doc;
        benchmark::DoNotOptimize(doc.load_buffer(xml.data(), xml.size()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size()));
}

// Processor time of this process in seconds: steadier than the wall clock on a shared machine.
double CpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Both in each iteration, in turn: "ratio" is scoreinfo's total wall time over pugixml's,
// "cpu_ratio" the same in processor time.
void BM_ScoreInfoOverPugixml(benchmark::State& state) {
    if (!Ready(state)) return;
    const std::string& xml = LargestFile().xml;
    double tool = 0, parse = 0, toolCpu = 0, parseCpu = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        double cpuStart = CpuSeconds();
        {
            pugi::xml_document doc;
            benchmark::DoNotOptimize(doc.load_buffer(xml.data(), xml.size()));
        }
        auto middle = std::chrono::steady_clock::now();
        double cpuMiddle = CpuSeconds();
        size_t lines = 0;
        RunTool(&lines);
        auto end = std::chrono::steady_clock::now();
        double cpuEnd = CpuSeconds();
        parse += std::chrono::duration<double>(middle - start).count();
        tool += std::chrono::duration<double>(end - middle).count();
        parseCpu += cpuMiddle - cpuStart;
        toolCpu += cpuEnd - cpuMiddle;
    }
    state.counters["ratio"] = parse > 0 ? tool / parse : 0;
    state.counters["cpu_ratio"] = parseCpu > 0 ? toolCpu / parseCpu : 0;
}

BENCHMARK(BM_ScoreInfo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScoreInfoFrameworkView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugixmlParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScoreInfoOverPugixml)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
