// Reads a partwise MusicXML text into an ImportedScore: every voice of every measure whose
// timing and pitches can be represented exactly becomes one layer of entries; whatever
// cannot (microtones, chords whose notes differ in length, overlapping notes...) is left out,
// recorded with the reason, and stays untouched in the output.
#pragma once

#include <cstddef>
#include <string>

#include "scorefile/ImportedScore.h"

namespace scorefile {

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

// The same without a copy of the text: the parser works in the text itself and leaves it
// garbled, so it must be given back its bytes (read again) before the score's spans are used.
ImportResult ImportMusicXmlInPlace(std::string& text, ImportedScore& score, std::string& error);

// The host's note record values of a written pitch under a key (fifths -7..7, minor or not):
// the diatonic displacement from the key's tonic (0: the tonic in the octave of middle C) and
// the raise-lower relative to the key signature. step is 'A'..'G', alter in half steps.
void PitchToNote(char step, int alter, int octave, int fifths, bool minor, int16_t& displacement,
                 int16_t& raiseLower);

// An element's text without the blanks (space, tab, CR, LF) around it: as [begin, end) within
// `text`, or as a string.
void TrimmedRange(const char* text, const char*& begin, const char*& end);
std::string Trimmed(const char* text);

// Whether an element's name is `expected`: compared in place, since the import reads
// elements by the hundred thousand.
template <size_t N>
inline bool Named(const char* name, const char (&expected)[N]) {
    // Stops at the first difference, so a shorter name is never read past its end.
    for (size_t i = 0; i < N; ++i)
        if (name[i] != expected[i]) return false;
    return true;
}

// The first child element of that name (the null node when there is none), as
// pugi::xml_node::child finds it, compared in place.
template <size_t N>
inline pugi::xml_node ChildNamed(pugi::xml_node element, const char (&name)[N]) {
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling())
        if (Named(child.name(), name)) return child;
    return pugi::xml_node();
}

}  // namespace scorefile
