/*
 * Tests a plug-in module's note-end command at random against the reference host running in this
 * process. Each session has Generate build a random document of staves, measure lengths, layers,
 * entries and tuplets, then invokes the command a few times with random regions and planned
 * faults, calling the other entry points in between. Invoke snapshots every cell before and after
 * the call. Each cell must match the expected result from ApplyNoteEndsModel or, under a fault,
 * its earlier state, and must keep the invariants of CheckInvariants. Every draw follows from the
 * seed, and the first failure ends the run with seed, session and invocation printed.
 */
#include "tools/validate/Validator.h"

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <sstream>
#include <tuple>
#include <vector>

#include "hostapi/EnigmaLayouts.h"
#include "platform/Win32.h"
#include "refhost/CellNotation.h"
#include "refhost/ReferenceHost.h"
#include "tools/validate/AllocationFaults.h"
#include "tools/validate/Model.h"

namespace validate {

namespace {

// ---- randomness: splitmix64, the same sequence on every machine

class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int64_t Between(int64_t low, int64_t high) {
        // Inclusive range by modulo; when high <= low the answer is low.
        return high <= low ? low : low + static_cast<int64_t>(Next() % uint64_t(high - low + 1));
    }
    bool OneIn(int n) { return Between(1, n) == 1; }
    // Small values far more often than large ones: low..high with a squared distribution.
    int64_t Skewed(int64_t low, int64_t high) {
        // unit lies in [0,1) in steps of 1e-6; squaring it puts half the draws in the lowest
        // quarter of the range, e.g. Skewed(1, 120) gives 1..30 whenever unit is below 0.5.
        const double unit = static_cast<double>(Next() % 1000000) / 1000000.0;
        return low + static_cast<int64_t>(unit * unit * static_cast<double>(high - low + 1));
    }
    template <typename T>
    const T& Pick(const std::vector<T>& items) {
        return items[static_cast<size_t>(Between(0, static_cast<int64_t>(items.size()) - 1))];
    }

private:
    uint64_t state_;
};

// ---- the module's six entry points

typedef uint32_t(FXCALL* VersionFn)(uint32_t);
typedef int32_t(FXCALL* InitFn)(uint32_t, uint32_t*);
typedef int32_t(FXCALL* EnumerateFn)(uint32_t, int32_t, uint8_t*);
typedef int32_t(FXCALL* MenuStatusFn)(uint32_t);
typedef int32_t(FXCALL* InvokeFn)(uint32_t, int32_t, EREGION*, uint32_t);
typedef void(FXCALL* TerminateFn)(uint32_t);

// The dlopen handle and the six resolved entry points; Load fills them all or answers false with a
// reason.
struct Module {
    void* handle = nullptr;
    VersionFn version = nullptr;
    InitFn init = nullptr;
    EnumerateFn enumerate = nullptr;
    MenuStatusFn menuStatus = nullptr;
    InvokeFn invoke = nullptr;
    TerminateFn terminate = nullptr;

    bool Load(const std::string& path, std::string* error) {
        // dlopen searches the library path for a name without a slash, so a bare file name gets
        // "./" to load it from the current directory.
        const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
        handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* reason = dlerror();
            *error = path + ": cannot load the module: " + (reason ? reason : "unknown reason");
            return false;
        }
        // The && chain stops at the first missing symbol and leaves the later slots null.
        bool complete = Find("FinaleExtensionVersion", &version) &&
                        Find("FinaleExtensionInit", &init) &&
                        Find("FinaleExtensionEnumerate", &enumerate) &&
                        Find("FinaleExtensionGetMenuStatus", &menuStatus) &&
                        Find("FinaleExtensionInvoke", &invoke) &&
                        Find("FinaleExtensionTerminate", &terminate);
        if (!complete) *error = path + ": not a plug-in module: an entry point is missing";
        return complete;
    }
    template <typename Fn>
    bool Find(const char* name, Fn* slot) {
        *slot = reinterpret_cast<Fn>(dlsym(handle, name));
        return *slot != nullptr;
    }
};

// ---- documents: what the validator made, kept beside the reference host's document

constexpr int kMenuRecordSize = 196;
constexpr uint32_t kHiddenRestBit = 0x00000002;  // a flag bit the command must not look at
// Entry flag bits that random entries may carry besides the note flag: none of them is the
// tuplet flag or the default-rest flag, which have meanings of their own here.
const std::vector<uint32_t> kLooseEntryBits = {kEntryStemUpFlag, kEntryGroupStartFlag,
                                               kEntryArticulationFlag, kEntryNoteDetailFlag,
                                               kEntrySpecialAltsFlag, 0x00000100, 0x00010000};

// Orders cells by staff, then measure, then layer, for use as map keys.
struct CellKey {
    int staff, measure, layer;
    bool operator<(const CellKey& o) const {
        return std::tie(staff, measure, layer) < std::tie(o.staff, o.measure, o.layer);
    }
};

// A cell as it stood before an invocation: its records and the tuplet records attached.
struct CellState {
    std::vector<EXENTRY> entries;
    std::vector<EXTGFTUPLET> tuplets;
};

// members is keyed by entry number, which stays with an entry when the command deletes a rest and
// the indexes of later entries shift.
struct Session {
    std::vector<int> staves;            // in score order
    std::map<CellKey, CellState> made;  // every cell that holds entries
    std::map<uint32_t, bool> members;   // entry number -> member of a tuplet
};

// Fields of packed records, read by value: a reference to one may be misaligned.
uint32_t NumberOf(const EXENTRY& entry) {
    return entry.entryNumber;
}

// Each loose bit is set independently with chance 1 in 4.
uint32_t RandomMask(Random& random) {
    uint32_t flags = 0;
    for (uint32_t bit : kLooseEntryBits)
        if (random.OneIn(4)) flags |= bit;
    return flags;
}

// An entry record as the host's cleaning leaves it, so that a cell the command saves without
// a change keeps every byte: rests carry one created note record (ID 1) and the default-rest
// flag; notes have IDs 1..k mirrored into their flags; unused note slots are zero.
EXENTRY MakeEntry(Random& random, bool note, int64_t position, int64_t duration, bool hidden) {
    EXENTRY entry;
    // Zeroed first so that padding and unused note slots compare equal under the memcmp checks
    // later.
    std::memset(&entry, 0, sizeof entry);
    entry.duration = static_cast<int16_t>(duration);
    entry.measurePos = static_cast<int32_t>(position);
    entry.flags = RandomMask(random) | (note ? kEntryNoteFlag : kEntryDefaultRestFlag);
    if (hidden) entry.flags |= kHiddenRestBit;
    // Bytes the command has no reason to touch get random values, so any rewrite of them shows in
    // the byte comparisons.
    entry.flags2 = static_cast<uint16_t>(random.Next());
    entry.reserved6[0] = static_cast<uint8_t>(random.Next());
    entry.reserved6[1] = static_cast<uint8_t>(random.Next());
    for (uint8_t& byte : entry.reserved140) byte = static_cast<uint8_t>(random.Next());
    entry.clefIndex = static_cast<int16_t>(random.Between(0, 8));
    // A note gets 1 to 6 note records, mostly few; a rest gets exactly one.
    const int count = note ? static_cast<int>(random.Skewed(1, 6)) : 1;
    entry.noteCount = static_cast<int16_t>(count);
    // Each note's displacement is 1 to 4 above the last, so a chord's notes rise and no two share
    // a position.
    int16_t displacement = static_cast<int16_t>(random.Between(-20, 20));
    for (int i = 0; i < count; ++i) {
        EXNOTE& n = entry.notes[i];
        n.noteID = static_cast<int16_t>(i + 1);
        n.flags = kNoteCreatedFlag | ((static_cast<uint32_t>(i + 1) << 16) & kNoteIdMirrorMask);
        if (note) {
            n.displacement = displacement;
            displacement = static_cast<int16_t>(displacement + random.Between(1, 4));
            n.raiseLower = static_cast<int16_t>(random.Between(-2, 2));
            if (random.OneIn(3)) n.flags &= ~kNoteCreatedFlag;
            if (random.OneIn(6)) n.flags |= kNoteTieFlag;
            if (random.OneIn(6)) n.flags |= kNoteAccidentalFlag;
        }
    }
    return entry;
}

// Durations a layer is made of: common note values, dotted ones, and lengths off every grid.
int64_t RandomDuration(Random& random, int64_t room) {
    // 320, 640, 896 and 1280 lie off the 512 grid, as do most of the 1..2500 draws taken one time
    // in three; min with room keeps the entry inside the measure.
    static const std::vector<int64_t> values = {64,  128,  192,  256,  384,  512,  768, 1024,
                                                1536, 2048, 3072, 4096, 320,  640,  896, 1280};
    int64_t duration = random.OneIn(3) ? random.Between(1, 2500) : random.Pick(values);
    return std::min(duration, room);
}

// Fills one layer of one cell; answers the records, the tuplet records, and which records
// belong to a tuplet. Positions are real time; a tuplet's members have their written
// durations and only the first carries the tuplet flag, as the host keeps them.
void FillLayer(Random& random, int64_t measureDuration, std::vector<EXENTRY>* entries,
               std::vector<EXTGFTUPLET>* tuplets, std::vector<bool>* members) {
    struct Ratio {
        int64_t count, inTimeOf;
    };
    // Each ratio is count members in the time of inTimeOf.
    static const std::vector<Ratio> ratios = {{3, 2}, {5, 4}, {6, 4}, {7, 4},
                                              {2, 3}, {4, 3}, {5, 3}, {7, 8}};
    static const std::vector<int64_t> units = {128, 256, 512, 1024};
    int64_t position = 0;
    const bool fill = !random.OneIn(5);  // else the layer may stop short of the measure end
    while (position < measureDuration && entries->size() < 48) {
        if (!fill && random.OneIn(8)) break;
        const int64_t room = measureDuration - position;
        if (random.OneIn(6)) {
            const Ratio ratio = random.Pick(ratios);
            const int64_t unit = random.Pick(units);
            const int64_t span = ratio.inTimeOf * unit;  // real time the tuplet takes
            // A tuplet that would not fit the room left, or whose span exceeds a 16-bit duration,
            // falls through to a plain entry.
            if (span <= room && span <= 32767) {
                EXTGFTUPLET tuplet;
                std::memset(&tuplet, 0, sizeof tuplet);
                // The tuplet points at its first member by index within the layer.
                tuplet.entryIndex = static_cast<int16_t>(entries->size());
                uint8_t* def = reinterpret_cast<uint8_t*>(&tuplet.def);
                for (size_t i = 0; i < sizeof tuplet.def; ++i)
                    def[i] = static_cast<uint8_t>(random.Next());
                tuplets->push_back(tuplet);
                // Written time w of the tuplet is at real time w * inTimeOf / count.
                int64_t written = 0;
                const int64_t total = ratio.count * unit;
                while (written < total) {
                    int64_t length = unit;
                    if (written + 2 * unit <= total && random.OneIn(4)) length = 2 * unit;
                    if (random.OneIn(4)) length = unit / 2;
                    // Real start rounded to nearest. E.g. 3 in the time of 2 at unit 512: the
                    // member at written 512 starts (2048+3)/6 = 341 units after the tuplet.
                    const int64_t at = position + (written * ratio.inTimeOf * 2 + ratio.count) /
                                                      (2 * ratio.count);
                    // Two in three members are notes, and none is a hidden rest.
                    EXENTRY member = MakeEntry(random, !random.OneIn(3), at, length, false);
                    if (written == 0) member.flags |= kEntryTupletFlag;
                    entries->push_back(member);
                    members->push_back(true);
                    written += length;
                }
                // The layer moves on by the tuplet's real span, not by its written total.
                position += span;
                continue;
            }
        }
        // Kinds 0-5 give notes, 6-8 rests, and 9 a hidden rest.
        const int kind = static_cast<int>(random.Between(0, 9));
        const bool note = kind < 6;
        const int64_t duration = RandomDuration(random, room);
        entries->push_back(MakeEntry(random, note, position, duration, kind == 9));
        members->push_back(false);
        position += duration;
    }
}

// ---- the model's view of a cell and the expected records

struct Region {
    EREGION record;
    // Only the region's first and last measures limit positions; any measure between them takes
    // every position. Slots are not checked here.
    bool InRegion(int measure, int32_t position) const {
        if (measure == record.start.measure && position < record.start.position) return false;
        if (measure == record.end.measure && position > record.end.position) return false;
        return true;
    }
};

// Turns the cell's records into model entries and runs ApplyNoteEndsModel. Each surviving entry is
// mapped back through source to a copy of its original record, with only duration and position
// changed, so every other byte must come through the command untouched.
std::vector<EXENTRY> ExpectedLayer(const CellState& before, const Session& session,
                                   const Region& region, int measure, int64_t grid) {
    std::vector<ModelEntry> layer;
    for (size_t i = 0; i < before.entries.size(); ++i) {
        const EXENTRY& e = before.entries[i];
        ModelEntry m;
        m.position = e.measurePos;
        m.duration = e.duration;
        m.note = (e.flags & kEntryNoteFlag) != 0;
        auto member = session.members.find(NumberOf(e));
        m.tupletMember = member != session.members.end() && member->second;
        m.inRegion = region.InRegion(measure, e.measurePos);
        m.source = static_cast<int>(i);
        layer.push_back(m);
    }
    std::vector<EXENTRY> expected;
    for (const ModelEntry& m : ApplyNoteEndsModel(layer, grid)) {
        EXENTRY e = before.entries[static_cast<size_t>(m.source)];
        e.duration = static_cast<int16_t>(m.duration);
        e.measurePos = static_cast<int32_t>(m.position);
        expected.push_back(e);
    }
    return expected;
}

// Compares whole records byte for byte and in order, padding and reserved bytes included; the
// empty case skips memcmp on possibly null data.
bool SameRecords(const std::vector<EXENTRY>& a, const std::vector<EXENTRY>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), sizeof(EXENTRY) * a.size()) == 0);
}

// The tuplet records of a cell keyed by the entry they belong to, so that they compare
// across deletions that renumber the entry indexes.
std::map<std::pair<uint32_t, int>, std::vector<uint8_t>> TupletsByEntry(const CellState& cell) {
    std::map<std::pair<uint32_t, int>, std::vector<uint8_t>> result;
    for (const EXTGFTUPLET& t : cell.tuplets) {
        // Records whose entry index falls outside the cell are left out.
        if (t.entryIndex < 0 || static_cast<size_t>(t.entryIndex) >= cell.entries.size()) continue;
        const uint8_t* def = reinterpret_cast<const uint8_t*>(&t.def);
        const int number = t.number;
        result[{NumberOf(cell.entries[static_cast<size_t>(t.entryIndex)]), number}] =
            std::vector<uint8_t>(def, def + sizeof t.def);
    }
    return result;
}

// The per-cell invariants, checked apart from the model: total duration kept, notes keep
// their starts and pitches and only grow to the grid, rests only shrink or vanish keeping
// their ends, tuplet members untouched. Empty when they hold, else what broke.
std::string CheckInvariants(const CellState& before, const CellState& after,
                            const Session& session, int64_t grid) {
    int64_t totalBefore = 0, totalAfter = 0;
    std::map<uint32_t, const EXENTRY*> now;
    for (const EXENTRY& e : after.entries) {
        totalAfter += e.duration;
        // Pointers into after.entries, which outlives the map.
        now[NumberOf(e)] = &e;
    }
    for (const EXENTRY& e : before.entries) {
        totalBefore += e.duration;
        const bool note = (e.flags & kEntryNoteFlag) != 0;
        auto member = session.members.find(NumberOf(e));
        const bool inTuplet = member != session.members.end() && member->second;
        auto found = now.find(NumberOf(e));
        const std::string which = "entry #" + std::to_string(NumberOf(e)) + " ";
        // A rest outside a tuplet may vanish: the command can use one up completely.
        if (found == now.end()) {
            if (note) return which + "(a note) vanished";
            if (inTuplet) return which + "(a tuplet member) vanished";
            continue;
        }
        const EXENTRY& a = *found->second;
        if (inTuplet && std::memcmp(&a, &e, sizeof e) != 0) return which + "in a tuplet changed";
        const int64_t endBefore = int64_t{e.measurePos} + e.duration;
        const int64_t endAfter = int64_t{a.measurePos} + a.duration;
        if (note) {
            if (a.measurePos != e.measurePos) return which + "(a note) moved";
            if (std::memcmp(a.notes, e.notes, sizeof e.notes) != 0 || a.noteCount != e.noteCount)
                return which + "changed its pitches";
            if (a.duration < e.duration) return which + "(a note) got shorter";
            // A grown note must end on a grid line less than one grid past its old end; e.g. with
            // grid 512 and old end 700, only 1024 passes.
            if (a.duration != e.duration && (endAfter % grid != 0 || endAfter - endBefore >= grid))
                return which + "(a note) grew past the next grid line";
        } else {
            if (a.duration > e.duration) return which + "(a rest) got longer";
            // A rest keeps its end, so shrinking it moves its start later by the same amount.
            if (endAfter != endBefore) return which + "(a rest) changed its end";
        }
    }
    if (totalBefore != totalAfter) return "the total duration changed";
    // The cheap comparison comes first; only on a difference is it worked out whether a record
    // changed or was dropped while its entry stayed.
    if (TupletsByEntry(before) != TupletsByEntry(after)) {
        // Tuplet records go only with their entries, and members never go.
        auto previous = TupletsByEntry(before);
        for (const auto& item : TupletsByEntry(after))
            if (previous.count(item.first) == 0 || previous[item.first] != item.second)
                return "a tuplet record changed";
        for (const auto& item : previous)
            if (now.count(item.first.first) != 0 && TupletsByEntry(after).count(item.first) == 0)
                return "a tuplet record left its entry";
    }
    return "";
}

// ---- faults

enum Fault {
    kNoFault,
    kFrameLoadFails,
    kFrameSaveFails,
    kRecordCallsRefused,
    kHostCallRefused,
    kAllocationFails,
    kHostFunctionMissing,
    kFaultKinds
};

// Names in enum order, used in failure reports and in the closing summary.
const char* const kFaultNames[kFaultKinds] = {
    "none",          "frame load fails", "frame save fails",       "record calls refused",
    "host call refused", "allocation fails", "host function missing",
};

// Host functions the command reaches; refusing or hiding one must never hurt the document.
const std::vector<std::string> kCommandFunctions = {
    "FX_LoadTGF",    "FX_SaveTGF",    "FX_DeleteEXENTRY", "FX_GetShowLayer",
    "FX_GetMaxLayers", "FX_SlotToInst", "FX_InstToSlot",    "FX_GetCurrentEnigmaDocument"};
// All refused together under the record-calls fault.
const std::vector<std::string> kRecordFunctions = {"FX_LoadEData",   "FX_SaveEData",
                                                   "FX_CreateEData", "FX_DeleteEData",
                                                   "FX_PreviousEData", "FX_NextEData"};

// nth picks which frame load, frame save or allocation fails (0 for none); function names the host
// function to refuse or hide.
struct PlannedFault {
    Fault kind = kNoFault;
    long nth = 0;
    std::string function;
    std::string Describe() const {
        std::string text = kFaultNames[kind];
        if (nth != 0) text += " (#" + std::to_string(nth) + ")";
        if (!function.empty()) text += " (" + function + ")";
        return text;
    }
};

// ---- the run

class Validator {
public:
    Validator(const Options& options, std::ostream& out) : options_(options), out_(out) {}

    int Run();

private:
    bool RunSession(Random& random, long* invocations, bool missingFunctions);
    void Generate(Random& random, Session& session);
    Region PickRegion(Random& random, const Session& session);
    PlannedFault PickFault(Random& random, bool missingFunctions);
    std::map<CellKey, CellState> Snapshot() const;
    bool Invoke(Random& random, Session& session, const PlannedFault& fault);
    bool CheckEntryPointCall(Random& random);
    bool Fail(const std::string& what);

    Options options_;
    std::ostream& out_;
    Module module_;
    // The process-wide reference host, shared with the child sessions forked in Run.
    refhost::ReferenceHost& host_ = refhost::Host();
    long sessionNumber_ = 0;
    long invocationNumber_ = 0;
    long faultCounts_[kFaultKinds] = {};
    long cellsChecked_ = 0;
    long allocationsFailed_ = 0;  // armed allocation failures that happened
    long cellsChanged_ = 0;
    // Printed after a failure: the current invocation's command, fault and region, then the
    // failing cell once one is found.
    std::string context_;
};

// Resets the host's document and fills it at random. session records the staff order and which
// stored entries are tuplet members.
void Validator::Generate(Random& random, Session& session) {
    refhost::Document& doc = host_.Reset();
    // 1 to 8 staves with scattered numbers, in shuffled score order.
    const int staffCount = static_cast<int>(random.Between(1, 8));
    std::vector<int> numbers;
    // Draws until staffCount distinct numbers from 1..24 are found; the drawing order becomes the
    // score order.
    while (static_cast<int>(numbers.size()) < staffCount) {
        const int number = static_cast<int>(random.Between(1, 24));
        if (std::find(numbers.begin(), numbers.end(), number) == numbers.end())
            numbers.push_back(number);
    }
    for (int number : numbers) doc.AddStaff(number);
    session.staves = numbers;
    const int measures = static_cast<int>(random.Skewed(1, 40));
    doc.SetMeasureCount(measures);
    for (int m = 1; m <= measures; ++m) {
        if (random.OneIn(2)) continue;  // 4/4
        // A changed measure lasts 200..9000 units one time in three, otherwise a multiple of 512
        // up to 6144.
        doc.SetMeasureDuration(m, random.OneIn(3) ? random.Between(200, 9000)
                                                  : 512 * random.Between(1, 12));
    }
    // One time in four, one staff gets its own length in one measure, a multiple of 1024 up to
    // 6144.
    if (random.OneIn(4)) {
        doc.SetStaffMeasureDuration(random.Pick(numbers), static_cast<int>(random.Between(1, measures)),
                                    1024 * random.Between(1, 6));
    }
    const int layers = static_cast<int>(random.Between(1, 4));
    doc.SetMaxLayers(layers);
    for (int layer = 0; layer < layers; ++layer) doc.SetLayerShown(layer, !random.OneIn(4));

    for (int staff : numbers) {
        for (int m = 1; m <= measures; ++m) {
            for (int layer = 0; layer < layers; ++layer) {
                // Layer 0 is left empty one time in eight, higher layers half the time.
                if (random.OneIn(layer == 0 ? 8 : 2)) continue;
                std::vector<EXENTRY> entries;
                std::vector<EXTGFTUPLET> tuplets;
                std::vector<bool> members;
                // Filled to this staff's own length for the measure, which may differ from the
                // other staves'.
                FillLayer(random, doc.MeasureDuration(staff, m), &entries, &tuplets, &members);
                if (entries.empty()) continue;
                // The host stamps every loaded entry with the clef in effect there.
                for (EXENTRY& entry : entries) {
                    const int clef = doc.ClefAt(staff, m, entry.measurePos);
                    entry.clefIndex = static_cast<int16_t>(clef < 0 ? 0 : clef);
                }
                // Entry numbers exist only once the host stores the cell, so membership is taken
                // from the stored records and matched to members by index.
                doc.SetCellEntries({staff, m, layer}, entries, tuplets);
                const std::vector<EXENTRY> stored = doc.CellEntries({staff, m, layer});
                for (size_t i = 0; i < stored.size() && i < members.size(); ++i)
                    session.members[NumberOf(stored[i])] = members[i];
            }
        }
    }
}

Region Validator::PickRegion(Random& random, const Session& session) {
    refhost::Document& doc = host_.Current();
    Region region;
    std::memset(&region.record, 0, sizeof region.record);
    const int staves = static_cast<int>(session.staves.size());
    const int measures = doc.MeasureCount();
    // Choices 0-2 take the whole document; 4 keeps a single slot, and 5-9 take a random slot
    // range.
    const int choice = static_cast<int>(random.Between(0, 9));
    if (choice <= 2) {
        region.record = doc.WholeDocument();
        return region;
    }
    if (choice == 3) return region;  // empty: no measure
    EREGION& r = region.record;
    r.start.slot = static_cast<int16_t>(random.Between(1, staves));
    r.end.slot = static_cast<int16_t>(choice == 4 ? r.start.slot : random.Between(r.start.slot, staves));
    r.start.measure = static_cast<int16_t>(random.Between(1, measures));
    r.end.measure = static_cast<int16_t>(random.Between(r.start.measure, measures));
    // Each end first takes the measure's edge; each is then replaced half the time with a position
    // up to 4096.
    r.end.position = kRegionToMeasureEnd;
    if (random.OneIn(2)) r.start.position = static_cast<int32_t>(random.Between(0, 4096));
    if (random.OneIn(2)) r.end.position = static_cast<int32_t>(random.Between(0, 4096));
    if (random.OneIn(15)) std::swap(r.start.slot, r.end.slot);  // backwards: nothing to walk
    // Now and then the end slot lies past the last staff.
    if (random.OneIn(20)) r.end.slot = static_cast<int16_t>(staves + random.Between(1, 3));
    return region;
}

PlannedFault Validator::PickFault(Random& random, bool missingFunctions) {
    PlannedFault fault;
    if (missingFunctions) {
        fault.kind = kHostFunctionMissing;
        fault.function = random.Pick(kCommandFunctions);
        return fault;
    }
    // Out of 20: 9 no fault, 2 frame load, 2 frame save, 1 refused record calls, 2 one refused
    // host call, 4 an allocation failure.
    const int choice = static_cast<int>(random.Between(0, 19));
    if (choice < 9) return fault;
    if (choice < 11) {
        fault.kind = kFrameLoadFails;
        fault.nth = random.Skewed(1, 120);
    } else if (choice < 13) {
        fault.kind = kFrameSaveFails;
        fault.nth = random.Skewed(1, 120);
    } else if (choice < 14) {
        fault.kind = kRecordCallsRefused;
    } else if (choice < 16) {
        fault.kind = kHostCallRefused;
        fault.function = random.Pick(kCommandFunctions);
    } else {
        fault.kind = kAllocationFails;
        fault.nth = random.Skewed(1, 2000);
    }
    return fault;
}

// Copies every cell that has an entry list, over all staves, measures and layers; a cell without
// one is absent from the map.
std::map<CellKey, CellState> Validator::Snapshot() const {
    refhost::Document& doc = host_.Current();
    std::map<CellKey, CellState> cells;
    for (int staff : doc.StaffOrder(0)) {
        for (int m = 1; m <= doc.MeasureCount(); ++m) {
            for (int layer = 0; layer < doc.MaxLayers(); ++layer) {
                const refhost::CellAddress address{staff, m, layer};
                if (doc.Entries(address) == nullptr) continue;
                CellState& cell = cells[{staff, m, layer}];
                cell.entries = doc.CellEntries(address);
                cell.tuplets = doc.CellTuplets(address);
            }
        }
    }
    return cells;
}

// Always answers false, so a check can end with return Fail(...).
bool Validator::Fail(const std::string& what) {
    out_ << "validate: FAILED: " << what << "\n  seed " << options_.seed << ", session "
         << sessionNumber_ << ", invocation " << invocationNumber_ << "\n"
         << context_;
    return false;
}

// One of the other entry points, called as a host may call it, with its answer checked.
bool Validator::CheckEntryPointCall(Random& random) {
    switch (random.Between(0, 4)) {
        case 0: {
            const uint32_t version =
                random.OneIn(2) ? kHostVersionWord : static_cast<uint32_t>(random.Next());
            // The version query must answer exactly the value it was given.
            if (module_.version(version) != version) return Fail("the version query changed the version");
            return true;
        }
        case 1: {
            uint32_t flags = static_cast<uint32_t>(random.Next());
            const uint32_t expected = flags | 1u;
            // init must answer 1 and set bit 0 of the flags while leaving every other bit as it
            // was.
            if (module_.init(0, &flags) != 1 || flags != expected)
                return Fail("initialisation did not set bit 0 alone and answer 1");
            return true;
        }
        case 2: {
            // Only the low 16 bits, taken as signed, pick a command. A value of 1 (as in 0x10001)
            // expects the quarters record, 0 or below (0, -5, 0x1FFFF) the eighths record, and 2
            // and up nothing at all.
            static const std::vector<int32_t> indexes = {-32768, -5, -1,      0,      1,     2, 3,
                                                         100,    0x10000, 0x10001, 0x1FFFF, 32767};
            const int32_t index = random.OneIn(3) ? static_cast<int32_t>(random.Next())
                                                  : random.Pick(indexes);
            // Eight guard bytes follow the record; all are filled with 0xA5 to catch a write
            // beyond it.
            uint8_t record[kMenuRecordSize + 8];
            std::memset(record, 0xA5, sizeof record);
            const int32_t answer = module_.enumerate(0, index, record);
            const int16_t low = static_cast<int16_t>(index & 0xFFFF);
            const std::string where = "enumeration of index " + std::to_string(index);
            for (int i = kMenuRecordSize; i < kMenuRecordSize + 8; ++i)
                if (record[i] != 0xA5) return Fail(where + " wrote past the 196-byte record");
            if (low >= 2) {
                for (int i = 0; i < kMenuRecordSize; ++i)
                    if (record[i] != 0xA5) return Fail(where + " wrote into the record");
                if (answer != 0) return Fail(where + " did not answer 0");
                return true;
            }
            const char* name = low == 1 ? "Ostrek Note Ends - Quarters" : "Ostrek Note Ends - 8ths";
            // The record must open with the command's name and end in the bytes 1, 0, 0, 0.
            if (answer != 1 || std::strncmp(reinterpret_cast<char*>(record), name, 64) != 0 ||
                record[192] != 1 || record[193] != 0 || record[194] != 0 || record[195] != 0)
                return Fail(where + " did not fill the record of its command");
            return true;
        }
        case 3:
            if (module_.menuStatus(static_cast<uint32_t>(random.Next())) != 1)
                return Fail("menu status did not answer 1");
            return true;
        default:
            // Terminate is called for coverage only; it answers nothing to check.
            module_.terminate(0);
            return true;
    }
}

bool Validator::Invoke(Random& random, Session& session, const PlannedFault& fault) {
    ++invocationNumber_;
    if (fault.kind != kHostFunctionMissing) ++faultCounts_[fault.kind];
    const Region region = PickRegion(random, session);
    // 0 and 1 appear twice, so the two real commands come up most often; anything whose low half
    // is not 1 runs with the 512 grid.
    static const std::vector<int32_t> indexes = {0, 1, 1, 0, -1, 2, 7, 0x10001, 0x20000, -32767};
    const int32_t index = random.Pick(indexes);
    const bool quarters = static_cast<int16_t>(index & 0xFFFF) == 1;
    const int64_t grid = quarters ? 1024 : 512;
    refhost::Document& doc = host_.Current();
    // Taken before any fault is set, so it holds the document exactly as the command will find it.
    const std::map<CellKey, CellState> before = Snapshot();

    std::ostringstream context;
    context << "  command index " << index << (quarters ? " (quarters)" : " (8ths)")
            << ", fault: " << fault.Describe() << "\n  region: slots " << region.record.start.slot
            << ".." << region.record.end.slot << ", measures " << region.record.start.measure
            << ".." << region.record.end.measure << ", positions " << region.record.start.position
            << ".." << region.record.end.position << "\n";
    context_ = context.str();

    // Each fault is set just for this one call.
    switch (fault.kind) {
        case kFrameLoadFails: host_.FailFrameLoad(static_cast<int>(fault.nth)); break;
        case kFrameSaveFails: host_.FailFrameSave(static_cast<int>(fault.nth)); break;
        case kRecordCallsRefused:
            for (const std::string& name : kRecordFunctions) host_.Refuse(name.c_str());
            break;
        case kHostCallRefused: host_.Refuse(fault.function.c_str()); break;
        default: break;
    }
    const long badCallsBefore = host_.BadFrameCalls();
    EREGION selection = region.record;
    // A copy to show that the command left the selection record it was handed unchanged.
    const EREGION selectionCopy = selection;
    // Armed just before the call, so only allocations during the command count.
    if (fault.kind == kAllocationFails) allocfaults::Arm(fault.nth);
    const int32_t answer = module_.invoke(0, index, &selection, 0);
    if (fault.kind == kAllocationFails && allocfaults::Failed()) ++allocationsFailed_;
    // Every fault is lifted before the checks, so the after-snapshot and the next invocation run
    // on a host without faults.
    allocfaults::Disarm();
    host_.FailFrameLoad(0);
    host_.FailFrameSave(0);
    for (const std::string& name : kRecordFunctions) host_.Refuse(name.c_str(), false);
    if (!fault.function.empty() && fault.kind == kHostCallRefused)
        host_.Refuse(fault.function.c_str(), false);

    // The command must answer 1 whatever the fault.
    if (answer != 1) return Fail("the invocation answered " + std::to_string(answer));
    if (std::memcmp(&selection, &selectionCopy, sizeof selection) != 0)
        return Fail("the invocation wrote into the host's selection record");
    if (host_.FramesOutstanding() != 0)
        return Fail(std::to_string(host_.FramesOutstanding()) + " frames left loaded");
    if (host_.BadFrameCalls() != badCallsBefore)
        return Fail("frame calls with frames the host did not hand out (or freed twice)");
    if (!doc.DuplicateEntryNumbers().empty()) return Fail("an entry number is used twice");

    // Which cells the walk visits: measures of the region across the staves of its slots.
    const bool faulted = fault.kind != kNoFault && fault.kind != kRecordCallsRefused;
    const std::map<CellKey, CellState> after = Snapshot();
    std::vector<CellKey> keys;
    // Cells present either before or after the call, so that a created or emptied cell is checked
    // too.
    for (const auto& item : before) keys.push_back(item.first);
    for (const auto& item : after)
        if (before.count(item.first) == 0) keys.push_back(item.first);
    for (const CellKey& key : keys) {
        const CellState none;
        const CellState& was = before.count(key) ? before.at(key) : none;
        const CellState& now = after.count(key) ? after.at(key) : none;
        const int slot = doc.StaffToSlot(key.staff, 0);
        // A cell is visited when its measure and slot lie within the region and its layer is both
        // shown and below the per-cell limit.
        const bool visited = key.measure >= region.record.start.measure &&
                             key.measure <= region.record.end.measure &&
                             slot >= region.record.start.slot && slot <= region.record.end.slot &&
                             doc.IsLayerShown(key.layer) && key.layer < kMaxLayersPerCell;
        const std::vector<EXENTRY> expected =
            visited ? ExpectedLayer(was, session, region, key.measure, grid) : was.entries;
        const bool asModel = SameRecords(now.entries, expected);
        const bool asBefore = SameRecords(now.entries, was.entries);
        std::string problem;
        if (!visited && !asBefore) {
            problem = "a cell outside the region or in a hidden layer changed";
        } else if (!asModel && !(faulted && asBefore)) {
            problem = faulted ? "the cell is neither as before nor as the model says"
                              : "the cell is not as the model says";
        } else {
            // The invariants are checked even when the cell matches the model.
            problem = CheckInvariants(was, now, session, grid);
        }
        ++cellsChecked_;
        if (!asBefore) ++cellsChanged_;
        if (problem.empty()) continue;
        std::ostringstream cell;
        cell << "  cell: staff " << key.staff << " (slot " << slot << "), measure " << key.measure
             << " lasting " << doc.MeasureDuration(key.staff, key.measure) << ", layer "
             << key.layer << (doc.IsLayerShown(key.layer) ? " (shown)" : " (hidden)") << "\n"
             << "  before:   " << refhost::RenderCellNotation(was.entries.data(), static_cast<int>(was.entries.size()), true) << "\n"
             << "  expected: " << refhost::RenderCellNotation(expected.data(), static_cast<int>(expected.size()), true) << "\n"
             << "  actual:   " << refhost::RenderCellNotation(now.entries.data(), static_cast<int>(now.entries.size()), true) << "\n";
        context_ += cell.str();
        return Fail(problem);
    }
    return true;
}

// One document, then 1 to 4 invocations, each after 0 to 5 other entry-point calls; the session
// stops early once the overall count is reached. With missingFunctions, one hidden function serves
// every invocation.
bool Validator::RunSession(Random& random, long* invocations, bool missingFunctions) {
    ++sessionNumber_;
    Session session;
    Generate(random, session);
    const PlannedFault missing = PickFault(random, missingFunctions);
    if (missingFunctions) host_.HideFunction(missing.function.c_str());
    const int invokes = static_cast<int>(random.Between(1, 4));
    for (int i = 0; i < invokes && *invocations < options_.count; ++i) {
        const int calls = static_cast<int>(random.Skewed(0, 5));
        for (int c = 0; c < calls; ++c)
            if (!CheckEntryPointCall(random)) return false;
        const PlannedFault fault = missingFunctions ? missing : PickFault(random, false);
        ++*invocations;
        if (!Invoke(random, session, fault)) return false;
    }
    return true;
}

int Validator::Run() {
    const auto started = std::chrono::steady_clock::now();
    host_.Install();
    Random random(options_.seed);
    long invocations = 0;
    // A host function missing matters only before the module first looks it up, and the
    // module keeps its lookups for the life of the process: those sessions run first, each in
    // a child process that loads the module afresh.
    const long missingSessions = std::min<long>(12, options_.count / 80);
    for (long s = 0; s < missingSessions && invocations < options_.count; ++s) {
        Random child(random.Next());
        // A child runs at most two invocations.
        const long room = std::min<long>(2, options_.count - invocations);
        const pid_t pid = fork();
        if (pid == 0) {
            std::string error;
            if (!module_.Load(options_.module, &error)) _exit(2);
            // Only allocations whose caller lies in the module count, found through the address of
            // one of its entry points.
            allocfaults::CountCallersIn(reinterpret_cast<void*>(module_.invoke));
            sessionNumber_ = s;
            // count starts room below the total, so the session stops after room invocations. The
            // exit status reports 10 plus those that passed, e.g. 12 when room is 2 and both pass.
            long count = options_.count - room;
            const bool passed = RunSession(child, &count, true);
            out_.flush();
            // The exit status tells the parent how many invocations passed.
            _exit(passed ? 10 + static_cast<int>(count - (options_.count - room)) : 1);
        }
        int status = 0;
        // A status below 10, a signal, or a failed fork or wait all end the run as a failure.
        if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
            WEXITSTATUS(status) < 10) {
            out_ << "validate: FAILED: a document with a missing host function (seed "
                 << options_.seed << ", its session " << s + 1 << ") did not pass\n";
            return 1;
        }
        invocations += WEXITSTATUS(status) - 10;
        faultCounts_[kHostFunctionMissing] += WEXITSTATUS(status) - 10;
    }
    std::string error;
    if (!module_.Load(options_.module, &error)) {
        out_ << "validate: " << error << "\n";
        return 2;
    }
    // The parent's own load of the module needs the same caller filter.
    allocfaults::CountCallersIn(reinterpret_cast<void*>(module_.invoke));
    while (invocations < options_.count) {
        if (!RunSession(random, &invocations, false)) return 1;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Documents count the parent's sessions plus the child sessions.
    out_ << "validate: seed " << options_.seed << ": " << invocations << " invocations in "
         << sessionNumber_ + missingSessions << " documents passed in " << seconds
         << " s; " << cellsChecked_ << " cells checked, " << cellsChanged_
         << " changed; faults:";
    for (int kind = 0; kind < kFaultKinds; ++kind)
        out_ << (kind ? ", " : " ") << kFaultNames[kind] << " " << faultCounts_[kind];
    out_ << " (" << allocationsFailed_ << " allocations failed)\n";
    return 0;
}

}  // namespace

// Builds a Validator for the options and answers its exit code: 0 passed, 1 a failure, 2 a module
// that cannot be loaded.
int RunValidation(const Options& options, std::ostream& out) {
    Validator validator(options, out);
    return validator.Run();
}

}  // namespace validate
