// The command-line tool's work, callable from tests and benchmarks: option parsing, building a
// reference-host document from an imported score, choosing the region, running a command of
// the module on it and writing the result. main.cpp only forwards to RunTool.
// Nothing here keeps state between calls apart from the reference host of the process.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "hostapi/EnigmaLayouts.h"
#include "refhost/Document.h"
#include "scorefile/ImportedScore.h"
#include "scorefile/MusicXmlExport.h"
#include "scorefile/RestRuns.h"
#include "scorefile/ScoreFile.h"
#include "tools/noteends/ModuleHost.h"

namespace noteends {

// The tool is built on the score file library: its scores, outcomes and reports speak in the
// library's terms.
using namespace scorefile;

constexpr int kExitDone = 0;
constexpr int kExitUsage = 1;
constexpr int kExitInput = 2;         // a score could not be read or written
constexpr int kExitChangesFound = 3;  // --check: a change would be made
constexpr int kExitPartial = 4;       // done, but some music was left untouched

constexpr int kMaxJobs = 64;
extern const char kToolVersion[];

// The region a user chose; unset parts mean the whole score's extent.
struct RegionOptions {
    int firstMeasure = 0, lastMeasure = 0;  // 0: not given
    int firstStaff = 0, lastStaff = 0;
    bool hasStart = false, hasEnd = false;
    int32_t start = 0;  // duration units in the first measure
    int32_t end = 0;    // duration units in the last measure, inclusive
};

struct ToolOptions {
    std::string action;  // "menu", "run", "help" or "version"
    std::string command;
    std::string modulePath;
    std::string input;   // a score or a folder of scores
    std::string output;  // a score, a folder, or "-" for standard output; empty with no writing
    std::string reportPath;
    bool dryRun = false;
    bool check = false;      // write nothing; exit 3 when a change would be made
    bool joinRests = false;  // a run of rests goes to the command as one rest
    int jobs = 0;            // 0: the machine's cores
    RegionOptions region;
};

// What became of one score: its exit code (0, 2, 3 or 4 as for the whole tool; 1 for a region
// outside it), the message when it failed, what changed and what was left alone, and the
// summary text a single-score run prints.
struct FileOutcome {
    std::string input;
    std::string output;
    int code = kExitDone;
    std::string error;
    bool changed = false;
    long lengthened = 0, shortened = 0, removed = 0;
    long voiceMeasures = 0;  // voices of measures read into layers
    std::vector<ChangedEntry> changes;
    std::vector<SkippedMusic> leftAlone;
    std::vector<ShortMeasure> shortMeasures;  // and where their music was placed
    RaggedEnds ragged;  // note ends off the grid that the command's rule does not reach
    std::string summary;
};

// Reads, runs the command on and (unless dry-run or check) writes one score. The module must
// be started; `commands` is what it enumerated.
void ProcessScore(ModuleHost& module, const std::vector<MenuCommand>& commands, int commandIndex,
                  const ToolOptions& options, const std::string& input, const std::string& output,
                  FileOutcome& outcome);

// The grid a command aligns note ends to, in duration units: the module's rule gives command 1
// quarters and every other command 8ths.
int32_t GridOf(int commandIndex);

// The cells and positions a region covers, for counting what is in it.
CellRange CellsOf(const EREGION& region);

// The summary's lines on note ends the rule does not reach, and on music left untouched
// counted by reason (most frequent first).
void WriteRaggedEnds(std::ostream& out, const RaggedEnds& ragged);
void WriteReasons(std::ostream& out, const std::vector<SkippedMusic>& leftAlone);

// Parses argv (without the program name). False with a message for a usage error.
bool ParseArguments(const std::vector<std::string>& args, ToolOptions& options, std::string& error);

// Parses "A" or "A-B" (positive whole numbers, A <= B).
bool ParseRange(const std::string& text, int& first, int& last);

// The EREGION for the options over a score; false with a message when it lies outside.
bool ResolveRegion(const RegionOptions& options, const ImportedScore& score, EREGION& region,
                   std::string& error);

// The command index for "8ths", "quarters" (the last part of a command's menu path, any case),
// a command's full name, or an index the menu lists; -1 when none matches.
int ResolveCommand(const std::string& text, const std::vector<MenuCommand>& commands);

// The whole run on an imported score: installs the reference host, builds its document, runs
// the command through the module and exports. Answers false with a message when the module
// left the host in a bad state (frames not freed).
struct RunResult {
    long cellsWalked = 0;
    ChangeSummary changes;
    ChangedText text;  // the changed text (valid when changes.Changed())
};
bool RunCommand(ModuleHost& module, int commandIndex, const EREGION& region, ImportedScore& score,
                const std::string& text, RunResult& result, std::string& error);

// The tool: answers the exit code, prints the summary on out and messages on err.
int RunTool(const std::vector<std::string>& args, const char* argv0, std::ostream& out,
            std::ostream& err);

}  // namespace noteends
