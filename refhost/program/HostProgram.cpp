// The reference host as a program, as the host program itself would drive the module: it loads
// the module file, calls the entry points in the host's order (version, init, enumeration until
// the module answers 0, menu status, one invocation per scenario, termination), and runs the
// scenarios of a scenario file on documents built in memory. It checks the menu records byte
// for byte and every cell, frame count and document invariant after each command, writes a
// transcript that is the same on every system for the same file, and exits 1 on any failure.
//
// On Windows the program is FINALE.EXE (or FINDEMO.EXE, or another name): the module finds its
// host functions in this executable's export table by the executable's file name. When the name
// is neither host name, the module finds no host: every command must then leave the document
// untouched without a single host call. On POSIX the host registers itself under the name given
// with --as (default FINALE.EXE).
//
// Usage: <program> [--as NAME] [--module FILE] [--output FILE] SCENARIO-FILE
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "refhost/CellNotation.h"
#include "refhost/Document.h"
#include "refhost/ReferenceHost.h"
#include "refhost/program/ModuleLoader.h"
#include "refhost/program/ScenarioFile.h"

namespace hostprogram {

namespace {

constexpr size_t kMenuRecordSize = 196;
constexpr size_t kGuardBytes = 16;          // after the record: the module must not touch them
constexpr uint8_t kUntouched = 0xA5;        // what the host fills the record with beforehand
constexpr uint32_t kInitFlagsBefore = 0x80;  // a flag of the host's own, to be kept
constexpr int kEnumerationLimit = 64;

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

// The transcript: written to stdout as it grows and to the output file at the end.
class Transcript {
public:
    void Line(const std::string& text) {
        std::fputs(text.c_str(), stdout);
        std::fputc('\n', stdout);
        text_ += text;
        text_ += '\n';
    }
    void Fail(const std::string& text) {
        ++failures_;
        Line("  FAILED: " + text);
    }
    int Failures() const { return failures_; }
    bool Save(const std::string& path) const {
        std::ofstream out(path, std::ios::binary);
        out << text_;
        return static_cast<bool>(out);
    }

private:
    std::string text_;
    int failures_ = 0;
};

// The 196 bytes a menu record must hold: the name and the menu path zero-padded to 64 bytes,
// the first 64 bytes of the description (no terminator when it is longer), then 1 and 0.
std::vector<uint8_t> ExpectedMenuRecord(const MenuExpectation& menu) {
    std::vector<uint8_t> bytes(kMenuRecordSize, 0);
    std::memcpy(&bytes[0], menu.name.data(), menu.name.size());
    std::memcpy(&bytes[64], menu.description.data(), std::min<size_t>(64, menu.description.size()));
    std::memcpy(&bytes[128], menu.menuPath.data(), menu.menuPath.size());
    bytes[192] = 1;
    return bytes;
}

void CheckMenu(ModuleLoader& module, const MenuExpectation& menu, Transcript& out) {
    uint8_t record[kMenuRecordSize + kGuardBytes];
    std::memset(record, kUntouched, sizeof record);
    uint32_t answer = module.enumerate(0, static_cast<uint32_t>(static_cast<int32_t>(menu.index)),
                                       record);
    std::string line = "menu " + std::to_string(menu.index) + ": answered " + std::to_string(answer);
    std::vector<uint8_t> expected(kMenuRecordSize + kGuardBytes, kUntouched);
    if (menu.filled) {
        std::vector<uint8_t> filled = ExpectedMenuRecord(menu);
        std::copy(filled.begin(), filled.end(), expected.begin());
    }
    size_t differs = 0;
    while (differs < sizeof record && record[differs] == expected[differs]) ++differs;
    out.Line(line + (differs == sizeof record
                         ? (menu.filled ? ", 196 bytes as expected" : ", record untouched")
                         : ""));
    if (answer != (menu.filled ? 1u : 0u))
        out.Fail("enumeration of index " + std::to_string(menu.index) + " should answer " +
                 (menu.filled ? "1" : "0"));
    if (differs != sizeof record)
        out.Fail("byte " + std::to_string(differs) + " of the menu record is " +
                 std::to_string(record[differs]) + ", expected " +
                 std::to_string(expected[differs]) +
                 (differs >= kMenuRecordSize ? " (written past the record)" : ""));
}

const MenuExpectation* FindMenu(const ScenarioFile& file, int index) {
    for (const MenuExpectation& menu : file.menus)
        if (menu.index == index) return &menu;
    return nullptr;
}

// Enumeration as the host does it: from index 0 until the module answers 0; then the other
// indexes the file names (negative ones, or past the end).
void Enumerate(ModuleLoader& module, const ScenarioFile& file, Transcript& out) {
    std::vector<int> done;
    for (int index = 0; index < kEnumerationLimit; ++index) {
        const MenuExpectation* menu = FindMenu(file, index);
        if (menu == nullptr) {
            out.Line("menu " + std::to_string(index) + ": not in the scenario file");
            out.Fail("the module lists more commands than the scenario file names");
            break;
        }
        CheckMenu(module, *menu, out);
        done.push_back(index);
        if (!menu->filled) break;
    }
    for (const MenuExpectation& menu : file.menus)
        if (std::find(done.begin(), done.end(), menu.index) == done.end()) CheckMenu(module, menu, out);
}

std::string PlaceText(int staff, int measure, int layer) {
    return std::to_string(staff) + "/" + std::to_string(measure) + "/" + std::to_string(layer);
}

std::string RegionText(const Scenario& scenario) {
    if (!scenario.hasRegion) return "none";
    const EREGION& r = scenario.region;
    auto position = [](int32_t value) {
        return value == kRegionToMeasureEnd ? std::string("end") : std::to_string(value);
    };
    return std::to_string(r.start.slot) + "/" + std::to_string(r.start.measure) + "/" +
           position(r.start.position) + " to " + std::to_string(r.end.slot) + "/" +
           std::to_string(r.end.measure) + "/" + position(r.end.position);
}

// A tuplet as the host keeps it: attached to an entry number, under its number.
struct TupletKey {
    uint32_t entryNumber;
    int number;
    std::string values;
    bool operator<(const TupletKey& other) const {
        if (entryNumber != other.entryNumber) return entryNumber < other.entryNumber;
        if (number != other.number) return number < other.number;
        return values < other.values;
    }
};

std::string TupletValues(const EXTGFTUPLET& tuplet) {
    std::string text;
    for (int i = 0; i < 4; ++i)
        text += (i ? "," : "") + std::to_string(tuplet.def.values10[i]);
    return text;
}

// Every cell of the document, by place: entries without numbers (what expectations compare),
// and the full line of the transcript (entry numbers and tuplets too).
struct CellState {
    std::string entries;
    std::string line;
};

struct DocumentState {
    std::map<std::string, CellState> cells;  // by "staff/measure/layer"
    std::vector<std::string> order;          // places in score order
    std::vector<TupletKey> tuplets;
    std::vector<uint32_t> entryNumbers;
};

DocumentState Capture(const refhost::Document& doc) {
    DocumentState state;
    for (int staff : doc.StaffOrder(0)) {
        for (int measure = 1; measure <= doc.MeasureCount(); ++measure) {
            for (int layer = 0; layer < doc.MaxLayers(); ++layer) {
                refhost::CellAddress cell{staff, measure, layer};
                std::vector<EXENTRY> entries = doc.CellEntries(cell);
                std::vector<EXTGFTUPLET> tuplets = doc.CellTuplets(cell);
                std::string place = PlaceText(staff, measure, layer);
                CellState cellState;
                cellState.entries =
                    refhost::RenderCellNotation(entries.data(), static_cast<int>(entries.size()));
                cellState.line = refhost::RenderCellNotation(
                    entries.data(), static_cast<int>(entries.size()), /*numbers=*/true);
                for (const EXTGFTUPLET& tuplet : tuplets) {
                    cellState.line += " tuplet " + std::to_string(tuplet.entryIndex) + "#" +
                                      std::to_string(tuplet.number) + ":" + TupletValues(tuplet);
                    if (tuplet.entryIndex >= 0 &&
                        tuplet.entryIndex < static_cast<int>(entries.size()))
                        state.tuplets.push_back(
                            {entries[static_cast<size_t>(tuplet.entryIndex)].entryNumber,
                             tuplet.number, TupletValues(tuplet)});
                }
                for (const EXENTRY& entry : entries)
                    state.entryNumbers.push_back(uint32_t{entry.entryNumber});  // packed: by value
                state.order.push_back(place);
                state.cells[place] = cellState;
            }
        }
    }
    return state;
}

bool BuildDocument(const Scenario& scenario, refhost::Document& doc, Transcript& out) {
    for (int staff : scenario.staves) {
        if (!doc.AddStaff(staff)) {
            out.Fail("staff " + std::to_string(staff) + " is refused (repeated?)");
            return false;
        }
    }
    doc.SetMeasureCount(scenario.measures);
    for (const auto& duration : scenario.durations) doc.SetMeasureDuration(duration.first, duration.second);
    doc.SetMaxLayers(scenario.layers);
    for (int layer : scenario.hidden) doc.SetLayerShown(layer, false);
    for (const CellSpec& cell : scenario.cells) {
        std::vector<EXTGFTUPLET> tuplets;
        for (const TupletSpec& spec : scenario.tuplets) {
            if (spec.staff != cell.staff || spec.measure != cell.measure || spec.layer != cell.layer)
                continue;
            EXTGFTUPLET tuplet{};
            tuplet.entryIndex = static_cast<int16_t>(spec.entryIndex);
            for (const EXTGFTUPLET& earlier : tuplets)
                if (earlier.entryIndex == tuplet.entryIndex) ++tuplet.number;
            for (int i = 0; i < 4; ++i) tuplet.def.values10[i] = spec.values[i];
            tuplets.push_back(tuplet);
        }
        if (!doc.SetCellEntries({cell.staff, cell.measure, cell.layer}, cell.entries, tuplets)) {
            out.Fail("cell " + PlaceText(cell.staff, cell.measure, cell.layer) +
                     " is refused by the document");
            return false;
        }
    }
    for (const TupletSpec& spec : scenario.tuplets) {
        bool placed = false;
        for (const CellSpec& cell : scenario.cells)
            placed |= spec.staff == cell.staff && spec.measure == cell.measure && spec.layer == cell.layer;
        if (!placed) {
            out.Fail("tuplet on cell " + PlaceText(spec.staff, spec.measure, spec.layer) +
                     ", which the scenario does not fill");
            return false;
        }
    }
    return true;
}

// Runs one scenario; failures go to the transcript.
void RunScenario(ModuleLoader& module, const Scenario& scenario, bool hostFound, Transcript& out) {
    out.Line("scenario " + scenario.name + ": command " + std::to_string(scenario.command) +
             ", region " + RegionText(scenario));
    const int failuresBefore = out.Failures();
    refhost::ReferenceHost& host = refhost::Host();
    refhost::Document& doc = host.Reset();
    if (!BuildDocument(scenario, doc, out)) return;
    const DocumentState before = Capture(doc);

    EREGION selection = scenario.region;
    const EREGION selectionCopy = selection;
    uint32_t answer = module.invoke(0, static_cast<uint32_t>(static_cast<int32_t>(scenario.command)),
                                    scenario.hasRegion ? &selection : nullptr, 0);
    refhost::Document& after = host.Current();
    const DocumentState state = Capture(after);

    out.Line("  answered " + std::to_string(answer) + "; frames loaded " +
             std::to_string(host.FramesLoaded()) + ", saved " + std::to_string(host.FramesSaved()) +
             ", outstanding " + std::to_string(host.FramesOutstanding()) + "; host calls " +
             std::to_string(host.TotalCalls()));
    for (const std::string& place : state.order) {
        const CellState& cell = state.cells.at(place);
        if (!cell.line.empty()) out.Line("  cell " + place + ": " + cell.line);
    }

    if (answer != 1) out.Fail("the invocation should answer 1");
    if (host.FramesOutstanding() != 0)
        out.Fail(std::to_string(host.FramesOutstanding()) + " entry frames left loaded");
    if (host.BadFrameCalls() != 0)
        out.Fail(std::to_string(host.BadFrameCalls()) + " frame calls with a frame the host did not hand out");
    if (!after.DuplicateEntryNumbers().empty()) out.Fail("entry numbers stored twice");
    if (host.EditDepth() != 0) out.Fail("an edit is left open");
    if (std::memcmp(&selection, &selectionCopy, sizeof selection) != 0)
        out.Fail("the module wrote into the host's selection record");
    if (!hostFound && host.TotalCalls() != 0)
        out.Fail("the module called a host it should not have found");

    // Expected cells: those named by `expect` (unless no host is found), the rest unchanged.
    std::map<std::string, std::string> expected;
    for (const std::string& place : before.order) expected[place] = before.cells.at(place).entries;
    if (hostFound) {
        for (const CellSpec& cell : scenario.expected) {
            std::string place = PlaceText(cell.staff, cell.measure, cell.layer);
            if (expected.count(place) == 0) {
                out.Fail("expect names cell " + place + ", which the document does not have");
                continue;
            }
            expected[place] = refhost::RenderCellNotation(
                cell.entries.data(), static_cast<int>(cell.entries.size()));
        }
    }
    for (const std::string& place : state.order) {
        const std::string& actual = state.cells.at(place).entries;
        if (actual != expected[place])
            out.Fail("cell " + place + " is \"" + actual + "\", expected \"" + expected[place] + "\"");
    }
    // Entries keep their numbers, and tuplets stay with their entries unless the entry is gone.
    for (const TupletKey& tuplet : before.tuplets) {
        bool entryKept = std::find(state.entryNumbers.begin(), state.entryNumbers.end(),
                                   tuplet.entryNumber) != state.entryNumbers.end();
        bool tupletKept = false;
        for (const TupletKey& now : state.tuplets)
            tupletKept |= !(now < tuplet) && !(tuplet < now);
        if (entryKept && !tupletKept)
            out.Fail("the tuplet of entry " + std::to_string(tuplet.entryNumber) + " is lost");
    }
    for (uint32_t number : state.entryNumbers)
        if (std::find(before.entryNumbers.begin(), before.entryNumbers.end(), number) ==
            before.entryNumbers.end())
            out.Fail("entry number " + std::to_string(number) + " is new: the command adds no entries");
    if (out.Failures() == failuresBefore) out.Line("  ok");
}

struct Options {
    std::string hostName = "FINALE.EXE";
    std::string modulePath;
    std::string outputPath;
    std::string scenarioPath;
};

bool ReadOptions(int argc, char** argv, Options* options, std::string* error) {
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        bool hasValue = i + 1 < argc;
        if (argument == "--module" && hasValue) {
            options->modulePath = argv[++i];
#if !defined(_WIN32)
        } else if (argument == "--as" && hasValue) {
            options->hostName = argv[++i];
#endif
        } else if (argument == "--output" && hasValue) {
            options->outputPath = argv[++i];
        } else if (!argument.empty() && argument[0] != '-' && options->scenarioPath.empty()) {
            options->scenarioPath = argument;
        } else {
            *error = "unexpected argument \"" + argument + "\"";
            return false;
        }
    }
    if (options->scenarioPath.empty()) {
        *error = "no scenario file given";
        return false;
    }
    return true;
}

int Run(int argc, char** argv) {
    Options options;
    std::string error;
    if (!ReadOptions(argc, argv, &options, &error)) {
        std::fprintf(stderr, "%s\nusage: %s%s [--module FILE] [--output FILE] SCENARIO-FILE\n",
                     error.c_str(), argc > 0 ? argv[0] : "host",
#if defined(_WIN32)
                     ""
#else
                     " [--as NAME]"
#endif
        );
        return 2;
    }
#if defined(_WIN32)
    // The name the module finds is the executable's own.
    options.hostName = ProgramFileName(argc > 0 ? argv[0] : nullptr);
#endif
    if (options.modulePath.empty()) options.modulePath = ModuleBesideProgram(argc > 0 ? argv[0] : nullptr);

    ScenarioFile file;
    if (!ReadScenarioFile(options.scenarioPath, &file, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }

    const std::string hostName = Upper(options.hostName);
    const bool hostFound = hostName == "FINALE.EXE" || hostName == "FINDEMO.EXE";
    refhost::ReferenceHost& host = refhost::Host();
    host.Install(hostName.c_str());
    host.Reset();

    ModuleLoader module;
    if (!module.Load(options.modulePath, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }

    Transcript out;
    out.Line("host " + hostName + ": the module should " +
             (hostFound ? std::string("find its host functions here")
                        : std::string("find no host (neither FINALE.EXE nor FINDEMO.EXE)")));
    const uint32_t version = kHostVersionWord;
    uint32_t versionAnswer = module.version(version);
    out.Line("version: passed " + Hex(version) + ", answered " + Hex(versionAnswer));
    if (versionAnswer != version) out.Fail("the version query should answer the value passed");
    uint32_t flags = kInitFlagsBefore;
    uint32_t initAnswer = module.init(0, &flags);
    out.Line("init: flags " + Hex(kInitFlagsBefore) + " became " + Hex(flags) + ", answered " +
             std::to_string(initAnswer));
    if (flags != (kInitFlagsBefore | 1u) || initAnswer != 1)
        out.Fail("initialisation should set bit 0 of the flags, keep the others and answer 1");
    Enumerate(module, file, out);
    uint32_t status = module.menuStatus(0);
    out.Line("menu status: answered " + std::to_string(status));
    if (status != 1) out.Fail("the menu status should be 1");

    int scenariosFailed = 0;
    for (const Scenario& scenario : file.scenarios) {
        int before = out.Failures();
        RunScenario(module, scenario, hostFound, out);
        if (out.Failures() != before) ++scenariosFailed;
    }
    module.terminate(0);
    out.Line("terminate: done");
    out.Line(std::to_string(file.scenarios.size()) + " scenarios run, " +
             std::to_string(scenariosFailed) + " with failures; " +
             std::to_string(out.Failures()) + " failed checks in all");
    if (!options.outputPath.empty() && !out.Save(options.outputPath)) {
        std::fprintf(stderr, "%s: cannot write the transcript\n", options.outputPath.c_str());
        return 2;
    }
    return out.Failures() == 0 ? 0 : 1;
}

}  // namespace

}  // namespace hostprogram

int main(int argc, char** argv) {
    return hostprogram::Run(argc, argv);
}
