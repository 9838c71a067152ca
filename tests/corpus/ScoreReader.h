// A small MusicXML reader written for the corpus checks, independent of the tool's import:
// it walks a partwise score and lists, per part, measure and voice, the events in time
// (notes and chords with their pitches and ties, rests, voiced <forward>s) as exact fractions
// of a quarter note. It knows nothing of layers, entries or the reference host.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/Fraction.h"

namespace corpus {

using testsupport::F;
using testsupport::Fraction;
using testsupport::ToString;

struct Event {
    Fraction start;     // quarters from the start of the measure
    Fraction duration;  // quarters; 0 for grace notes
    bool rest = false;
    bool grace = false;
    std::vector<std::string> pitches;     // "C#4"; one per note of a chord
    std::vector<bool> tieStart, tieStop;  // per pitch
    bool cue = false;
    bool tuplet = false;             // a tuplet member (<time-modification>)
    std::vector<std::string> beams;  // value per beam level 1.. ("" none), from the first note
                                     // of a chord that has one
    int tupletStarts = 0, tupletStops = 0;  // <tuplet> brackets over all notes of a chord
    std::string content;  // the element(s) as the parser prints them (grace, cue, tuplet notes)
};

// Key: part id, measure ordinal (from 1), voice label.
struct VoiceKey {
    std::string part;
    int measure = 0;
    std::string voice;
    bool operator<(const VoiceKey& o) const {
        if (part != o.part) return part < o.part;
        if (measure != o.measure) return measure < o.measure;
        return voice < o.voice;
    }
};

struct Score {
    std::map<VoiceKey, std::vector<Event>> voices;
};

// Reads the text (any encoding the XML parser detects); false with a reason.
bool ReadScore(const std::string& bytes, Score& score, std::string& error);

// A note as it sounds: its pitch, its start, and its end after following ties in the measure.
struct SoundingNote {
    std::string pitch;
    Fraction start;
    Fraction end;
};
std::vector<SoundingNote> Sounding(const std::vector<Event>& events);

// What is wrong with the beam groups of a voice in a measure: for each level, a group must
// read begin, continue ..., end, with nothing left open. Empty when they are whole.
std::string BeamProblems(const std::vector<Event>& events);

// Tie starts without a stop on the same pitch later in the voice's measure (a tie across the
// barline counts), plus tie stops without a start before them.
int UnmatchedTies(const std::vector<Event>& events);

}  // namespace corpus
