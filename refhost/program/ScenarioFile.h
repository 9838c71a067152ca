// The host scenarios of the note-end module: one text file that the reference host program
// reads on every system (the Linux build and FINALE.EXE under Windows), so that both run the
// same documents and commands and their transcripts can be compared line for line.
// Plain values; the file is read whole and nothing refers back to it.
//
// Lines (blank lines and text after '#' are ignored; numbers are decimal):
//   menu <index> | <name> | <description> | <menu path>
//       enumerating <index> fills the 196-byte menu record from these texts
//   menu <index> | none
//       enumerating <index> answers 0 and leaves the record untouched
//   scenario <name>             starts a scenario; `end` closes it
//     staves <staff> ...        staff numbers in score order (slot 1 first)
//     measures <count>          measures of 4/4 (4096 duration units)
//     duration <measure> <units>
//     layers <count>            layers per staff and measure (default 4)
//     hidden <layer> ...        0-based layers the host does not show
//     cell <staff> <measure> <layer> <entries>      in the notation of refhost/CellText.h
//     tuplet <staff> <measure> <layer> <entry index> <v1> <v2> <v3> <v4>
//         a tuplet record on that entry of the cell (the four 16-bit values at offset 10 of
//         the tuplet definition)
//     region <slot> <measure> <position> <slot> <measure> <position|end>
//         the selection, start and end (inclusive) in the global staff order
//     region none               the host passes no selection record (a null pointer)
//     invoke <command index>
//     expect <staff> <measure> <layer> <entries>    the cell after the command; cells not
//         named must come out as they went in
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hostapi/EnigmaLayouts.h"

namespace hostprogram {

struct MenuExpectation {
    int index = 0;
    bool filled = false;  // false: the module answers 0 for this index
    std::string name;
    std::string description;
    std::string menuPath;
};

struct CellSpec {
    int staff = 0;
    int measure = 0;
    int layer = 0;
    std::vector<EXENTRY> entries;
};

struct TupletSpec {
    int staff = 0;
    int measure = 0;
    int layer = 0;
    int entryIndex = 0;
    int16_t values[4] = {0, 0, 0, 0};
};

struct Scenario {
    std::string name;
    int line = 0;  // of the `scenario` line
    std::vector<int> staves;
    int measures = 0;
    std::vector<std::pair<int, int32_t>> durations;
    int layers = 4;
    std::vector<int> hidden;
    std::vector<CellSpec> cells;
    std::vector<TupletSpec> tuplets;
    bool hasRegion = false;  // false: the host passes a null selection
    EREGION region{};
    int command = 0;
    std::vector<CellSpec> expected;
};

struct ScenarioFile {
    std::vector<MenuExpectation> menus;
    std::vector<Scenario> scenarios;
};

// Reads a scenario file. False with "<path>:<line>: <reason>" in *error for a file that cannot
// be read or a line that does not follow the format; *out is then unchanged.
bool ReadScenarioFile(const std::string& path, ScenarioFile* out, std::string* error);

}  // namespace hostprogram
