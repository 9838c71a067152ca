// The score's standing records in the reference host: the records every document has because
// the score has measures, staves and settings, as opposed to the records a module creates.
//
// - Measure records ('S','O','M','S', 26 bytes): one per document measure, item number = the
//   measure number. They come and go with the document's measures (SetMeasureCount); a save
//   for a measure that does not exist is refused, and they are never created or deleted
//   through the record calls. A measure never written reads as zeros with the time signature
//   derived from the measure's duration. Offsets: 2 key value, 4 beats (16-bit signed),
//   6 beat duration (duration units), 8 aux flags, 10 me flags, 16 new flags.
// - Staff records ('S','O','I','S', 114 bytes): one per staff, item number = the staff
//   number, made with the staff (AddStaff) and zeros until written. Offsets: 16 the staff's
//   first clef (clef index), 20 the transposition word, 30 the full name's text block number.
// - The current staff spec ('S','O','S','C', 114 bytes), computed on every load for any
//   existing staff (word 1), measure (word 2) and 32-bit position (bytes 4-7): the staff
//   record with offset 16 holding the clef in effect at that position. Saves, creates and
//   deletes are refused: it is the host's own computation.
// - Measure number regions ('S','O','M','N'): ordinary records, kept in the 196-byte layout and
//   served in the 88-byte layout to callers passing a version below 0x0F000000.
// - General preferences ('p','f','g','p' item 1, 66 bytes; 40: octave offset value) and the
//   clef table ('g','b','c','f' by clef index from 0, 18 bytes; 0: clef offset, the staff
//   position of middle C in steps from the top line): ordinary records seeded in every new
//   record store with the defaults below. The tuplet preferences ('p','f','T','P' item 1,
//   30 bytes in the layout of a tuplet definition) are seeded zero.
// - Entries carry their clef index (offset 144): every frame load writes the clef in effect at
//   each entry's measure position, so clef changes (Document::AddClefChange) are seen at once.
//
// The Document setters that build these records are declared in Document.h ("Score
// records") and defined in ScoreRecords.cpp. Host thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "hostapi/EnigmaLayouts.h"
#include "refhost/Document.h"
#include "refhost/RecordStore.h"

namespace refhost {

constexpr uint32_t kMeasureRecordTag = 0x534F4D53;        // 'S','O','M','S'
constexpr uint32_t kStaffRecordTag = 0x534F4953;          // 'S','O','I','S'
constexpr uint32_t kStaffSpecTag = 0x534F5343;            // 'S','O','S','C'
constexpr uint32_t kMeasureNumberRegionTag = 0x534F4D4E;  // 'S','O','M','N'
constexpr uint32_t kGeneralPrefsTag = 0x70666770;         // 'p','f','g','p'
constexpr uint32_t kClefDefTag = 0x67626366;              // 'g','b','c','f'
constexpr uint32_t kTupletPrefsTag = 0x70665450;          // 'p','f','T','P'
constexpr uint32_t kRawTextTag = 0x7478626C;              // 't','x','b','l'
constexpr uint32_t kTextBlockTag = 0x534F5458;            // 'S','O','T','X'

constexpr int kMeasureRecordSize = 26;
constexpr int kStaffRecordSize = 114;
constexpr int kMeasureNumberRegionSize = 196;    // the host's current layout
constexpr int kOldMeasureNumberRegionSize = 88;  // versions below 0x0F000000
constexpr uint32_t kMeasureNumberRegionNewLayout = 0x0F000000;
constexpr int kGeneralPrefsSize = 66;
constexpr int kClefDefSize = 18;
constexpr int kTupletPrefsSize = 30;  // a tuplet definition
constexpr int kTextBlockSize = 26;

// Offsets in the measure record.
constexpr int kMeasureKeyOffset = 2;
constexpr int kMeasureBeatsOffset = 4;
constexpr int kMeasureBeatDurationOffset = 6;
// Offsets in the staff record and the staff spec.
constexpr int kStaffClefOffset = 16;
constexpr int kStaffTranspositionOffset = 20;
constexpr int kStaffFullNameOffset = 30;
// Offset of the octave offset value in the general preferences.
constexpr int kGeneralPrefsOctaveOffset = 40;
// Offsets in the 196-byte measure number region record.
constexpr int kRegionStartOffset = 132;
constexpr int kRegionEndOffset = 134;  // last measure + 1
constexpr int kRegionStartCharOffset = 136;
constexpr int kRegionBaseOffset = 138;
constexpr int kRegionStartNumberOffset = 140;  // first number shown - 1
constexpr int kRegionPrefixOffset = 142;
constexpr int kRegionSuffixOffset = 166;
constexpr int kRegionAffixSize = 24;  // NUL included
constexpr int kRegionOptionsOffset = 190;
constexpr uint8_t kRegionDoubleUp = 0x20;
constexpr uint8_t kRegionCountFromOne = 0x80;

// The clefs of a new document's clef table, by clef index, with the MusicXML clef each one
// stands for (sign 'G', 'F', 'C' or 'P' for percussion; line counted from the bottom; octave
// change as <clef-octave-change>).
struct DefaultClef {
    const char* name;
    int16_t offset;  // staff position of middle C, in steps from the top staff line
    char sign;
    int line;
    int octaveChange;
};
const std::vector<DefaultClef>& DefaultClefs();
// The clef index of the default clef with that sign, line and octave change; -1 for none.
int FindDefaultClef(char sign, int line, int octaveChange);

// What Document::AddMeasureNumberRegion writes.
struct MeasureNumberRegionSpec {
    int startMeasure = 1;
    int endMeasure = 1;    // inclusive
    int startNumber = 1;   // the number shown for the first measure
    char startChar = '0';  // the character of digit 0
    int base = 10;         // number of digit characters
    std::string prefix;    // at most 23 characters are kept
    std::string suffix;    // at most 23 characters are kept
    bool countFromOne = true;
    bool doubleUp = false;
};

// A clef change on a staff: from this measure and position on, the clef index holds.
struct ClefChange {
    int measure;
    int32_t position;
    int clef;
};

// The per-document state behind the standing records (document extension "score"): the
// measure and staff records that were written, and the clef changes of each staff.
class ScoreRecords : public DocumentExtension {
public:
    static constexpr const char* kExtensionKey = "score";

    // The document's state, made on first use; Find answers null when there is none yet.
    static ScoreRecords& Of(Document& document);
    static const ScoreRecords* Find(const Document& document);

    std::unique_ptr<DocumentExtension> Clone() const override;
    void OnMeasureCountChanged(int count) override;
    void OnStaffAdded(int staff) override;
    // Written records equal to a blank one are not kept, so two documents with the same
    // records compare equal however they came by them.
    std::string DifferenceFrom(const DocumentExtension* other) const override;

    std::map<int, std::vector<uint8_t>> measures;        // written measure records, by measure
    std::map<int, std::vector<uint8_t>> staves;          // written staff records, by staff
    std::map<int, std::vector<ClefChange>> clefChanges;  // by staff, in time order
};

// ---- The record store's side: kinds the document keeps or computes -----------------------
bool IsStandingTag(uint32_t tag);
// The record in the host's current layout; false when there is no such record.
bool StandingGet(const Document& document, uint32_t tag, const RecordKey& key,
                 std::vector<uint8_t>* bytes);
// Writes a record (current layout); false when it does not exist or cannot be written.
bool StandingPut(Document& document, uint32_t tag, const RecordKey& key,
                 const std::vector<uint8_t>& bytes);
// The next (or previous) record's address; false when there is none.
bool StandingStep(const Document& document, uint32_t tag, bool forward, RecordKey* key);
std::vector<RecordKey> StandingKeys(const Document& document, uint32_t tag);
// Layouts and default records of a new store: the clef table, the general preferences, and
// the layouts of measure number regions and of the staff spec.
void SeedScoreRecords(RecordStore& store);
// Writes into each entry the clef index in effect at its measure position.
void StampClefIndexes(const Document& document, int staff, int measure, EXENTRY* entries,
                      int count);

}  // namespace refhost
