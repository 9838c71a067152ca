// What a score says beyond its rhythm, as the import reads it for the host document: the
// concert key and the time signature of every measure, the measure numbers as number regions,
// each staff's name and transposition, and the clefs the entries stand under. The host keeps
// one key and one time signature per measure for the whole score and one transposition per
// staff; what the score says that the host cannot hold is listed in `problems`, never
// replaced silently by a default. Plain data, owned by the ImportedScore that holds it.
#pragma once

#include <cstdint>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

namespace scorefile {

// A transposition from written to sounding pitch: diatonic steps and half steps, octaves
// included (a part written an octave above its sound is -7, -12).
struct Transposition {
    int diatonic = 0;
    int chromatic = 0;
    bool operator==(const Transposition& o) const {
        return diatonic == o.diatonic && chromatic == o.chromatic;
    }
    bool operator!=(const Transposition& o) const { return !(*this == o); }
};

// A key signature as the host can hold it: up to seven sharps (positive) or flats (negative),
// major or minor. `held` false: a key the host cannot hold (more than seven accidentals,
// a signature of its own, a mode other than major and minor); it is stored as a non-standard
// key, whose notes the framework does not name.
struct ImportedKey {
    bool held = true;
    int fifths = 0;
    bool minor = false;
    bool operator==(const ImportedKey& o) const {
        return held == o.held && (!held || (fifths == o.fifths && minor == o.minor));
    }
    bool operator!=(const ImportedKey& o) const { return !(*this == o); }
};

// The host's 16-bit key value of a key: bits 0-7 the signed accidental count, bits 8-15 the
// mode (0 major, 1 minor); a key it cannot hold gets kUnheldKeyValue, a non-standard value.
constexpr uint16_t kUnheldKeyValue = 0x4000;
uint16_t KeyValue(const ImportedKey& key);

// A time signature as the host holds it: a number of beats of one duration (duration units).
// 0 beats: none known (senza misura, unreadable numbers); the measure keeps its length.
struct ImportedTime {
    int beats = 0;
    int beatDuration = 0;
    bool operator==(const ImportedTime& o) const {
        return beats == o.beats && beatDuration == o.beatDuration;
    }
};

// A clef as the score names it, and the staff position of middle C under it in steps from the
// top line of a five-line staff (treble -10, bass 2, alto -4), the host's clef offset.
struct ImportedClef {
    std::string sign = "G";
    int line = 2;
    int octaveChange = 0;
    int offset = -10;
    bool operator==(const ImportedClef& o) const {
        return sign == o.sign && line == o.line && octaveChange == o.octaveChange;
    }
};

// A run of measures numbered alike: digits counting up by one from `startNumber` at
// `startMeasure`, or (`startChar` set) one measure whose number has no digits, shown as the
// prefix and that character. Texts are the score's bytes (at most 23 each).
struct ImportedNumberRegion {
    int startMeasure = 0;  // measure ordinal, from 1
    int endMeasure = 0;    // inclusive
    int startNumber = 0;
    char startChar = 0;  // 0: decimal digits
    std::string prefix;
    std::string suffix;
};

struct ImportedStaff {
    std::string name;             // the part's name
    int clef = 0;                 // index in ScoreAttributes::clefs at the staff's start
    Transposition transposition;  // at the staff's first measure
    // The host's transposition fields: diatonic steps that a written note lies above its
    // concert pitch, and the key's shift in fifths from concert to written.
    int interval = 0;
    int alteration = 0;
};

// Something of the score the host cannot hold, or holds only in part.
struct ScoreProblem {
    std::string partId;  // empty: the whole score
    int measure = 0;     // 0: not one measure
    int staff = 0;       // 0: not one staff
    std::string what;
};

// A part as the document holds it: its staves and how many measures it has.
struct ImportedPart {
    std::string id;      // as the import names it (a part without an id by its place)
    int firstStaff = 0;  // its first staff, from 1
    int staves = 0;
    int measures = 0;  // its own measure count (the document has the longest part's)
};

struct ScoreAttributes {
    std::vector<ImportedPart> parts;
    // Per measure of the document (index measure-1): the key value and time signature the
    // host keeps for all staves.
    std::vector<ImportedKey> keys;
    std::vector<ImportedTime> times;
    std::vector<ImportedNumberRegion> numberRegions;
    std::vector<ImportedStaff> staves;  // index staff-1
    // Transposition of each staff in each measure: [staff-1][measure-1].
    std::vector<std::vector<Transposition>> transpositions;
    // The clef table: every clef the score uses, in order of first use; index 0 is treble.
    std::vector<ImportedClef> clefs;
    std::vector<ScoreProblem> problems;
};

struct ImportedScore;
}  // namespace scorefile
namespace refhost {
class Document;
}  // namespace refhost
namespace scorefile {

// An imported entry whose notes have no source with the reader (ImportedEntry::firstNote).
constexpr uint32_t kNoNoteSource = 0xFFFFFFFF;

// Reads the score's attributes into score.attributes in the import's own pass over the parts
// and measures, told what the import meets in document order; then, once every measure's key
// is known, rewrites the note records of the imported entries as concert pitches under it,
// with the clef in effect at each entry. Changes neither the entries' timing nor what was
// skipped.
class AttributeReader {
public:
    explicit AttributeReader(ImportedScore& score);
    ~AttributeReader();
    AttributeReader(const AttributeReader&) = delete;
    AttributeReader& operator=(const AttributeReader&) = delete;

    // Once the staves and measures are counted (score.staffCount, score.measureCount).
    void Start(pugi::xml_node root);
    // Each part the import numbers staves for, in order; each of its measures the import reads.
    void StartPart(const std::string& id, int firstStaff, int staves);
    void StartMeasure();
    void Attributes(pugi::xml_node attributes);
    // A <forward> or <backup>: the measure's music has begun.
    void MusicStarts();
    // Every <note>, with its <staff> element (null when it has none).
    void NoteElement(pugi::xml_node staff);
    // A note the import adds to an entry, right after its NoteElement: the elements of its
    // written pitch (<step>, <alter>, <octave>, or <display-step> and <display-octave> of an
    // unpitched note; null when absent). Answers the note's index; a chord's notes follow
    // each other.
    uint32_t AddNote(pugi::xml_node step, pugi::xml_node alter, pugi::xml_node octave,
                     bool unpitched);
    uint32_t NoteCount() const;  // the index the next note gets
    void EndMeasure();
    void EndPart();
    // After the last part: keys and times per measure, numbers, transpositions, the entries.
    void Finish(pugi::xml_node root);

private:
    struct NoteSource;
    struct Part;
    struct State;
    void ReadAttributes(pugi::xml_node attributes);
    int ClefIndex(const ImportedClef& clef);
    void Problem(const std::string& part, int measure, int staff, const std::string& what) {
        out_.problems.push_back(ScoreProblem{part, measure, staff, what});
    }
    void ChooseKeysAndTimes();
    void ReadNumbers(pugi::xml_node root);
    void RewriteEntries();

    ImportedScore& score_;
    ScoreAttributes& out_;
    std::unique_ptr<State> state_;
};

// Writes the attributes into the document's standing records (after its staves, measures and
// entries exist): each measure's key and time signature, number regions, staff names,
// transpositions and clefs (changes where an entry's clef differs from the one before it),
// mapped onto the host's clef table. The measure durations stay as they were. What the host
// refuses or cannot hold is added to the problems.
void BuildScoreRecords(ImportedScore& score, refhost::Document& document);

// Fills a fresh document with the score's staves, measures and entries and the records of its
// keys, time signatures, measure numbers, staff names, transpositions and clefs, and notes in
// the score the entry number the document gave each entry.
void BuildDocument(ImportedScore& score, refhost::Document& document);

// Concert pitch of a written pitch: step 'A'..'G' with alteration and octave, moved by the
// transposition; the result spelled by letter, alteration and octave.
void TransposePitch(char& step, int& alter, int& octave, const Transposition& transposition);

// The fifths a key moves under a transposition (written to concert).
int KeyShift(const Transposition& transposition);

// Number regions for measure numbers given per measure ordinal (numbers[0] is measure 1);
// texts it cannot show (empty, too long) are left to the plain ordinal and listed in `unshown`
// as measure ordinals.
std::vector<ImportedNumberRegion> MakeNumberRegions(const std::vector<std::string>& numbers,
                                                    std::vector<int>& unshown);

}  // namespace scorefile
