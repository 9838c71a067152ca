// The score's standing records: measure and staff records, the computed staff spec, clef
// changes, the seeded clef table and general preferences, and the Document setters for them.
#include "refhost/ScoreRecords.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <utility>

#include "refhost/ReferenceHost.h"

namespace refhost {

namespace {

// The largest item, measure, beat count or beat duration these records accept: the most a signed
// 16-bit word holds, so every such number written below reads back unchanged as signed.
constexpr int kMaxNumber = 32767;
// The flag bit SetStaffTransposition sets whenever it packs an interval and an alteration into the
// staff's transposition word.
constexpr uint16_t kTwoNumberTransposition = 0x2000;
// New text blocks: the word at 8 and the flag bits at 14.
constexpr uint16_t kTextBlockWord8 = 100;
constexpr uint16_t kTextBlockFlags = 0x1A08;

// Reads the word only when both of its bytes lie inside the record, and answers 0 otherwise. For
// example, offset 9 of a 10-byte record answers 0. memcpy makes an unaligned offset harmless.
uint16_t ReadWord(const std::vector<uint8_t>& bytes, int offset) {
    uint16_t word = 0;
    if (offset >= 0 && offset + 2 <= static_cast<int>(bytes.size()))
        std::memcpy(&word, bytes.data() + offset, sizeof word);
    return word;
}

// Writes nothing when the word does not fit, so writing into an empty record is a no-op. Callers
// check for an empty record first so that a setter never reports success for a write that was
// dropped.
void WriteWord(std::vector<uint8_t>* bytes, int offset, uint16_t word) {
    if (offset >= 0 && offset + 2 <= static_cast<int>(bytes->size()))
        std::memcpy(bytes->data() + offset, &word, sizeof word);
}

// The signed 16-bit range. The start number of a region is checked against it after subtracting 1,
// so start numbers from -32767 to 32768 pass.
bool Fits16(int value) {
    return value >= -32768 && value <= 32767;
}

// The document's record store (made when the document has none yet).
RecordStore& StoreOf(Document& document) {
    // The store is made on first use and handed to the document. Moving the unique_ptr keeps the
    // object's address, so the reference answered stays valid while the document keeps the
    // extension.
    auto* store = static_cast<RecordStore*>(document.Extension(RecordStore::kExtensionKey));
    if (store == nullptr) {
        std::unique_ptr<RecordStore> made(new RecordStore());
        store = made.get();
        document.SetExtension(RecordStore::kExtensionKey, std::move(made));
    }
    return *store;
}

// Sets only word1; the item is truncated to 16 bits.
RecordKey ItemKey(int item) {
    RecordKey key;
    key.word1 = static_cast<uint16_t>(item);
    return key;
}

// The next free item number of an ordinary tag (from 1); 0 when none is left.
int NextItem(const RecordStore& store, uint32_t tag) {
    // Answers one past the largest item in use and does not fill gaps: keys 1, 2 and 5 give 6, and
    // a store that already holds 32767 gives 0.
    int next = 1;
    for (const RecordKey& key : store.Keys(tag)) next = std::max(next, key.word1 + 1);
    return next <= kMaxNumber ? next : 0;
}

// The time signature a measure of that duration shows when none was set: quarter beats, or
// eighths or sixteenths when the duration is not a whole number of quarters.
void DefaultTimeSignature(int32_t duration, int16_t* beats, int16_t* beatDuration) {
    // Tries quarters first, then eighths, then sixteenths, taking the first beat that divides the
    // duration with at most 32767 beats. A duration of four quarters gives 4 beats of
    // kQuarterDuration. A zero duration gives 0 beats of a quarter. Only when no beat divides does
    // it fall back to one beat as long as the measure, clamped to 32767.
    for (int32_t beat : {kQuarterDuration, kEighthDuration, kEighthDuration / 2}) {
        if (duration % beat == 0 && duration / beat <= kMaxNumber) {
            *beats = static_cast<int16_t>(duration / beat);
            *beatDuration = static_cast<int16_t>(beat);
            return;
        }
    }
    *beats = 1;
    *beatDuration = static_cast<int16_t>(std::min<int32_t>(duration, kMaxNumber));
}

// The position of a staff spec address: bytes 4-7.
int32_t SpecPosition(const RecordKey& key) {
    // inci supplies the low half and word4 the high half: inci 0x0010 with word4 0x0001 gives
    // 0x00010010, that is 65552.
    return static_cast<int32_t>(static_cast<uint32_t>(key.inci) |
                                (static_cast<uint32_t>(key.word4) << 16));
}

// Only word1 may be nonzero. Measure and staff records are addressed by such keys alone, and
// StandingPut refuses any other key.
bool IsPlainItemKey(const RecordKey& key) {
    return key.word2 == 0 && key.inci == 0 && key.word4 == 0;
}

// Clears the whole field and then copies at most kRegionAffixSize - 1 bytes, so longer text is cut
// and a terminating zero always remains. The caller must make sure the field lies inside the
// record, because nothing is bounds-checked here.
void WriteAffix(std::vector<uint8_t>* bytes, int offset, const std::string& text) {
    const size_t count = std::min(text.size(), static_cast<size_t>(kRegionAffixSize - 1));
    std::memset(bytes->data() + offset, 0, kRegionAffixSize);
    std::memcpy(bytes->data() + offset, text.data(), count);
}

// The 88-byte layout of versions below 0x0F000000 as parts of the 196-byte one: its fields
// (start and end at 6, start character, base and start number at 12, prefix at 22, suffix at
// 46, options at 82) come from the current offsets; its other bytes from bytes of the
// current layout that the newer fields do not use.
std::vector<Layout> MeasureNumberRegionLayouts() {
    // The old layout's pieces follow one another in this order: 6, then 4, 2, 6, 4, 2 × affix, 12,
    // 1 and 5 bytes. That order puts the start and end at 6, the start character at 12, the prefix
    // at 22, the suffix at 46 and the options at 82, for 88 bytes in all. Single pieces carry the
    // start and end, the start character with base and start number, and prefix with suffix, so
    // each of those groups must stay adjacent in the current layout. From
    // kMeasureNumberRegionNewLayout on, the record is read whole.
    return {{0,
             {{0, 6},
              {kRegionStartOffset, 4},
              {6, 2},
              {kRegionStartCharOffset, 6},
              {8, 4},
              {kRegionPrefixOffset, 2 * kRegionAffixSize},
              {12, 12},
              {kRegionOptionsOffset, 1},
              {24, 5}}},
            {kMeasureNumberRegionNewLayout, {{0, kMeasureNumberRegionSize}}}};
}

// Three layouts by version. The lowest keeps bytes 0-59 and 66-71, 66 bytes in all. From
// 0x08000000 the first 102 bytes are kept, and from 0x09000000 the whole staff record.
std::vector<Layout> StaffSpecLayouts() {
    return {
        {0, {{0, 60}, {66, 6}}}, {0x08000000, {{0, 102}}}, {0x09000000, {{0, kStaffRecordSize}}}};
}

// Keeps a written measure or staff record, or forgets it when it is the blank record.
void KeepMeasure(Document& document, int measure, const std::vector<uint8_t>& bytes) {
    // The stored record is erased first so that MeasureRecord answers the computed blank record,
    // with its default time signature, to compare against. Bytes equal to that blank are simply
    // not stored again.
    ScoreRecords& score = ScoreRecords::Of(document);
    score.measures.erase(measure);
    if (bytes != document.MeasureRecord(measure)) score.measures[measure] = bytes;
}

// A staff's blank record is all zeros, matching what StaffRecord answers for an unwritten staff.
void KeepStaff(Document& document, int staff, const std::vector<uint8_t>& bytes) {
    ScoreRecords& score = ScoreRecords::Of(document);
    score.staves.erase(staff);
    if (bytes != std::vector<uint8_t>(kStaffRecordSize, 0)) score.staves[staff] = bytes;
}

}  // namespace

// ---- Default clefs ---------------------------------------------------------------------------

const std::vector<DefaultClef>& DefaultClefs() {
    // A clef's index in this table is its clef number. SeedScoreRecords stores each entry as the
    // clef definition of that item, and FindDefaultClef answers the index, so reordering or
    // inserting entries renumbers clefs.
    static const std::vector<DefaultClef> clefs = {
        {"treble", -10, 'G', 2, 0},        {"alto", -4, 'C', 3, 0},
        {"tenor", -2, 'C', 4, 0},          {"bass", 2, 'F', 4, 0},
        {"percussion", -10, 'P', 0, 0},    {"treble 8vb", -3, 'G', 2, -1},
        {"bass 8vb", 9, 'F', 4, -1},       {"baritone F", 0, 'F', 3, 0},
        {"mezzo-soprano", -6, 'C', 2, 0},  {"soprano", -8, 'C', 1, 0},
        {"treble 8va", -17, 'G', 2, 1},    {"bass 8va", -5, 'F', 4, 1},
        {"French violin", -12, 'G', 1, 0}, {"sub-bass", 4, 'F', 5, 0},
        {"baritone C", 0, 'C', 5, 0},
    };
    return clefs;
}

// Answers the first entry with the same sign and octave change, and also the same line unless the
// sign is 'P', where the line is ignored. ('F', 4, 0) gives 3, ('F', 4, -1) gives 6, and no match
// gives -1.
int FindDefaultClef(char sign, int line, int octaveChange) {
    const std::vector<DefaultClef>& clefs = DefaultClefs();
    for (size_t i = 0; i < clefs.size(); ++i) {
        const DefaultClef& clef = clefs[i];
        if (clef.sign != sign || clef.octaveChange != octaveChange) continue;
        if (sign == 'P' || clef.line == line) return static_cast<int>(i);
    }
    return -1;
}

// ---- ScoreRecords ----------------------------------------------------------------------------

ScoreRecords& ScoreRecords::Of(Document& document) {
    // Made on first use and owned by the document from then on.
    auto* score = static_cast<ScoreRecords*>(document.Extension(kExtensionKey));
    if (score == nullptr) {
        std::unique_ptr<ScoreRecords> made(new ScoreRecords());
        score = made.get();
        document.SetExtension(kExtensionKey, std::move(made));
    }
    return *score;
}

// Unlike Of, this never creates the records, so a document that never had any answers null.
const ScoreRecords* ScoreRecords::Find(const Document& document) {
    return static_cast<const ScoreRecords*>(document.Extension(kExtensionKey));
}

// A memberwise copy of the measure records, staff records and clef changes.
std::unique_ptr<DocumentExtension> ScoreRecords::Clone() const {
    return std::unique_ptr<DocumentExtension>(new ScoreRecords(*this));
}

// upper_bound(count) starts at the first measure above count. With count 3, the records of
// measures 4 and 5 go while measure 3 stays. Clef changes placed in the dropped measures are
// removed from every staff.
void ScoreRecords::OnMeasureCountChanged(int count) {
    measures.erase(measures.upper_bound(count), measures.end());
    for (auto& staff : clefChanges) {
        std::vector<ClefChange>& changes = staff.second;
        changes.erase(std::remove_if(changes.begin(), changes.end(),
                                     [count](const ClefChange& c) { return c.measure > count; }),
                      changes.end());
    }
}

void ScoreRecords::OnStaffAdded(int staff) {
    // A new staff starts from a blank record, whatever a staff of that number once had.
    staves.erase(staff);
    clefChanges.erase(staff);
}

// Answers an empty string when the records are equal, otherwise a short reason. A null other is
// compared with blank records, so a document without score records equals one whose maps are all
// empty. Clef changes are compared as (measure, position, clef) triples, and a staff with an empty
// list counts the same as a staff without one.
std::string ScoreRecords::DifferenceFrom(const DocumentExtension* other) const {
    const auto* score = dynamic_cast<const ScoreRecords*>(other);
    if (other != nullptr && score == nullptr) return "not score records";
    const ScoreRecords blank;
    const ScoreRecords& theirs = score != nullptr ? *score : blank;
    if (measures != theirs.measures) return "measure records differ";
    if (staves != theirs.staves) return "staff records differ";
    auto changes = [](const std::map<int, std::vector<ClefChange>>& all) {
        std::map<int, std::vector<std::vector<int>>> flat;
        for (const auto& staff : all)
            for (const ClefChange& c : staff.second)
                flat[staff.first].push_back({c.measure, static_cast<int>(c.position), c.clef});
        return flat;
    };
    if (changes(clefChanges) != changes(theirs.clefChanges)) return "clef changes differ";
    return "";
}

// ---- Document setters -------------------------------------------------------------------------

std::vector<uint8_t> Document::MeasureRecord(int measure) const {
    // Answers an empty record outside measures 1 to MeasureCount(). A stored record wins;
    // otherwise the answer is a zeroed record carrying only the default time signature derived
    // from the measure's duration.
    if (measure < 1 || measure > MeasureCount()) return {};
    if (const ScoreRecords* score = ScoreRecords::Find(*this)) {
        auto it = score->measures.find(measure);
        if (it != score->measures.end()) return it->second;
    }
    std::vector<uint8_t> bytes(kMeasureRecordSize, 0);
    int16_t beats = 0;
    int16_t beatDuration = 0;
    DefaultTimeSignature(measureDurations_[static_cast<size_t>(measure - 1)], &beats,
                         &beatDuration);
    WriteWord(&bytes, kMeasureBeatsOffset, static_cast<uint16_t>(beats));
    WriteWord(&bytes, kMeasureBeatDurationOffset, static_cast<uint16_t>(beatDuration));
    return bytes;
}

// Every other byte comes from the current record, stored or computed. A result equal to the blank
// record is not kept.
bool Document::SetMeasureKey(int measure, uint16_t keyValue) {
    std::vector<uint8_t> bytes = MeasureRecord(measure);
    if (bytes.empty()) return false;
    WriteWord(&bytes, kMeasureKeyOffset, keyValue);
    KeepMeasure(*this, measure, bytes);
    return true;
}

// The duration is set before KeepMeasure, so the blank record it compares against already follows
// the new duration. Setting 4 quarter beats stores nothing, since the computed default for four
// quarters is the same. Two beats of twice kQuarterDuration differ from that default and are kept.
bool Document::SetMeasureTimeSignature(int measure, int beats, int beatDuration) {
    if (beats < 1 || beats > kMaxNumber || beatDuration < 1 || beatDuration > kMaxNumber)
        return false;
    std::vector<uint8_t> bytes = MeasureRecord(measure);
    if (bytes.empty()) return false;
    WriteWord(&bytes, kMeasureBeatsOffset, static_cast<uint16_t>(beats));
    WriteWord(&bytes, kMeasureBeatDurationOffset, static_cast<uint16_t>(beatDuration));
    SetMeasureDuration(measure, static_cast<int32_t>(beats) * beatDuration);
    KeepMeasure(*this, measure, bytes);
    return true;
}

// Answers an empty record for a staff that does not exist, and all zeros for one never written.
std::vector<uint8_t> Document::StaffRecord(int staff) const {
    if (!HasStaff(staff)) return {};
    if (const ScoreRecords* score = ScoreRecords::Find(*this)) {
        auto it = score->staves.find(staff);
        if (it != score->staves.end()) return it->second;
    }
    return std::vector<uint8_t>(kStaffRecordSize, 0);
}

// Stores the word as given, with no check of its encoding.
bool Document::SetStaffTranspositionWord(int staff, uint16_t word) {
    std::vector<uint8_t> bytes = StaffRecord(staff);
    if (bytes.empty()) return false;
    WriteWord(&bytes, kStaffTranspositionOffset, word);
    KeepStaff(*this, staff, bytes);
    return true;
}

// A zero interval with a zero alteration stores 0. Otherwise the interval takes the low byte and
// the alteration bits 8-11, each in two's complement. Interval -2 with alteration 1 gives 0x2000 |
// 0xFE | 0x100 = 0x21FE.
bool Document::SetStaffTransposition(int staff, int interval, int alteration) {
    if (interval < -128 || interval > 127 || alteration < -8 || alteration > 7) return false;
    uint16_t word = 0;
    if (interval != 0 || alteration != 0) {
        word = static_cast<uint16_t>(kTwoNumberTransposition | (interval & 0xFF) |
                                     ((alteration & 0x0F) << 8));
    }
    return SetStaffTranspositionWord(staff, word);
}

// The name is stored as raw text with a terminating zero. When the staff's full-name word points
// at an existing text block whose word 0, read as signed, is a positive raw-text item, only that
// raw text is replaced, and the staff record stays as it was.
bool Document::SetStaffName(int staff, const std::string& text) {
    std::vector<uint8_t> bytes = StaffRecord(staff);
    if (bytes.empty()) return false;
    RecordStore& store = StoreOf(*this);
    std::vector<uint8_t> characters(text.begin(), text.end());
    characters.push_back(0);

    // A staff that names an existing block keeps it and gets its text replaced.
    const uint16_t block = ReadWord(bytes, kStaffFullNameOffset);
    if (block != 0 && store.Has(kTextBlockTag, ItemKey(block))) {
        const int16_t rawText =
            static_cast<int16_t>(ReadWord(store.Get(kTextBlockTag, ItemKey(block)), 0));
        if (rawText > 0) {
            store.Put(kRawTextTag, ItemKey(rawText), characters);
            return true;
        }
    }
    // Otherwise a new raw text and a new text block are numbered. Both numbers are checked before
    // anything is stored, so running out of numbers leaves the store and the staff untouched.
    const int rawText = NextItem(store, kRawTextTag);
    const int newBlock = NextItem(store, kTextBlockTag);
    if (rawText == 0 || newBlock == 0) return false;
    store.Put(kRawTextTag, ItemKey(rawText), characters);
    std::vector<uint8_t> blockBytes(kTextBlockSize, 0);
    WriteWord(&blockBytes, 0, static_cast<uint16_t>(rawText));
    WriteWord(&blockBytes, 8, kTextBlockWord8);
    WriteWord(&blockBytes, 14, kTextBlockFlags);
    store.Put(kTextBlockTag, ItemKey(newBlock), blockBytes);
    WriteWord(&bytes, kStaffFullNameOffset, static_cast<uint16_t>(newBlock));
    KeepStaff(*this, staff, bytes);
    return true;
}

// Sets only the staff's starting clef. Clef changes at later places still take precedence in
// ClefAt.
bool Document::SetStaffClef(int staff, int clef) {
    if (clef < 0 || clef > kMaxNumber) return false;
    std::vector<uint8_t> bytes = StaffRecord(staff);
    if (bytes.empty()) return false;
    WriteWord(&bytes, kStaffClefOffset, static_cast<uint16_t>(clef));
    KeepStaff(*this, staff, bytes);
    return true;
}

namespace {

// Clef changes of a staff are kept in time order; these find a place among them by halving.
bool Earlier(const ClefChange& change, int measure, int32_t position) {
    // Strictly before, ordering by measure and then by position within the measure.
    return change.measure < measure || (change.measure == measure && change.position < position);
}

bool Later(const ClefChange& change, int measure, int32_t position) {
    return change.measure > measure || (change.measure == measure && change.position > position);
}

// The clef in effect at a place of a staff that exists, inside the document's measures: the
// last change at or before the place, else the clef the staff record starts with (a staff
// without a written record starts with clef 0). `score` may be null (no score records).
int ClefIn(const ScoreRecords* score, int staff, int measure, int32_t position) {
    // upper_bound with Later finds the first change strictly after the place, so the change just
    // before it is the last one at or before the place. With changes (2, 0) to clef 3 and (2, 512)
    // to clef 1, place (2, 512) gives 1, place (2, 100) gives 3, and place (1, 0) finds none and
    // falls back to the staff record's clef word, read as signed.
    if (score == nullptr) return 0;
    auto found = score->clefChanges.find(staff);
    if (found != score->clefChanges.end()) {
        const std::vector<ClefChange>& changes = found->second;
        auto after =
            std::upper_bound(changes.begin(), changes.end(), std::make_pair(measure, position),
                             [](const std::pair<int, int32_t>& at, const ClefChange& c) {
                                 return Later(c, at.first, at.second);
                             });
        if (after != changes.begin()) return std::prev(after)->clef;
    }
    auto record = score->staves.find(staff);
    if (record == score->staves.end()) return 0;
    return static_cast<int16_t>(ReadWord(record->second, kStaffClefOffset));
}

}  // namespace

// Position must not be negative. A change at a place that already has one replaces its clef
// instead of adding a second. The lower_bound keeps the list sorted for the halving searches in
// ClefIn and StampClefIndexes.
bool Document::AddClefChange(int staff, int measure, int32_t position, int clef) {
    if (!HasStaff(staff) || measure < 1 || measure > MeasureCount() || position < 0 || clef < 0 ||
        clef > kMaxNumber)
        return false;
    std::vector<ClefChange>& changes = ScoreRecords::Of(*this).clefChanges[staff];
    // An import adds them in time order: then the new one goes at the end.
    auto it =
        changes.empty() || Earlier(changes.back(), measure, position)
            ? changes.end()
            : std::lower_bound(changes.begin(), changes.end(), std::make_pair(measure, position),
                               [](const ClefChange& c, const std::pair<int, int32_t>& at) {
                                   return Earlier(c, at.first, at.second);
                               });
    if (it != changes.end() && it->measure == measure && it->position == position)
        it->clef = clef;
    else
        changes.insert(it, ClefChange{measure, position, clef});
    return true;
}

// Answers -1 for a missing staff or a measure out of range. The position itself is not checked.
int Document::ClefAt(int staff, int measure, int32_t position) const {
    if (!HasStaff(staff) || measure < 1 || measure > MeasureCount()) return -1;
    return ClefIn(ScoreRecords::Find(*this), staff, measure, position);
}

// Answers the new region's item number, or 0 when an argument is out of range or no item number is
// free, in which case nothing is stored.
int Document::AddMeasureNumberRegion(const MeasureNumberRegionSpec& region) {
    if (region.startMeasure < 1 || region.startMeasure > kMaxNumber ||
        region.endMeasure < region.startMeasure || region.endMeasure > kMaxNumber ||
        region.base < 1 || region.base > kMaxNumber || !Fits16(region.startNumber - 1))
        return 0;
    RecordStore& store = StoreOf(*this);
    const int item = NextItem(store, kMeasureNumberRegionTag);
    if (item == 0) return 0;
    std::vector<uint8_t> bytes(kMeasureNumberRegionSize, 0);
    WriteWord(&bytes, kRegionStartOffset, static_cast<uint16_t>(region.startMeasure));
    // The end is stored plus 1: 32768 (the signed word -32768) for the last possible measure,
    // the one stored value a region reads back as 32767.
    WriteWord(&bytes, kRegionEndOffset, static_cast<uint16_t>(region.endMeasure + 1));
    WriteWord(&bytes, kRegionStartCharOffset,
              static_cast<uint16_t>(static_cast<uint8_t>(region.startChar)));
    WriteWord(&bytes, kRegionBaseOffset, static_cast<uint16_t>(region.base));
    // Stored minus 1, so a region counting from 1 stores 0.
    WriteWord(&bytes, kRegionStartNumberOffset, static_cast<uint16_t>(region.startNumber - 1));
    WriteAffix(&bytes, kRegionPrefixOffset, region.prefix);
    WriteAffix(&bytes, kRegionSuffixOffset, region.suffix);
    // The options byte holds only these two flags; all other bits are cleared.
    bytes[kRegionOptionsOffset] = static_cast<uint8_t>(
        (region.doubleUp ? kRegionDoubleUp : 0) | (region.countFromOne ? kRegionCountFromOne : 0));
    store.Put(kMeasureNumberRegionTag, ItemKey(item), bytes);
    return item;
}

// The existing preferences are read and then padded or trimmed to kGeneralPrefsSize, so their
// other bytes survive. Only the octave-offset word of item 1 changes.
void Document::SetOctaveOffsetValue(int16_t value) {
    RecordStore& store = StoreOf(*this);
    std::vector<uint8_t> bytes = store.Get(kGeneralPrefsTag, ItemKey(1));
    bytes.resize(kGeneralPrefsSize, 0);
    WriteWord(&bytes, kGeneralPrefsOctaveOffset, static_cast<uint16_t>(value));
    store.Put(kGeneralPrefsTag, ItemKey(1), bytes);
}

// ---- Record store side ----------------------------------------------------------------------

bool IsStandingTag(uint32_t tag) {
    // The records of these tags are answered from the Document rather than stored in the record
    // store.
    return tag == kMeasureRecordTag || tag == kStaffRecordTag || tag == kStaffSpecTag;
}

// bytes may be null when only existence is asked. For the staff spec, word1 is the staff, word2
// the measure and bytes 4-7 the position. The answer is the staff record with its clef word
// replaced by the clef in effect there. A missing staff or a measure outside the document answers
// false.
bool StandingGet(const Document& document, uint32_t tag, const RecordKey& key,
                 std::vector<uint8_t>* bytes) {
    std::vector<uint8_t> record;
    if (tag == kMeasureRecordTag || tag == kStaffRecordTag) {
        if (!IsPlainItemKey(key)) return false;
        record = tag == kMeasureRecordTag ? document.MeasureRecord(key.word1)
                                          : document.StaffRecord(key.word1);
    } else if (tag == kStaffSpecTag) {
        const int clef = document.ClefAt(key.word1, key.word2, SpecPosition(key));
        if (clef < 0) return false;
        record = document.StaffRecord(key.word1);
        WriteWord(&record, kStaffClefOffset, static_cast<uint16_t>(clef));
    }
    if (record.empty()) return false;
    if (bytes != nullptr) *bytes = std::move(record);
    return true;
}

// The record is padded or trimmed to its fixed size before being kept, and a record equal to the
// blank one is forgotten rather than stored.
bool StandingPut(Document& document, uint32_t tag, const RecordKey& key,
                 const std::vector<uint8_t>& bytes) {
    if (!IsPlainItemKey(key)) return false;
    const int item = key.word1;
    if (tag == kMeasureRecordTag) {
        if (item < 1 || item > document.MeasureCount()) return false;
        std::vector<uint8_t> record = bytes;
        record.resize(kMeasureRecordSize, 0);
        KeepMeasure(document, item, record);
        return true;
    }
    if (tag == kStaffRecordTag) {
        if (!document.HasStaff(item)) return false;
        std::vector<uint8_t> record = bytes;
        record.resize(kStaffRecordSize, 0);
        KeepStaff(document, item, record);
        return true;
    }
    return false;  // the staff spec is computed, never stored
}

// Moves the key to the next or previous existing item. For measures, stepping forward goes to
// word1 + 1 but never below 1. A plain key steps back to word1 - 1. A key with other words set
// steps back to word1 itself, and a key beyond the last measure steps back to the last measure.
// Staves are stepped through in ascending number order.
bool StandingStep(const Document& document, uint32_t tag, bool forward, RecordKey* key) {
    if (tag == kStaffSpecTag) return false;
    std::vector<int> items;
    if (tag == kStaffRecordTag) {
        items = document.StaffOrder(0);
        std::sort(items.begin(), items.end());
    }
    const RecordKey from = *key;
    auto itemKey = [](int item) { return ItemKey(item); };
    if (tag == kMeasureRecordTag) {
        const int count = document.MeasureCount();
        int item;
        if (forward) {
            item = std::max(1, from.word1 + 1);
        } else {
            item = IsPlainItemKey(from) ? from.word1 - 1 : from.word1;
            item = std::min(item, count);
        }
        if (item < 1 || item > count) return false;
        *key = itemKey(item);
        return true;
    }
    if (forward) {
        for (int item : items) {
            if (from < itemKey(item)) {
                *key = itemKey(item);
                return true;
            }
        }
    } else {
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            if (itemKey(*it) < from) {
                *key = itemKey(*it);
                return true;
            }
        }
    }
    return false;
}

// Measures 1 to MeasureCount() and the existing staves, ascending. The computed staff spec has no
// keys.
std::vector<RecordKey> StandingKeys(const Document& document, uint32_t tag) {
    std::vector<RecordKey> keys;
    if (tag == kMeasureRecordTag) {
        for (int m = 1; m <= document.MeasureCount(); ++m) keys.push_back(ItemKey(m));
    } else if (tag == kStaffRecordTag) {
        std::vector<int> staves = document.StaffOrder(0);
        std::sort(staves.begin(), staves.end());
        for (int staff : staves) keys.push_back(ItemKey(staff));
    }
    return keys;
}

// Installs the layouts and then one clef definition per default clef, numbered from item 0, with
// word 0 set to the clef's offset. General and tuplet preferences start as zeroed item-1 records.
void SeedScoreRecords(RecordStore& store) {
    store.SetLayouts(kMeasureNumberRegionTag, MeasureNumberRegionLayouts());
    store.SetLayouts(kStaffSpecTag, StaffSpecLayouts());
    const std::vector<DefaultClef>& clefs = DefaultClefs();
    for (size_t i = 0; i < clefs.size(); ++i) {
        std::vector<uint8_t> bytes(kClefDefSize, 0);
        WriteWord(&bytes, 0, static_cast<uint16_t>(clefs[i].offset));
        store.Put(kClefDefTag, ItemKey(static_cast<int>(i)), bytes);
    }
    store.Put(kGeneralPrefsTag, ItemKey(1), std::vector<uint8_t>(kGeneralPrefsSize, 0));
    store.Put(kTupletPrefsTag, ItemKey(1), std::vector<uint8_t>(kTupletPrefsSize, 0));
}

// Each entry gets the clef in effect at its position. Entries outside the document get 0. The
// entries need not be in order, because each scan starts again from the measure's first change.
void StampClefIndexes(const Document& document, int staff, int measure, EXENTRY* entries,
                      int count) {
    if (entries == nullptr || count <= 0) return;
    // The clef in effect before the measure, and the staff's changes inside it, found once: an
    // entry stands under the last of those changes at or before its position.
    // (The score records are found once for both.)
    const bool inDocument =
        document.HasStaff(staff) && measure >= 1 && measure <= document.MeasureCount();
    const ScoreRecords* score = inDocument ? ScoreRecords::Find(document) : nullptr;
    // No position lies below INT32_MIN, so this asks for the clef in effect before any change
    // inside the measure.
    const int before = inDocument ? ClefIn(score, staff, measure, INT32_MIN) : -1;
    const ClefChange* first = nullptr;
    const ClefChange* last = nullptr;
    if (score && before >= 0) {
        auto found = score->clefChanges.find(staff);
        if (found != score->clefChanges.end()) {
            const std::vector<ClefChange>& changes = found->second;
            // Compares by measure only, so the range spans every change inside this measure
            // whatever its position.
            auto inMeasure = std::equal_range(
                changes.begin(), changes.end(), ClefChange{measure, 0, 0},
                [](const ClefChange& a, const ClefChange& b) { return a.measure < b.measure; });
            first = changes.data() + (inMeasure.first - changes.begin());
            last = changes.data() + (inMeasure.second - changes.begin());
        }
    }
    for (int i = 0; i < count; ++i) {
        int clef = before;
        const int32_t position = entries[i].measurePos;
        for (const ClefChange* change = first; change != last && change->position <= position;
             ++change)
            clef = change->clef;
        // The -1 of a place outside the document is stored as clef 0.
        entries[i].clefIndex = static_cast<int16_t>(clef < 0 ? 0 : clef);
    }
}

}  // namespace refhost
