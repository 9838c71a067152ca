// Large-file interfaces: 32-bit stat fails on file systems with 64-bit inode numbers.
#define _FILE_OFFSET_BITS 64
#include "tools/noteends/Tool.h"

#include <sys/stat.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <cctype>
#include <map>
#include <ostream>
#include <sstream>

#include "refhost/ReferenceHost.h"
#include "scorefile/MusicXmlImport.h"
#include "tools/noteends/Folder.h"
#include "tools/noteends/OutputFile.h"
#include "tools/noteends/Report.h"

namespace noteends {

// Printed after the tool's name by the version action, which RunTool answers before any module is
// loaded.
const char kToolVersion[] = "1.1.0";

namespace {

// stat follows symbolic links, so a link to a folder counts as a folder. A path that cannot be
// stat'd, such as a missing one, gives false, so RunTool hands it to ProcessScore as a single
// score and ReadScoreFile reports the error.
bool IsDirectory(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Written to standard output for help, and to the error stream after the message of any usage
// error.
const char kUsage[] =
    "usage:\n"
    "  noteends menu [--module PATH]\n"
    "  noteends run --command 8ths|quarters|INDEX [--measures A[-B]] [--staves A[-B]]\n"
    "               [--start UNITS] [--end UNITS] [--module PATH] [--report FILE]\n"
    "               [--dry-run] [--check] [--join-rests] [-j N] IN -o OUT\n"
    "  noteends --version\n"
    "\n"
    "IN is a score (.musicxml, .xml or .mxl) or a folder: every score below it is processed,\n"
    "N at a time (-j, default: the machine's cores), into the same tree below OUT. OUT '-' is\n"
    "standard output (then the summary goes to standard error).\n"
    "--report FILE writes what changed and what was left alone, and why, as JSON.\n"
    "--dry-run writes no score; --check writes none either and exits 3 when a change would\n"
    "be made.\n"
    "--join-rests hands each run of rests in a voice to the command as one rest, so that a note\n"
    "end whose silence is written as several rests is reached too; what is left of the silence\n"
    "is written back as rests. Without it the command sees one rest after a note, as in the\n"
    "notation program.\n"
    "Exit codes: 0 done; 1 usage error; 2 a score could not be read or written; 3 --check found\n"
    "changes to make; 4 done, but some music could not be read and was left untouched.\n"
    "\n"
    "Region: measures are counted from 1 in each part; staves from 1 in score order over all\n"
    "parts; --start and --end are positions in the first and last measure in duration units\n"
    "(1024 to a quarter note), --end inclusive. Without a region the whole score is used.\n"
    "An .mxl input is written as .mxl when OUT ends in .mxl, else as plain MusicXML.\n"
    "Module: NoteEnds.so next to this program unless --module names another.\n";

// Accepts only ASCII digits: no sign, no spaces, and an empty text fails. Leading zeros are
// allowed, so "007" gives 7. At most 12 digits keeps the running value below 10^12, so it cannot
// overflow a long long before the limit is checked.
bool ParseNumber(const std::string& text, long long limit, long long& value) {
    if (text.empty() || text.size() > 12) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return value <= limit;
}

// The cast to unsigned char keeps std::tolower from receiving a negative char, which is undefined.
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Builds the place of a piece of music from the fields that are set. Measure 0 drops the measure
// and its numbering, staff 0 drops the staff, and an empty voice drops the voice. The printed
// numbering appears only when it differs from the count: partId "P1", measure 3, measureNumber
// "2a", staff 1, voice "1" and reason "r" give: part P1, measure 3 (numbered "2a"), staff 1, voice
// 1: r.
std::string Describe(const SkippedMusic& skipped) {
    std::string where = "part " + skipped.partId;
    if (skipped.measure > 0) {
        where += ", measure " + std::to_string(skipped.measure);
        if (!skipped.measureNumber.empty() &&
            skipped.measureNumber != std::to_string(skipped.measure))
            where += " (numbered \"" + skipped.measureNumber + "\")";
    }
    if (skipped.staff > 0) where += ", staff " + std::to_string(skipped.staff);
    if (!skipped.voice.empty()) where += ", voice " + skipped.voice;
    return where + ": " + skipped.reason;
}

}  // namespace

// "4" gives 4-4 and "2-5" gives 2-5. "5-2", "0", "2-" and "-3" all fail, because an empty side or
// a zero fails. The 32767 limit lets ResolveRegion store both numbers in int16 fields. first and
// last are written only on success.
bool ParseRange(const std::string& text, int& first, int& last) {
    size_t dash = text.find('-');
    long long a = 0, b = 0;
    if (dash == std::string::npos) {
        if (!ParseNumber(text, 32767, a)) return false;
        b = a;
    } else if (!ParseNumber(text.substr(0, dash), 32767, a) ||
               !ParseNumber(text.substr(dash + 1), 32767, b)) {
        return false;
    }
    if (a < 1 || b < a) return false;
    first = static_cast<int>(a);
    last = static_cast<int>(b);
    return true;
}

// Options are reset first, so nothing from an earlier call survives. args[0] is the action. help
// and version end parsing at once, even from later arguments, and the rest is then not checked.
bool ParseArguments(const std::vector<std::string>& args, ToolOptions& options,
                    std::string& error) {
    options = ToolOptions();
    if (args.empty()) {
        error = "no action given";
        return false;
    }
    options.action = args[0];
    if (options.action == "help" || options.action == "--help" || options.action == "-h") {
        options.action = "help";
        return true;
    }
    if (options.action == "--version" || options.action == "version") {
        options.action = "version";
        return true;
    }
    if (options.action != "menu" && options.action != "run") {
        error = "unknown action '" + options.action + "' (use menu or run)";
        return false;
    }
    std::vector<std::string> inputs;
    bool haveCommand = false, haveOutput = false;
    for (size_t i = 1; i < args.size(); ++i) {
        std::string arg = args[i];
        std::string value;
        bool inlineValue = false;
        // "--name=value" is split at the first '=': "--report=a=b" gives arg "--report" and value
        // "a=b". Only "--" options take this form; "-o" always takes the next argument.
        if (arg.size() > 2 && arg.compare(0, 2, "--") == 0 && arg.find('=') != std::string::npos) {
            value = arg.substr(arg.find('=') + 1);
            arg = arg.substr(0, arg.find('='));
            inlineValue = true;
        }
        // Uses the inline value when there is one. Otherwise it consumes the next argument and
        // advances i, so the loop does not read that argument again as an input.
        auto takeValue = [&](std::string& into) {
            if (inlineValue) {
                into = value;
                return true;
            }
            if (i + 1 >= args.size()) {
                error = "option " + arg + " needs a value";
                return false;
            }
            into = args[++i];
            return true;
        };
        // The limit 0x7FFFFFFE keeps the parsed position within int32_t before the cast.
        auto position = [&](int32_t& into) {
            std::string text;
            long long number = 0;
            if (!takeValue(text)) return false;
            if (!ParseNumber(text, 0x7FFFFFFE, number)) {
                error = "option " + arg + " needs a position in duration units (0 or more), not '" +
                        text + "'";
                return false;
            }
            into = static_cast<int32_t>(number);
            return true;
        };
        if (arg == "--module") {
            if (!takeValue(options.modulePath)) return false;
        } else if (arg == "--help" || arg == "-h") {
            options.action = "help";
            return true;
        } else if (arg == "--version") {
            options.action = "version";
            return true;
        } else if (options.action == "menu") {
            error = "menu takes no argument but --module (got '" + args[i] + "')";
            return false;
        } else if (arg == "--command") {
            if (!takeValue(options.command)) return false;
            haveCommand = true;
        } else if (arg == "-o" || arg == "--output") {
            if (!takeValue(options.output)) return false;
            haveOutput = true;
        } else if (arg == "--measures" || arg == "--staves") {
            std::string text;
            if (!takeValue(text)) return false;
            bool measures = arg == "--measures";
            int& first = measures ? options.region.firstMeasure : options.region.firstStaff;
            int& last = measures ? options.region.lastMeasure : options.region.lastStaff;
            if (!ParseRange(text, first, last)) {
                error = "option " + arg + " needs A or A-B with 1 <= A <= B, not '" + text + "'";
                return false;
            }
        } else if (arg == "--report") {
            if (!takeValue(options.reportPath) || options.reportPath.empty()) {
                error = "option --report needs a file name";
                return false;
            }
        } else if (arg == "--dry-run") {
            options.dryRun = true;
        } else if (arg == "--check") {
            options.check = true;
        } else if (arg == "--join-rests") {
            options.joinRests = true;
        } else if (arg == "-j" || arg == "--jobs") {
            std::string text;
            long long jobs = 0;
            if (!takeValue(text)) return false;
            if (!ParseNumber(text, kMaxJobs, jobs) || jobs < 1) {
                error = "option " + arg + " needs a number of jobs from 1 to " +
                        std::to_string(kMaxJobs) + ", not '" + text + "'";
                return false;
            }
            options.jobs = static_cast<int>(jobs);
        } else if (arg.size() > 2 && arg.compare(0, 2, "-j") == 0 && arg[2] >= '0' &&
                   arg[2] <= '9') {
            long long jobs = 0;
            if (!ParseNumber(arg.substr(2), kMaxJobs, jobs) || jobs < 1) {
                error = "option -j needs a number of jobs from 1 to " + std::to_string(kMaxJobs);
                return false;
            }
            options.jobs = static_cast<int>(jobs);
        } else if (arg == "--start") {
            if (!position(options.region.start)) return false;
            options.region.hasStart = true;
        } else if (arg == "--end") {
            if (!position(options.region.end)) return false;
            options.region.hasEnd = true;
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
            error = "unknown option '" + args[i] + "'";
            return false;
        } else {
            inputs.push_back(arg);
        }
    }
    // menu needs no command, input or output.
    if (options.action == "menu") return true;
    if (!haveCommand) {
        error = "run needs --command 8ths, quarters or a command index";
        return false;
    }
    if (inputs.size() != 1) {
        error = inputs.empty() ? "run needs an input score" : "run takes one input score";
        return false;
    }
    // An empty "-o ''" counts as no output. --dry-run and --check never write, so they need none.
    if ((!haveOutput || options.output.empty()) && !options.dryRun && !options.check) {
        error = "run needs an output file: -o OUT (or --dry-run or --check)";
        return false;
    }
    options.input = inputs[0];
    return true;
}

// A zero in the options means "not given" and defaults to the whole score. Only upper bounds are
// checked here, because ParseRange already ensured 1 <= first <= last.
bool ResolveRegion(const RegionOptions& options, const ImportedScore& score, EREGION& region,
                   std::string& error) {
    int firstMeasure = options.firstMeasure ? options.firstMeasure : 1;
    int lastMeasure = options.lastMeasure ? options.lastMeasure : score.measureCount;
    int firstStaff = options.firstStaff ? options.firstStaff : 1;
    int lastStaff = options.lastStaff ? options.lastStaff : score.staffCount;
    if (lastMeasure > score.measureCount) {
        error = "the region's measures " + std::to_string(firstMeasure) + "-" +
                std::to_string(lastMeasure) + " lie outside the score, which has " +
                std::to_string(score.measureCount) + " measure(s)";
        return false;
    }
    if (lastStaff > score.staffCount) {
        error = "the region's staves " + std::to_string(firstStaff) + "-" +
                std::to_string(lastStaff) + " lie outside the score, which has " +
                std::to_string(score.staffCount) + " staff/staves";
        return false;
    }
    // The longest length of the measure over the region's staves, read from
    // durations[staff-1][measure-1]. Staves 1-2 of lengths 4096 and 3072 give 4096.
    auto longest = [&](int measure) {
        int32_t duration = 0;
        for (int staff = firstStaff; staff <= lastStaff; ++staff)
            duration = std::max(
                duration,
                score.durations[static_cast<size_t>(staff - 1)][static_cast<size_t>(measure - 1)]);
        return duration;
    };
    // Positions count from 0, so a measure 4096 units long accepts 0 to 4095.
    if (options.hasStart && options.start >= longest(firstMeasure)) {
        error = "the start position " + std::to_string(options.start) + " lies outside measure " +
                std::to_string(firstMeasure) + " (" + std::to_string(longest(firstMeasure)) +
                " duration units long)";
        return false;
    }
    if (options.hasEnd && options.end >= longest(lastMeasure)) {
        error = "the end position " + std::to_string(options.end) + " lies outside measure " +
                std::to_string(lastMeasure) + " (" + std::to_string(longest(lastMeasure)) +
                " duration units long)";
        return false;
    }
    // Start and end are compared only inside one measure. Across measures any pair of positions is
    // in order.
    if (options.hasStart && options.hasEnd && firstMeasure == lastMeasure &&
        options.end < options.start) {
        error = "the end position lies before the start position";
        return false;
    }
    // Staves go into the region's slots as 1-based numbers. With no --end the end position is
    // kRegionToMeasureEnd, which the summary later tests to decide whether to print the end
    // position.
    region = EREGION{};
    region.start.orderList = 0;
    region.start.slot = static_cast<int16_t>(firstStaff);
    region.start.measure = static_cast<int16_t>(firstMeasure);
    region.start.position = options.hasStart ? options.start : 0;
    region.end.orderList = 0;
    region.end.slot = static_cast<int16_t>(lastStaff);
    region.end.measure = static_cast<int16_t>(lastMeasure);
    region.end.position = options.hasEnd ? options.end : kRegionToMeasureEnd;
    return true;
}

// Names win over indexes. The text is matched case-insensitively against the last '/'-separated
// segment of each menu path ("A/B/Name" matches "name") and against the command's name, and the
// first match is taken. Only when nothing matches is it read as an index below the command count.
// -1 means no command.
int ResolveCommand(const std::string& text, const std::vector<MenuCommand>& commands) {
    std::string wanted = Lower(text);
    for (size_t i = 0; i < commands.size(); ++i) {
        std::string path = commands[i].menuPath;
        std::string last = path.substr(
            path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
        if (Lower(last) == wanted || Lower(commands[i].name) == wanted) return static_cast<int>(i);
    }
    long long index = 0;
    if (ParseNumber(text, 1000000, index) && index < static_cast<long long>(commands.size()))
        return static_cast<int>(index);
    return -1;
}

// Index 1 gives a 1024-unit grid (a quarter note, at 1024 units to a quarter) and every other
// index gives 512.
int32_t GridOf(int commandIndex) {
    return static_cast<int16_t>(commandIndex) == 1 ? 1024 : 512;
}

// Copies the region's staves, measures and positions field by field. lastPosition may be
// kRegionToMeasureEnd.
CellRange CellsOf(const EREGION& region) {
    CellRange range;
    range.firstStaff = region.start.slot;
    range.lastStaff = region.end.slot;
    range.firstMeasure = region.start.measure;
    range.lastMeasure = region.end.measure;
    range.firstPosition = region.start.position;
    range.lastPosition = region.end.position;
    return range;
}

// The total is the sum of the two counts printed under it.
void WriteRaggedEnds(std::ostream& out, const RaggedEnds& ragged) {
    out << "note ends off the grid that the command does not reach: "
        << ragged.restTooShort + ragged.runWouldReach << "\n";
    out << "  the rest after the note ends before the grid line: " << ragged.restTooShort << "\n";
    out << "  a run of rests would reach it (--join-rests): " << ragged.runWouldReach << "\n";
}

// Counts the reasons and prints them most frequent first. stable_sort keeps the map's alphabetical
// order among equal counts. An empty list prints nothing, not even the heading.
void WriteReasons(std::ostream& out, const std::vector<SkippedMusic>& leftAlone) {
    if (leftAlone.empty()) return;
    // A note's own place is part of its reason's text: counted without it.
    const std::string notePrefix = "a note at ", noteMiddle = " units left as it is: ";
    std::map<std::string, long> counts;
    for (const SkippedMusic& skipped : leftAlone) {
        std::string reason = skipped.reason;
        const size_t middle = reason.find(noteMiddle);
        // "a note at 512 units left as it is: tied" becomes "a note left as it is: tied", so that
        // notes at different places share one count.
        if (reason.compare(0, notePrefix.size(), notePrefix) == 0 && middle != std::string::npos)
            reason = "a note left as it is: " + reason.substr(middle + noteMiddle.size());
        ++counts[reason];
    }
    std::vector<std::pair<long, std::string>> byCount;
    for (const auto& [reason, count] : counts) byCount.emplace_back(count, reason);
    std::stable_sort(byCount.begin(), byCount.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    out << "left untouched, by reason:\n";
    for (const auto& [count, reason] : byCount) out << "  " << count << ": " << reason << "\n";
}

// The host is one shared instance. It is installed on first use, and Reset gives an empty
// document, which is then built from the score. The module works on a copy of the region.
// cellsWalked is worked out from the region, not counted: measures 2-5 on staves 1-3 give 4 × 3 =
// 12. The export runs only when the module left no entry frame loaded, and it puts the edited text
// and the change counts into result.
bool RunCommand(ModuleHost& module, int commandIndex, const EREGION& region, ImportedScore& score,
                const std::string& text, RunResult& result, std::string& error) {
    refhost::ReferenceHost& host = refhost::Host();
    if (!host.IsInstalled()) host.Install("FINALE.EXE");
    refhost::Document& document = host.Reset();
    BuildDocument(score, document);
    EREGION selection = region;
    module.MenuStatus();
    module.Invoke(commandIndex, &selection);
    result.cellsWalked = static_cast<long>(region.end.measure - region.start.measure + 1) *
                         static_cast<long>(region.end.slot - region.start.slot + 1);
    if (host.FramesOutstanding() != 0) {
        error = "the module left " + std::to_string(host.FramesOutstanding()) +
                " entry frame(s) loaded; nothing was written";
        return false;
    }
    result.changes = ChangeSummary();
    ExportChanges(score, host.Current(), text, result.text, result.changes);
    return true;
}

// help and version are answered before the module is loaded. The module must be loaded and started
// before its commands are enumerated, and every path after Start ends with Terminate. A module
// that fails to load exits with kExitInput.
int RunTool(const std::vector<std::string>& args, const char* argv0, std::ostream& out,
            std::ostream& err) {
    ToolOptions options;
    std::string error;
    if (!ParseArguments(args, options, error)) {
        err << "noteends: " << error << "\n" << kUsage;
        return kExitUsage;
    }
    if (options.action == "help") {
        out << kUsage;
        return kExitDone;
    }
    if (options.action == "version") {
        out << "noteends " << kToolVersion << "\n";
        return kExitDone;
    }
    std::string modulePath =
        options.modulePath.empty() ? DefaultModulePath(argv0) : options.modulePath;
    ModuleHost module;
    if (!module.Load(modulePath, error)) {
        err << "noteends: " << error << "\n";
        return kExitInput;
    }
    module.Start(kHostVersionWord);
    std::vector<MenuCommand> commands = module.Enumerate();
    if (options.action == "menu") {
        module.MenuStatus();
        for (size_t i = 0; i < commands.size(); ++i) {
            out << i << "  " << commands[i].name << "\n";
            out << "   menu: " << commands[i].menuPath << "\n";
            out << "   description: " << commands[i].description << "\n";
        }
        module.Terminate();
        return kExitDone;
    }
    int commandIndex = ResolveCommand(options.command, commands);
    if (commandIndex < 0) {
        err << "noteends: unknown command '" << options.command << "'; the module offers:";
        for (size_t i = 0; i < commands.size(); ++i)
            err << " " << i << " (" << commands[i].name << ")";
        err << "\n";
        module.Terminate();
        return kExitUsage;
    }

    int code = kExitDone;
    // A folder is handled by RunFolder. Anything else is treated as one score written to
    // options.output.
    if (IsDirectory(options.input)) {
        code = RunFolder(module, commands, commandIndex, options, out, err);
    } else {
        FileOutcome outcome;
        ProcessScore(module, commands, commandIndex, options, options.input, options.output,
                     outcome);
        if (!outcome.error.empty()) err << "noteends: " << outcome.error << "\n";
        // With the score on standard output, the summary goes with the messages.
        (options.output == "-" ? err : out) << outcome.summary;
        code = outcome.code;
        // A report is written for one file as a list of one outcome. If it cannot be written, the
        // exit code becomes kExitInput whatever the run gave.
        if (!options.reportPath.empty()) {
            std::string reportError;
            if (!WriteReport(options.reportPath, commands[static_cast<size_t>(commandIndex)].name,
                             {outcome}, reportError)) {
                err << "noteends: " << reportError << "\n";
                code = kExitInput;
            }
        }
    }
    module.Terminate();
    return code;
}

// Every failure goes through fail, which sets the code and message and returns. The outcome then
// keeps its defaults, and its summary stays empty.
void ProcessScore(ModuleHost& module, const std::vector<MenuCommand>& commands, int commandIndex,
                  const ToolOptions& options, const std::string& input, const std::string& output,
                  FileOutcome& outcome) {
    outcome = FileOutcome();
    outcome.input = input;
    outcome.output = output;
    std::string error;
    auto fail = [&](int code, const std::string& message) {
        outcome.code = code;
        outcome.error = message;
    };
    ScoreFile file;
    if (!ReadScoreFile(input, file, error)) return fail(kExitInput, error);
    ImportedScore score;
    // A plain file is parsed in its own text, which is then read again from the file: cheaper
    // than a copy of a large text, and the peak memory is one text less.
    ImportResult imported = file.rereadable ? ImportMusicXmlInPlace(file.xml, score, error)
                                            : ImportMusicXml(file.xml, score, error);
    if (imported != ImportResult::Ok)
        return fail(kExitInput, input + ": " + error + "; nothing was written");
    // The entries hold what the rest of the run needs (offsets into the text for the export):
    // the parsed document goes, and with it most of the memory the import took. Its pages go
    // back to the system at once: the large blocks of the host's document and of its edit's
    // snapshot, which come next, are mapped afresh rather than laid in the freed pages, and
    // the run's peak would otherwise hold both.
    score.xml.reset();
#ifdef __GLIBC__
    malloc_trim(0);
#endif
    // After an in-place import the text has been used up and is read again from the file before
    // the export needs it.
    if (file.rereadable && !RereadScoreText(file, error)) return fail(kExitInput, error);
    EREGION region{};
    // The region is resolved only after the import, because its defaults and bounds come from the
    // score's measure and staff counts. A bad region is a usage error (exit 1).
    if (!ResolveRegion(options.region, score, region, error))
        return fail(kExitUsage, input + ": " + error);
    // Rests are joined before CountRaggedEnds and the command, so that both see the same rests.
    if (options.joinRests) JoinRests(score);
    outcome.ragged = CountRaggedEnds(score, GridOf(commandIndex), CellsOf(region));
    RunResult result;
    if (!RunCommand(module, commandIndex, region, score, file.xml, result, error))
        return fail(kExitInput, input + ": " + error);
    // The outcome is filled in below even when nothing is written. writes is false for --dry-run,
    // --check or an empty output name.
    bool changed = result.changes.Changed();
    bool writes = !options.dryRun && !options.check && !output.empty();
    if (writes) {
        // A plain score is written straight from the text read and the export's edits, with
        // no copy of the whole; only an archive or a changed UTF-16 score is encoded first.
        bool plain = !IsArchiveName(output);
        bool written;
        // An unchanged plain output is the input score's own bytes, with no encoding step.
        if (plain && !changed) {
            written = WriteOutput(output, file.ScoreBytes(), error);
        } else if (plain && file.encoding == TextEncoding::Utf8) {
            written = WriteOutput(output, result.text.Pieces(), error);
        } else {
            // Archive output, or a changed score that is not UTF-8. A null text makes
            // EncodeScoreFile use the unchanged score.
            std::string joined = changed ? result.text.Join() : std::string();
            std::string bytes;
            written =
                EncodeScoreFile(file, changed ? &joined : nullptr, !plain, output, bytes, error) &&
                WriteOutput(output, bytes, error);
        }
        // The output name is put before the error unless the message already starts with it.
        if (!written)
            return fail(kExitInput, (error.find(output) == 0 ? "" : output + ": ") + error);
    }
    outcome.changed = changed;
    outcome.lengthened = result.changes.lengthened;
    outcome.shortened = result.changes.shortened;
    outcome.removed = result.changes.removed;
    outcome.changes = std::move(result.changes.details);
    // One voice-measure is counted for each layer the import produced.
    outcome.voiceMeasures = static_cast<long>(score.layers.size());
    outcome.shortMeasures = score.shortMeasures;
    // Music left untouched is the import's skipped music followed by the export's unwritten
    // changes.
    outcome.leftAlone = score.skipped;
    outcome.leftAlone.insert(outcome.leftAlone.end(), result.changes.unwritten.begin(),
                             result.changes.unwritten.end());
    // A change found under --check (3) takes precedence over music left untouched (4). Otherwise
    // the code stays at its FileOutcome default.
    if (options.check && changed)
        outcome.code = kExitChangesFound;
    else if (!outcome.leftAlone.empty())
        outcome.code = kExitPartial;

    // The text summary that RunTool prints to standard output, or to the error stream when the
    // score goes to standard output.
    std::ostringstream report;
    report << commands[static_cast<size_t>(commandIndex)].name << " on " << input << "\n";
    report << "region: measures " << region.start.measure << "-" << region.end.measure
           << ", staves " << region.start.slot << "-" << region.end.slot;
    // Positions are printed only when they differ from the whole-measure defaults set by
    // ResolveRegion.
    if (region.start.position != 0) report << ", from position " << region.start.position;
    if (region.end.position != kRegionToMeasureEnd)
        report << ", to position " << region.end.position;
    report << "\n";
    report << "voice-measures read: " << outcome.voiceMeasures << "\n";
    report << "cells walked: " << result.cellsWalked << "\n";
    report << "notes and chords lengthened: " << outcome.lengthened << "\n";
    report << "rests shortened: " << outcome.shortened << "\n";
    report << "rests removed: " << outcome.removed << "\n";
    WriteRaggedEnds(report, outcome.ragged);
    if (!outcome.shortMeasures.empty()) {
        report << "measures shorter than their time signature: " << outcome.shortMeasures.size()
               << "\n";
        // Each short measure is described through Describe with staff 0 and no voice, so only the
        // part and the measure appear.
        for (const ShortMeasure& m : outcome.shortMeasures) {
            SkippedMusic where;
            where.partId = m.partId;
            where.measure = m.measure;
            where.measureNumber = m.measureNumber;
            where.reason = m.atEnd ? "music placed against the end of the measure (a pickup)"
                                   : "music placed at the start of the measure";
            report << "  " << Describe(where) << "\n";
        }
    }
    report << "not imported, left untouched: " << outcome.leftAlone.size() << "\n";
    for (const SkippedMusic& skipped : outcome.leftAlone)
        report << "  " << Describe(skipped) << "\n";
    WriteReasons(report, outcome.leftAlone);
    // The last line tells which mode ran and whether a change was, or would have been, made.
    if (!writes)
        report << (options.check ? "checked" : "dry run") << ": nothing written"
               << (changed ? " (a change would be made)" : " (no change to make)") << "\n";
    else
        report << "written: " << (output == "-" ? "standard output" : output)
               << (changed ? "" : " (unchanged)") << "\n";
    outcome.summary = report.str();
}

}  // namespace noteends
