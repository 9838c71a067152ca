// What a MusicXML score says, read for the scoreinfo checks by a reader of the tests' own
// (pugixml directly, not the tool's import): per part its name and staves, per measure its
// number, the key at its start at concert pitch, its time signature and the transposition in
// effect, and per note its place (part, measure, staff, voice, onset in quarters), its
// concert pitch name and the staff position its written pitch and clef give.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/Fraction.h"

namespace facts {

// Exact quarters.
using testsupport::Fraction;

// The key at a measure's start on one staff, as the score states it, moved to concert pitch.
struct KeyFact {
    bool comparable = false;  // a major or minor key of at most seven accidentals
    std::string name;         // "B flat major", "f sharp minor" when comparable
    std::string why;          // why not comparable
    bool changesInside = false;
};

struct MeasureFact {
    std::string number;           // the measure's number attribute
    std::vector<KeyFact> keys;    // per staff of the part
    std::vector<bool> placed;     // per staff: its clef places pitches (not percussion, TAB)
    std::string time;             // "6/8"; empty when none can be compared
    std::string timeWhy;          // why not, when empty
    bool transposed = false;      // a transposition other than the part's first is in effect
};

struct PartFact {
    std::string id;
    std::string name;
    int firstStaff = 0;  // score staff of the part's first staff, from 1
    int staves = 1;
    int interval = 0;  // steps a written note lies above its sound, at the first measure
    std::vector<MeasureFact> measures;
};

struct NoteFact {
    std::string part;
    int measure = 0;
    int staff = 0;  // score staff
    std::string voice;
    Fraction onset;
    // Where the host has it, in duration units (1024 to a quarter): the onset rounded down
    // to a whole unit, and in a short first (or implicit) measure that is not the last, moved
    // by what the measure lacks: such a measure's music ends on the next downbeat.
    int64_t hostUnits = 0;
    std::string pitch;  // concert name "C#4" (unpitched: the display step and octave)
    int position = 0;   // staff steps from the top line: written pitch under the clef
    bool placed = true;  // the clef places pitches (not percussion, TAB or none)
    bool grace = false;
};

struct Facts {
    std::vector<PartFact> parts;
    std::vector<NoteFact> notes;
};

// Reads a partwise score's text; false with a reason.
bool ReadFacts(const std::string& xml, Facts& facts, std::string& error);

// The name the framework gives a key: "C major", "b flat minor".
std::string KeyName(int fifths, bool minor);

}  // namespace facts
