// The typed record store and the six record calls the reference host exports for it.
#include "refhost/RecordStore.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/Registry.h"
#include "refhost/ScoreRecords.h"

namespace refhost {

namespace {

// When a create puts this value in a key word, ChooseNewKey fills that word with a free number, so
// numbers handed out stay below it.
constexpr uint16_t kNewNumber = 0xFFFF;              // the number a create leaves to the host
constexpr uint32_t kArticulationTag = 0x6564494D;    // entry detail
constexpr uint32_t kMidiExpressionTag = 0x64744D45;  // 'd','t','M','E': cell detail
// Tuplets travel as the raw bytes of this struct: Put zero-pads shorter input and cuts longer
// input, and TupletGet always yields this many bytes.
constexpr size_t kTupletSize = sizeof(EDTTuplet2005);

// Keeps only the low 32 bits of a pointer so it fits the uint32_t argument list given to
// BeginCall.
uint32_t Slot(const void* pointer) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
}

// 16-bit answers in the low half, as the host functions return them.
uint32_t Answer(int32_t answer) {
    // For example, an answer of -1 comes back as 0xFFFF.
    return static_cast<uint32_t>(answer) & 0xFFFFu;
}

// Each exported call first passes its arguments to BeginCall. When BeginCall refuses, the call
// answers 0 and does not touch the store; otherwise it forwards to the current document's store.
uint32_t FXCALL HostLoadEData(uint32_t tag, void* address, void* bytes, int32_t* size,
                              uint32_t version) {
    if (!Host().BeginCall("FX_LoadEData", {tag, Slot(address), Slot(bytes), Slot(size), version}))
        return 0;
    return Answer(RecordStore::Current().Load(tag, address, bytes, size, version));
}

uint32_t FXCALL HostSaveEData(uint32_t tag, void* address, const void* bytes, int32_t size,
                              uint32_t version) {
    // A negative size becomes a large unsigned value only in the BeginCall arguments; the store
    // still gets the signed size and refuses any size not above zero.
    if (!Host().BeginCall("FX_SaveEData",
                          {tag, Slot(address), Slot(bytes), static_cast<uint32_t>(size), version}))
        return 0;
    return Answer(RecordStore::Current().Save(tag, address, bytes, size, version));
}

uint32_t FXCALL HostCreateEData(uint32_t tag, void* address, const void* bytes, int32_t size,
                                uint32_t version) {
    if (!Host().BeginCall("FX_CreateEData",
                          {tag, Slot(address), Slot(bytes), static_cast<uint32_t>(size), version}))
        return 0;
    return Answer(RecordStore::Current().Create(tag, address, bytes, size, version));
}

uint32_t FXCALL HostDeleteEData(uint32_t tag, void* address, uint32_t version) {
    if (!Host().BeginCall("FX_DeleteEData", {tag, Slot(address), version})) return 0;
    return Answer(RecordStore::Current().Delete(tag, address, version));
}

uint32_t FXCALL HostPreviousEData(uint32_t tag, void* address, void* bytes, int32_t size,
                                  uint32_t version) {
    if (!Host().BeginCall("FX_PreviousEData",
                          {tag, Slot(address), Slot(bytes), static_cast<uint32_t>(size), version}))
        return 0;
    return Answer(RecordStore::Current().Step(false, tag, address, bytes, size, version));
}

uint32_t FXCALL HostNextEData(uint32_t tag, void* address, void* bytes, int32_t size,
                              uint32_t version) {
    if (!Host().BeginCall("FX_NextEData",
                          {tag, Slot(address), Slot(bytes), static_cast<uint32_t>(size), version}))
        return 0;
    return Answer(RecordStore::Current().Step(true, tag, address, bytes, size, version));
}

// Layouts of the kinds whose record changed between host versions: the current one last.
std::vector<Layout> MeasureLayouts() {
    // Each layout is a minVersion and its parts, each part being an offset into the current record
    // and a length. An older measure caller's 24 bytes are current bytes 0-19 then 22-25, skipping
    // 20-21.
    return {{0, {{0, 20}, {22, 4}}}, {0x0A000000, {{0, 26}}}};
}
std::vector<Layout> StaffLayouts() {
    return {{0, {{0, 60}, {66, 6}}}, {0x08000000, {{0, 102}}}, {0x09000000, {{0, 114}}}};
}
std::vector<Layout> TextBlockLayouts() {
    // An offset of -1 marks bytes the old layout has and the current record lacks. An old text
    // block is current bytes 0-15, then 22 zero bytes on load (dropped on save), then current
    // bytes 16-25.
    return {{0, {{0, 16}, {-1, 22}, {16, 10}}}, {0x09000000, {{0, 26}}}};
}
std::vector<Layout> GfholdLayouts() {
    return {{0, {{0, 10}, {-1, 2}}}, {0x09000000, {{0, 10}}}};
}
std::vector<Layout> ShapeExpressionLayouts() {
    return {{0, {{0, 12}}}, {0x09000000, {{0, 34}}}};
}
std::vector<Layout> StaffStyleLayouts() {
    return {{0, {{0, 20}, {24, 2}}}, {0x06000000, {{0, 24}}}, {0x0A000000, {{0, 28}}}};
}

// The exported record calls by their FX_ names.
std::vector<std::pair<const char*, void*>> Functions() {
    return {{"FX_LoadEData", reinterpret_cast<void*>(&HostLoadEData)},
            {"FX_SaveEData", reinterpret_cast<void*>(&HostSaveEData)},
            {"FX_CreateEData", reinterpret_cast<void*>(&HostCreateEData)},
            {"FX_DeleteEData", reinterpret_cast<void*>(&HostDeleteEData)},
            {"FX_PreviousEData", reinterpret_cast<void*>(&HostPreviousEData)},
            {"FX_NextEData", reinterpret_cast<void*>(&HostNextEData)}};
}

}  // namespace

void InstallRecordFunctions(ReferenceHost& host) {
    RecordStore::Install(host);
}

// ---- RecordKey ---------------------------------------------------------------------------

RecordKey RecordKey::FromBytes(const void* address) {
    RecordKey key;
    uint16_t words[4];
    // Copies the four 16-bit words out in host byte order, so the address need not be aligned.
    std::memcpy(words, address, sizeof words);
    key.word1 = words[0];
    key.word2 = words[1];
    key.inci = words[2];
    key.word4 = words[3];
    return key;
}

void RecordKey::ToBytes(void* address) const {
    const uint16_t words[4] = {word1, word2, inci, word4};
    std::memcpy(address, words, sizeof words);
}

RecordKey RecordKey::Entry(uint32_t entryNumber, uint16_t inci) {
    RecordKey key;
    // The entry number is split low half into word1 and high half into word2: entry 0x00012345
    // gives word1 0x2345 and word2 0x0001.
    key.word1 = static_cast<uint16_t>(entryNumber & 0xFFFF);
    key.word2 = static_cast<uint16_t>(entryNumber >> 16);
    key.inci = inci;
    return key;
}

bool RecordKey::operator<(const RecordKey& other) const {
    // Keys compare by word1, then word2, inci and word4, so keys sharing word1 and word2 (one
    // entry's records) are adjacent in a Records map.
    if (word1 != other.word1) return word1 < other.word1;
    if (word2 != other.word2) return word2 < other.word2;
    if (inci != other.inci) return inci < other.inci;
    return word4 < other.word4;
}

bool RecordKey::operator==(const RecordKey& other) const {
    return word1 == other.word1 && word2 == other.word2 && inci == other.inci &&
           word4 == other.word4;
}

int Layout::Size() const {
    int size = 0;
    for (const LayoutPart& part : parts) size += part.length;
    return size;
}

// ---- RecordStore -------------------------------------------------------------------------

RecordStore& RecordStore::Current() {
    // The store is kept on the current document as an extension and made on first use, so each
    // document has its own records and call log.
    Document& document = Host().Current();
    auto* store = static_cast<RecordStore*>(document.Extension(kExtensionKey));
    if (store == nullptr) {
        std::unique_ptr<RecordStore> made(new RecordStore());
        store = made.get();
        document.SetExtension(kExtensionKey, std::move(made));
    }
    return *store;
}

void RecordStore::Install(ReferenceHost& host) {
    // Registers the six record calls as the host's exports under their FX_ names.
    for (const auto& function : Functions()) host.AddExport(function.first, function.second);
}

void RecordStore::Install(HMODULE module) {
#if defined(_WIN32)
    // A Windows module's export table is fixed when it is linked.
    (void)module;
#else
    for (const auto& function : Functions())
        platform::SetExport(module, function.first, function.second);
#endif
}

// Sets version layouts for the kinds whose record size changed, with two tags sharing the staff
// style layouts. It then marks which kinds number by inci and which follow entries, and seeds the
// score records last.
RecordStore::RecordStore() {
    SetLayouts(0x534F4D53, MeasureLayouts());          // 'S','O','M','S'
    SetLayouts(0x534F4953, StaffLayouts());            // 'S','O','I','S'
    SetLayouts(0x534F5458, TextBlockLayouts());        // 'S','O','T','X'
    SetLayouts(0x53444746, GfholdLayouts());           // 'S','D','G','F'
    SetLayouts(0x6F74444F, ShapeExpressionLayouts());  // 'o','t','D','O'
    SetLayouts(0x534F5353, StaffStyleLayouts());       // 'S','O','S','S'
    SetLayouts(0x4F025353, StaffStyleLayouts());       // 'O',2,'S','S'
    SetInciField(kArticulationTag, InciField::kInci);
    SetEntryDetailTag(kArticulationTag, true);
    SetInciField(kTupletTag, InciField::kInci);
    SetInciField(kMidiExpressionTag, InciField::kInci);
    SeedScoreRecords(*this);
}

std::unique_ptr<DocumentExtension> RecordStore::Clone() const {
    // Copies the store through its copy constructor, so a cloned document starts with its own
    // records.
    return std::unique_ptr<DocumentExtension>(new RecordStore(*this));
}

void RecordStore::OnEntriesRemoved(const std::vector<uint32_t>& entryNumbers) {
    for (auto& tagRecords : records_) {
        const Kind* kind = FindKind(tagRecords.first);
        // Only entry-detail kinds are keyed by entry number; other kinds are left untouched.
        if (kind == nullptr || !kind->entryDetail) continue;
        Records& records = tagRecords.second;
        if (records.empty()) continue;
        // An entry's records lie together, keys ordered by its number's two words first: each
        // number's run is found and erased without walking the other entries' records.
        for (uint32_t number : entryNumbers) {
            // Entry(number, 0) is the lowest key of that entry's run, and erase returns the
            // following iterator, so the loop stops at the first key of another entry.
            auto it = records.lower_bound(RecordKey::Entry(number, 0));
            while (it != records.end() && it->first.EntryNumber() == number) it = records.erase(it);
        }
    }
}

void RecordStore::OnEntriesCopied(const std::vector<std::pair<uint32_t, uint32_t>>& map) {
    for (auto& tagRecords : records_) {
        const Kind* kind = FindKind(tagRecords.first);
        if (kind == nullptr || !kind->entryDetail) continue;
        Records& records = tagRecords.second;
        // The map pairs a source entry with its new entry, and one source may appear in several
        // pairs. Copies are gathered apart and merged after the walk, so the map being iterated is
        // not changed, and a copy overwrites any record already at its key.
        Records copies;
        for (const auto& record : records) {
            for (const auto& pair : map) {
                if (record.first.EntryNumber() != pair.first) continue;
                RecordKey key = RecordKey::Entry(pair.second, record.first.inci);
                // inci and word4 carry over; only the entry number words change.
                key.word4 = record.first.word4;
                copies[key] = record.second;
            }
        }
        for (auto& copy : copies) records[copy.first] = copy.second;
    }
}

void RecordStore::Put(uint32_t tag, const RecordKey& key, const std::vector<uint8_t>& bytes) {
    // Tuplets are held per entry by the document, not in records_.
    if (tag == kTupletTag) {
        EDTTuplet2005 def{};
        std::memcpy(&def, bytes.data(), std::min(bytes.size(), kTupletSize));
        CurrentDocument().SetEntryTuplet(key.EntryNumber(), key.inci, def);
        return;
    }
    // Standing kinds are written into the document by StandingPut.
    if (IsStandingTag(tag)) {
        StandingPut(CurrentDocument(), tag, key, bytes);
        return;
    }
    records_[tag][key] = bytes;
}

bool RecordStore::Has(uint32_t tag, const RecordKey& key) const {
    // Tuplets and standing kinds ask the document with a null buffer, testing presence without
    // copying.
    if (tag == kTupletTag) return TupletGet(key, nullptr);
    if (IsStandingTag(tag)) return StandingGet(CurrentDocument(), tag, key, nullptr);
    auto it = records_.find(tag);
    return it != records_.end() && it->second.count(key) != 0;
}

std::vector<uint8_t> RecordStore::Get(uint32_t tag, const RecordKey& key) const {
    std::vector<uint8_t> bytes;
    if (tag == kTupletTag) {
        TupletGet(key, &bytes);
        return bytes;
    }
    if (IsStandingTag(tag)) {
        StandingGet(CurrentDocument(), tag, key, &bytes);
        return bytes;
    }
    auto it = records_.find(tag);
    if (it == records_.end()) return bytes;
    auto record = it->second.find(key);
    // A missing record comes back as an empty vector, the same as an empty stored one.
    return record == it->second.end() ? bytes : record->second;
}

bool RecordStore::Remove(uint32_t tag, const RecordKey& key) {
    // Tuplets are removed from the document; other kinds from records_, answering whether a record
    // was there.
    if (tag == kTupletTag) return CurrentDocument().RemoveEntryTuplet(key.EntryNumber(), key.inci);
    auto it = records_.find(tag);
    return it != records_.end() && it->second.erase(key) != 0;
}

std::vector<RecordKey> RecordStore::Keys(uint32_t tag) const {
    std::vector<RecordKey> keys;
    if (IsStandingTag(tag)) return StandingKeys(CurrentDocument(), tag);
    auto it = records_.find(tag);
    if (it == records_.end()) return keys;
    for (const auto& record : it->second) keys.push_back(record.first);
    return keys;
}

int RecordStore::Count(uint32_t tag) const {
    if (IsStandingTag(tag)) return static_cast<int>(StandingKeys(CurrentDocument(), tag).size());
    auto it = records_.find(tag);
    return it == records_.end() ? 0 : static_cast<int>(it->second.size());
}

void RecordStore::PutSource(uint32_t tag, uint16_t secondWord, const std::array<int16_t, 6>& words,
                            uint16_t firstWord) {
    // Inci and word4 keep their default values; the six words are stored as 12 raw bytes, with no
    // layout conversion.
    RecordKey key;
    key.word1 = firstWord;
    key.word2 = secondWord;
    std::vector<uint8_t> bytes(sizeof words);
    std::memcpy(bytes.data(), words.data(), sizeof words);
    records_[tag][key] = bytes;
}

std::array<int16_t, 6> RecordStore::GetSource(uint32_t tag, uint16_t secondWord,
                                              uint16_t firstWord) const {
    RecordKey key;
    key.word1 = firstWord;
    key.word2 = secondWord;
    std::array<int16_t, 6> words{};
    const std::vector<uint8_t> bytes = Get(tag, key);
    // A missing or short record leaves the remaining words zero.
    std::memcpy(words.data(), bytes.data(), std::min(bytes.size(), sizeof words));
    return words;
}

void RecordStore::SetInciField(uint32_t tag, InciField field) {
    // kinds_[tag] creates the kind on first use, so each setter leaves the kind's other settings
    // as they were.
    kinds_[tag].inciField = field;
}

InciField RecordStore::GetInciField(uint32_t tag) const {
    const Kind* kind = FindKind(tag);
    // A tag with no kind counts as kWord2, so only kinds set to kInci take the inci branches of
    // ChooseNewKey and CloseGap.
    return kind == nullptr ? InciField::kWord2 : kind->inciField;
}

void RecordStore::SetLayouts(uint32_t tag, const std::vector<Layout>& layouts) {
    kinds_[tag].layouts = layouts;
}

int RecordStore::LayoutSize(uint32_t tag, uint32_t version) const {
    const Layout* layout = LayoutFor(tag, version);
    return layout == nullptr ? 0 : layout->Size();
}

void RecordStore::SetFillButRefuse(uint32_t tag, bool on) {
    kinds_[tag].fillButRefuse = on;
}

void RecordStore::SetEntryDetailTag(uint32_t tag, bool on) {
    kinds_[tag].entryDetail = on;
}

int RecordStore::CountCalls(const std::string& name, uint32_t tag) const {
    int count = 0;
    // A tag of 0 counts the name's calls for every tag.
    for (const RecordCall& call : calls_)
        if (call.name == name && (tag == 0 || call.tag == tag)) ++count;
    return count;
}

const RecordStore::Kind* RecordStore::FindKind(uint32_t tag) const {
    auto it = kinds_.find(tag);
    return it == kinds_.end() ? nullptr : &it->second;
}

// The layout with the highest minVersion not above the version; the oldest for older versions.
const Layout* RecordStore::LayoutFor(uint32_t tag, uint32_t version) const {
    const Kind* kind = FindKind(tag);
    if (kind == nullptr || kind->layouts.empty()) return nullptr;
    const Layout* chosen = &kind->layouts.front();
    // The >= lets a later layout with the same minVersion win. With staff layouts 0, 0x08000000
    // and 0x09000000, version 0x08800000 gets the 102-byte layout; any version from 0x09000000 up
    // gets the 114-byte one.
    for (const Layout& layout : kind->layouts)
        if (layout.minVersion <= version && layout.minVersion >= chosen->minVersion)
            chosen = &layout;
    return chosen;
}

std::vector<uint8_t> RecordStore::ToLayout(const Layout* layout,
                                           const std::vector<uint8_t>& stored) const {
    // Without a layout the stored bytes pass through unchanged. Otherwise each part copies its
    // length from its offset, with zeros for a -1 offset or past the stored end, so the caller
    // always gets the layout's full size.
    if (layout == nullptr) return stored;
    std::vector<uint8_t> bytes;
    for (const LayoutPart& part : layout->parts) {
        for (int i = 0; i < part.length; ++i) {
            const int from = part.offset + i;
            const bool present = part.offset >= 0 && from < static_cast<int>(stored.size());
            bytes.push_back(present ? stored[from] : 0);
        }
    }
    return bytes;
}

// Bytes in a layout into the current layout. Bytes the caller's layout leaves out keep what
// the stored record held (zeros for a new record).
std::vector<uint8_t> RecordStore::FromLayout(uint32_t tag, const Layout* layout,
                                             const uint8_t* bytes, int32_t size,
                                             const std::vector<uint8_t>* existing) const {
    // With no layout, the caller's bytes become the record as they are.
    if (layout == nullptr) return std::vector<uint8_t>(bytes, bytes + size);
    const Kind* kind = FindKind(tag);
    // kind is non-null here, since every caller passes LayoutFor of this same tag and a layout was
    // found.
    const size_t currentSize = static_cast<size_t>(kind->layouts.back().Size());
    std::vector<uint8_t> stored = existing ? *existing : std::vector<uint8_t>();
    // The base is resized to the current layout's size, padded with zeros or cut, so every write
    // lands in a full-size record.
    stored.resize(currentSize, 0);
    int position = 0;
    for (const LayoutPart& part : layout->parts) {
        // Caller bytes are used in part order, and -1 parts use them up without storing them. Once
        // size runs out, the rest of the record keeps its earlier bytes.
        for (int i = 0; i < part.length && position < size; ++i, ++position) {
            const int to = part.offset + i;
            if (part.offset >= 0 && to < static_cast<int>(stored.size()))
                stored[to] = bytes[position];
        }
    }
    return stored;
}

// A countdown of n fires on the n-th call only. With 2, the first call gives false (1 left), the
// second true (0 left), and every later call false, as do counts at zero or below.
bool RecordStore::Fires(int& countdown) {
    if (countdown <= 0) return false;
    return --countdown == 0;
}

void RecordStore::Log(const char* name, uint32_t tag, const void* address, bool bytesNull,
                      int32_t size, uint32_t version, int32_t answer) {
    // The address is read as a key only when present; otherwise call.address keeps its default.
    RecordCall call;
    call.name = name;
    call.tag = tag;
    if (address != nullptr) call.address = RecordKey::FromBytes(address);
    call.bytesNull = bytesNull;
    call.size = size;
    call.version = version;
    call.answer = answer;
    calls_.push_back(call);
}

bool RecordStore::TupletGet(const RecordKey& key, std::vector<uint8_t>* bytes) const {
    EDTTuplet2005 def{};
    // bytes may be null to test presence only.
    if (!CurrentDocument().GetEntryTuplet(key.EntryNumber(), key.inci, &def)) return false;
    if (bytes != nullptr) {
        bytes->resize(kTupletSize);
        std::memcpy(bytes->data(), &def, kTupletSize);
    }
    return true;
}

bool RecordStore::ChooseNewKey(uint32_t tag, RecordKey* chosen) const {
    RecordKey key = *chosen;
    std::vector<RecordKey> keys;
    // Tuplet numbers are probed upward from 0 until as many as EntryTupletCount reports are found,
    // so gaps between them are stepped over.
    if (tag == kTupletTag) {
        // Tuplet numbers of the entry, from the document.
        const Document& document = CurrentDocument();
        const uint32_t entry = key.EntryNumber();
        int remaining = document.EntryTupletCount(entry);
        for (uint32_t number = 0; remaining > 0 && number < kNewNumber; ++number) {
            EDTTuplet2005 def;
            if (!document.GetEntryTuplet(entry, static_cast<int>(number), &def)) continue;
            keys.push_back(RecordKey::Entry(entry, static_cast<uint16_t>(number)));
            --remaining;
        }
    } else {
        keys = Keys(tag);
    }
    const InciField field = GetInciField(tag);
    // Gives one past the highest inci among keys sharing word1, word2 and word4, or 0 when there
    // are none. Incis 0 and 2 give 3, not the gap at 1.
    auto nextInci = [&keys](const RecordKey& at) {
        int next = 0;
        for (const RecordKey& k : keys)
            if (k.word1 == at.word1 && k.word2 == at.word2 && k.word4 == at.word4)
                next = std::max(next, k.inci + 1);
        return next;
    };
    // A number that does not fit below the 0xFFFF marker cannot be given out.
    auto fits = [](int number) { return number < kNewNumber; };
    // Only the first matching case replaces a word. kInci kinds fill a marker inci before word1 or
    // word2 are looked at, and a key with no marker is kept as asked, leaving Create to check
    // whether it is taken.
    if (field == InciField::kInci && key.inci == kNewNumber) {
        const int next = nextInci(key);
        if (!fits(next)) return false;
        key.inci = static_cast<uint16_t>(next);
    } else if (key.word1 == kNewNumber) {
        int next = 1;
        for (const RecordKey& k : keys)
            if (k.word1 != kNewNumber) next = std::max(next, k.word1 + 1);
        if (!fits(next)) return false;
        key.word1 = static_cast<uint16_t>(next);
        if (key.word2 == kNewNumber) key.word2 = 0;
    } else if (key.word2 == kNewNumber) {
        // word2 counts up from 0 among keys sharing word1, inci and word4.
        int next = 0;
        for (const RecordKey& k : keys)
            if (k.word1 == key.word1 && k.inci == key.inci && k.word4 == key.word4)
                next = std::max(next, k.word2 + 1);
        if (!fits(next)) return false;
        key.word2 = static_cast<uint16_t>(next);
    } else if (key.inci == kNewNumber) {
        const int next = nextInci(key);
        if (!fits(next)) return false;
        key.inci = static_cast<uint16_t>(next);
    }
    *chosen = key;
    return true;
}

// After a delete, the records after the deleted one in its run of incis move down by one.
void RecordStore::CloseGap(uint32_t tag, const RecordKey& deleted) {
    Records& records = records_[tag];
    const bool byInci = GetInciField(tag) == InciField::kInci;
    std::vector<RecordKey> moving;
    for (const auto& record : records) {
        const RecordKey& k = record.first;
        // A run is the keys that differ from the deleted one only in the numbering word, and only
        // those above it move. Deleting inci 1 of 0, 1, 2, 3 moves 2 and 3 down to 1 and 2.
        const bool sameRun = byInci ? (k.word1 == deleted.word1 && k.word2 == deleted.word2 &&
                                       k.word4 == deleted.word4 && k.inci > deleted.inci)
                                    : (k.word1 == deleted.word1 && k.inci == deleted.inci &&
                                       k.word4 == deleted.word4 && k.word2 > deleted.word2);
        if (sameRun) moving.push_back(k);
    }
    // In address order, lowest first, so each record moves into a slot already vacated.
    for (const RecordKey& from : moving) {
        RecordKey to = from;
        if (byInci)
            --to.inci;
        else
            --to.word2;
        // The moved-from key is erased, since moving its bytes out leaves the key itself in the
        // map.
        records[to] = std::move(records[from]);
        records.erase(from);
    }
}

int32_t RecordStore::Load(uint32_t tag, void* address, void* bytes, int32_t* size,
                          uint32_t version) {
    // room is read before *size is overwritten; it bounds the copy and is what the log records.
    const int32_t room = size != nullptr ? *size : 0;
    int32_t answer = 0;
    // A null address or size, or a firing load fault, answers 0 and leaves *size as it was, as
    // does a record that is not found.
    if (address != nullptr && size != nullptr && !Fires(faults_.failLoad)) {
        const RecordKey key = RecordKey::FromBytes(address);
        std::vector<uint8_t> stored;
        bool found = false;
        if (tag == kTupletTag) {
            found = TupletGet(key, &stored);
        } else if (IsStandingTag(tag)) {
            found = StandingGet(CurrentDocument(), tag, key, &stored);
        } else if (records_.count(tag) && records_[tag].count(key)) {
            stored = records_[tag][key];
            found = true;
        }
        if (found) {
            const std::vector<uint8_t> data = ToLayout(LayoutFor(tag, version), stored);
            const int32_t available = static_cast<int32_t>(data.size());
            // A null buffer asks for the size only: *size gets the full size in the caller's
            // layout, and the answer is 1.
            if (bytes == nullptr) {
                *size = available;
                answer = 1;
            } else {
                // Never more than the caller has room for.
                const int32_t count = std::max(0, std::min(room, available));
                std::memcpy(bytes, data.data(), static_cast<size_t>(count));
                *size = count;
                const Kind* kind = FindKind(tag);
                // fillButRefuse kinds still copy the bytes and set *size, but answer 0.
                answer = kind != nullptr && kind->fillButRefuse ? 0 : 1;
            }
        }
    }
    Log("FX_LoadEData", tag, address, bytes == nullptr, room, version, answer);
    return answer;
}

int32_t RecordStore::Save(uint32_t tag, void* address, const void* bytes, int32_t size,
                          uint32_t version) {
    int32_t answer = 0;
    // A null address or bytes, a size of 0 or less, or a firing save fault answers 0.
    if (address != nullptr && bytes != nullptr && size > 0 && !Fires(faults_.refuseSave)) {
        const RecordKey key = RecordKey::FromBytes(address);
        const uint8_t* data = static_cast<const uint8_t*>(bytes);
        answer = 1;
        // Tuplets are stored as raw bytes, with no layout conversion.
        if (tag == kTupletTag) {
            Put(tag, key, std::vector<uint8_t>(data, data + size));
        } else if (IsStandingTag(tag)) {
            // Measures and staves exist only with the document's own; nothing else is saved.
            Document& document = CurrentDocument();
            std::vector<uint8_t> existing;
            // Only an existing standing record can be written. Its current bytes are the base that
            // FromLayout merges into, and StandingPut's answer decides the result.
            const bool written =
                StandingGet(document, tag, key, &existing) &&
                StandingPut(document, tag, key,
                            FromLayout(tag, LayoutFor(tag, version), data, size, &existing));
            answer = written ? 1 : 0;
        } else {
            Records& records = records_[tag];
            auto it = records.find(key);
            // Bytes outside the caller's layout keep their earlier values, and a key with no
            // record gets a new one built from zeros.
            records[key] = FromLayout(tag, LayoutFor(tag, version), data, size,
                                      it == records.end() ? nullptr : &it->second);
        }
    }
    Log("FX_SaveEData", tag, address, bytes == nullptr, size, version, answer);
    return answer;
}

int32_t RecordStore::Create(uint32_t tag, void* address, const void* bytes, int32_t size,
                            uint32_t version) {
    int32_t answer = 0;
    // The key as asked is kept for the log, because address is overwritten with the chosen key on
    // success.
    const RecordKey asked = address != nullptr ? RecordKey::FromBytes(address) : RecordKey();
    // Standing records come and go with the document's measures and staves only.
    if (address != nullptr && bytes != nullptr && size > 0 && !IsStandingTag(tag) &&
        !Fires(faults_.refuseCreate)) {
        RecordKey key = asked;
        // Fails when no free number fits below the marker or the chosen key is taken, for example
        // a create with no marker at an existing key.
        if (ChooseNewKey(tag, &key) && !Has(tag, key)) {
            const uint8_t* data = static_cast<const uint8_t*>(bytes);
            // Tuplets go to the document as raw bytes. Other records are laid out from zeros, so
            // bytes the caller's layout leaves out are zero.
            if (tag == kTupletTag)
                Put(tag, key, std::vector<uint8_t>(data, data + size));
            else
                records_[tag][key] = FromLayout(tag, LayoutFor(tag, version), data, size, nullptr);
            // The chosen key is written back so the caller learns its number.
            key.ToBytes(address);
            answer = 1;
        }
    }
    Log("FX_CreateEData", tag, address != nullptr ? &asked : nullptr, bytes == nullptr, size,
        version, answer);
    return answer;
}

int32_t RecordStore::Delete(uint32_t tag, void* address, uint32_t version) {
    int32_t answer = 0;
    if (address != nullptr && !Fires(faults_.refuseDelete)) {
        const RecordKey key = RecordKey::FromBytes(address);
        if (tag == kTupletTag) {
            Document& document = CurrentDocument();
            const uint32_t entry = key.EntryNumber();
            // Each tuplet above the removed one moves down one number in turn, stopping at the
            // first missing number: removing 1 of 0, 1, 2 leaves 0 and 1.
            if (document.RemoveEntryTuplet(entry, key.inci)) {
                EDTTuplet2005 def;
                for (int number = key.inci + 1; document.GetEntryTuplet(entry, number, &def);
                     ++number) {
                    document.RemoveEntryTuplet(entry, number);
                    document.SetEntryTuplet(entry, number - 1, def);
                }
                answer = 1;
            }
        } else if (!IsStandingTag(tag) && Remove(tag, key)) {
            // Standing records are never deleted here. For other kinds, the later keys of the
            // deleted record's run shift down by one.
            CloseGap(tag, key);
            answer = 1;
        }
    }
    // Delete takes no buffer, so the log always shows a null buffer and a size of 0.
    Log("FX_DeleteEData", tag, address, true, 0, version, answer);
    return answer;
}

int32_t RecordStore::Step(bool forward, uint32_t tag, void* address, void* bytes, int32_t size,
                          uint32_t version) {
    int32_t answer = 0;
    // Next finds the first key strictly after from, and Previous the last key strictly before it;
    // from itself need not exist. With keys A < B < C and from B, Next gives C and Previous gives
    // A.
    const RecordKey from = address != nullptr ? RecordKey::FromBytes(address) : RecordKey();
    auto records = records_.find(tag);
    if (address != nullptr && IsStandingTag(tag)) {
        RecordKey key = from;
        if (StandingStep(CurrentDocument(), tag, forward, &key)) {
            key.ToBytes(address);
            std::vector<uint8_t> stored;
            if (bytes != nullptr && size > 0 && StandingGet(CurrentDocument(), tag, key, &stored)) {
                const std::vector<uint8_t> data = ToLayout(LayoutFor(tag, version), stored);
                // Copies the smaller of size and the record's length and reports no count back; a
                // null buffer or a size of 0 moves the key only.
                std::memcpy(bytes, data.data(), std::min(static_cast<size_t>(size), data.size()));
            }
            answer = 1;
        }
    } else if (address != nullptr && records != records_.end()) {
        const Records& held = records->second;
        // upper_bound skips a key equal to from going forward. Going back, lower_bound is stepped
        // back once, so an equal key is skipped there too.
        auto it = forward ? held.upper_bound(from) : held.lower_bound(from);
        const bool exists = forward ? it != held.end() : it != held.begin();
        if (exists) {
            if (!forward) --it;
            it->first.ToBytes(address);
            if (bytes != nullptr && size > 0) {
                const std::vector<uint8_t> data = ToLayout(LayoutFor(tag, version), it->second);
                const size_t count = std::min(static_cast<size_t>(size), data.size());
                std::memcpy(bytes, data.data(), count);
            }
            answer = 1;
        }
    }
    // The log records the starting key, not the one stepped to.
    Log(forward ? "FX_NextEData" : "FX_PreviousEData", tag, address != nullptr ? &from : nullptr,
        bytes == nullptr, size, version, answer);
    return answer;
}

}  // namespace refhost
