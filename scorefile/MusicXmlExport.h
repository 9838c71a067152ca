// Writes what the module changed back into the original MusicXML text, in place: the notes
// of every lengthened note or chord and every shortened rest get new <duration>, <type> and
// <dot> elements (split into tied notes, or consecutive rests, where one plain or dotted value
// cannot hold the length), removed rests disappear, and every other byte stays as it was.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "refhost/Document.h"
#include "scorefile/ImportedScore.h"

namespace scorefile {

// One entry the module changed, as written: where it stands and its length before and after
// (duration units; `to` is 0 for a rest that was used up).
struct ChangedEntry {
    std::string partId;
    int staff = 0;
    int measure = 0;
    std::string measureNumber;
    std::string voice;
    int32_t position = 0;  // duration units from the start of the measure, before the change
    bool rest = false;
    int32_t from = 0;
    int32_t to = 0;
};

struct ChangeSummary {
    long lengthened = 0;  // notes and chords
    long shortened = 0;   // rests that remain, shorter
    long removed = 0;     // rests used up
    // Layers whose changes could not be written faithfully (left as they were), with why.
    std::vector<SkippedMusic> unwritten;
    std::vector<ChangedEntry> details;  // every written change, in score order of the layers
    bool Changed() const { return lengthened + shortened + removed > 0; }
};

// A replacement of the bytes [begin, end) of a text by `text` (an insertion when they meet).
struct TextEdit {
    size_t begin;
    size_t end;
    std::string text;
};

// A text with edits spliced in, kept as the original and the edits: a large score is written
// piece by piece rather than copied whole first. The original must outlive the object.
class ChangedText {
public:
    ChangedText() = default;
    // Sorts the edits (insertions at a point before a removal that starts there) and drops any
    // that would overlap an earlier one.
    ChangedText(const std::string& original, std::vector<TextEdit> edits);

    // Stretches of the original and the edits' texts, in order; they point into both.
    std::vector<std::string_view> Pieces() const;
    std::string Join() const;

private:
    const std::string* original_ = nullptr;
    std::vector<TextEdit> edits_;
};

// Compares the document with the imported entries and splices the changes into `text`
// (the text the score was imported from), giving `result`. Layers are matched by staff,
// measure and layer; entries by entry number.
void ExportChanges(const ImportedScore& score, const refhost::Document& document,
                   const std::string& text, ChangedText& result, ChangeSummary& summary);

// The same, with the result joined into one text.
void ExportChanges(const ImportedScore& score, const refhost::Document& document,
                   const std::string& text, std::string& result, ChangeSummary& summary);

// One plain or dotted note value per element: the lengths, longest first, whose sum is
// `units` (duration units). Empty when units cannot be written (not a multiple of 4).
std::vector<int32_t> SplitIntoNoteValues(int32_t units);

// The <type> name and number of dots of a plain or dotted value; false for another length.
bool NoteValueName(int32_t units, std::string& type, int& dots);

}  // namespace scorefile
