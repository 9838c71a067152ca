// Reads a partwise MusicXML text into an ImportedScore: every voice of every measure whose
// timing and pitches can be represented exactly becomes one layer of entries; whatever
// cannot (microtones, chords whose notes differ in length, overlapping notes...) is left out,
// recorded with the reason, and stays untouched in the output.
#pragma once

#include <string>

#include "tools/noteends/ImportedScore.h"

namespace noteends {

// The host numbers staves and measures with 16-bit numbers: music beyond these is reported and
// left as it is.
constexpr int kMaxStaves = 32767;
constexpr int kMaxMeasures = 32767;

enum class ImportResult {
    Ok,
    NotXml,       // the text does not parse as XML
    NotMusicXml,  // a document, but not a MusicXML score
    Timewise,     // a timewise score: not supported
    Unmappable,   // the element structure could not be mapped to byte offsets
};

// Parses and imports. On any result but Ok, `error` says why and the score is not usable.
// The score finds its elements in `text`, which must stay alive and unchanged while the
// score's spans are used (by the export).
ImportResult ImportMusicXml(const std::string& text, ImportedScore& score, std::string& error);

// The host's note record values of a written pitch under a key (fifths -7..7, minor or not):
// the diatonic displacement from the key's tonic (0: the tonic in the octave of middle C) and
// the raise-lower relative to the key signature. step is 'A'..'G', alter in half steps.
void PitchToNote(char step, int alter, int octave, int fifths, bool minor, int16_t& displacement,
                 int16_t& raiseLower);

// An element's text without the blanks (space, tab, CR, LF) around it: as [begin, end) within
// `text`, or as a string.
void TrimmedRange(const char* text, const char*& begin, const char*& end);
std::string Trimmed(const char* text);

}  // namespace noteends
