// The base record protocol and the addressing kinds against the reference host's record store:
// loads, saves, creates, deletes, walks and clones, the address each kind builds, and the
// failure results.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <vector>

#include "framework/entries/FCNote.h"
#include "framework/entries/FCNoteEntry.h"
#include "framework/regions/FCCell.h"
#include "refhost/RecordStore.h"
#include "tests/recordclasses/TestRecords.h"
#include "tests/support/HostFixture.h"
#include "tests/support/RecordSupport.h"

namespace {

using testsupport::Data;
using testsupport::Key;
using namespace testrecords;
using refhost::InciField;
using refhost::RecordKey;
using refhost::RecordStore;

// Up to four bytes, each truncated to a byte and defaulting to zero, e.g. Bytes(4, 4) gives {4, 4,
// 0, 0}.
std::vector<uint8_t> Bytes(int a, int b = 0, int c = 0, int d = 0) {
    return {static_cast<uint8_t>(a), static_cast<uint8_t>(b), static_cast<uint8_t>(c),
            static_cast<uint8_t>(d)};
}

// Copies the eight bytes of an address in memory order; the expected arrays below list each word
// low byte first, e.g. item 0x1234 appears as 0x34, 0x12.
std::array<uint8_t, 8> AddressBytes(const EnigmaAddress& address) {
    std::array<uint8_t, 8> bytes;
    std::memcpy(bytes.data(), &address, 8);
    return bytes;
}

class RecordProtocolTest : public testsupport::HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        // Sets the store's inci field for the cell and entry-detail tags, the two tags whose tests
        // below walk incis.
        store().SetInciField(kCellTag, InciField::kInci);
        store().SetInciField(kEntryTag, InciField::kInci);
    }
    RecordStore& store() { return RecordStore::Current(); }
    // Sums the five record calls; a total of zero shows that an operation answered without
    // reaching the host.
    long HostCalls() {
        return host().CallCount("FX_LoadEData") + host().CallCount("FX_SaveEData") +
               host().CallCount("FX_CreateEData") + host().CallCount("FX_DeleteEData") +
               host().CallCount("FX_NextEData");
    }
};

// ---- Base protocol -------------------------------------------------------------------------

TEST_F(RecordProtocolTest, NewObjectHasNothingAndItsSaveAnswersFalseWithoutAHostCall) {
    Item item;
    EXPECT_EQ(item.GetDataPointer(), nullptr);
    EXPECT_EQ(item.GetDataSize(), 0);
    EXPECT_EQ(item.GetCustomTag(), 0u);
    EXPECT_EQ(AddressBytes(item.GetRecordAddress()), (std::array<uint8_t, 8>{}));
    // Save needs loaded data: with size zero it answers false before any host call.
    EXPECT_FALSE(item.Save());
    EXPECT_EQ(HostCalls(), 0);
}

TEST_F(RecordProtocolTest, FailedLoadLeavesDataSizeZeroSoThatSaveTouchesNothing) {
    store().Put(kItemTag, Key(1), Bytes(1, 2, 3, 4));
    Item item;
    // Item 1 loads its four bytes; the failed load of item 2 resets the size to 0, so the
    // following Save writes nothing and no item 2 appears.
    ASSERT_TRUE(item.Load(1));
    EXPECT_EQ(item.GetDataSize(), 4);
    EXPECT_FALSE(item.Load(2));
    EXPECT_EQ(item.GetDataSize(), 0);
    EXPECT_FALSE(item.Save());
    EXPECT_EQ(host().CallCount("FX_SaveEData"), 0);
    EXPECT_FALSE(store().Has(kItemTag, Key(2)));
}

TEST_F(RecordProtocolTest,
       FixedRecordReusesItsBufferAndDynamicRecordTakesAFreshBlockSizedByTheHost) {
    store().Put(kItemTag, Key(1), Bytes(1));
    store().Put(kItemTag, Key(2), Bytes(2));
    Item item;
    // Item's Allocate answers its own record array, so the data pointer is that array and stays
    // the same across loads.
    ASSERT_TRUE(item.Load(1));
    void* first = item.GetDataPointer();
    EXPECT_EQ(first, item.record);
    ASSERT_TRUE(item.Load(2));
    EXPECT_EQ(item.GetDataPointer(), first);

    // Text asks the host for the size with a null buffer, then takes a block of that size on each
    // load: 3 bytes, then 9; the failed load of 3 leaves size 0.
    store().Put(kTextTag, Key(1), {1, 2, 3});
    store().Put(kTextTag, Key(2), {9, 8, 7, 6, 5, 4, 3, 2, 1});
    Text text;
    ASSERT_TRUE(text.Load(1));
    EXPECT_EQ(Data(text), (std::vector<uint8_t>{1, 2, 3}));
    ASSERT_TRUE(text.Load(2));
    EXPECT_EQ(Data(text), (std::vector<uint8_t>{9, 8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_FALSE(text.Load(3));
    EXPECT_EQ(text.GetDataSize(), 0);
}

TEST_F(RecordProtocolTest, CloneCopiesAddressCustomTagSizeAndBytesIntoItsOwnBuffer) {
    // The custom tag is set before the load, so item 6 is read under that tag; the clone is made
    // through CreateObject, hence the class name "Fixed", and copies address, tag, size and bytes
    // into its own array.
    store().Put(0x41424344, Key(6), Bytes(6, 7, 8, 9));
    Item item;
    item.SetCustomTag(0x41424344);
    ASSERT_TRUE(item.Load(6));
    std::unique_ptr<__FCBaseData> clone(item.CreateClone());
    ASSERT_NE(clone, nullptr);
    EXPECT_STREQ(clone->ClassName(), "Fixed");
    EXPECT_EQ(clone->GetCustomTag(), 0x41424344u);
    EXPECT_EQ(AddressBytes(clone->GetRecordAddress()), AddressBytes(item.GetRecordAddress()));
    EXPECT_EQ(Data(*clone), Data(item));
    EXPECT_NE(clone->GetDataPointer(), item.GetDataPointer());

    // A dynamic record's clone takes its own block holding the same five bytes.
    store().Put(kTextTag, Key(3), {5, 5, 5, 5, 5});
    Text text;
    ASSERT_TRUE(text.Load(3));
    std::unique_ptr<__FCBaseData> textClone(text.CreateClone());
    EXPECT_EQ(Data(*textClone), Data(text));
    EXPECT_NE(textClone->GetDataPointer(), text.GetDataPointer());
}

TEST_F(RecordProtocolTest, CloneOfAShortRecordHoldsOnlyTheBytesLoadedAndSavesOnlyThose) {
    // The host delivers 2 bytes into a 4-byte record buffer.
    store().Put(kItemTag, Key(1), {7, 8});
    Item item;
    ASSERT_TRUE(item.Load(1));
    ASSERT_EQ(item.GetDataSize(), 2);
    std::unique_ptr<__FCBaseData> clone(item.CreateClone());
    // The clone's size is the two bytes loaded, not the record's four, and SaveAs(2) writes only
    // those two.
    EXPECT_EQ(clone->GetDataSize(), 2);
    EXPECT_EQ(Data(*clone), (std::vector<uint8_t>{7, 8}));
    auto* copy = static_cast<Item*>(clone.get());
    ASSERT_TRUE(copy->SaveAs(2));
    EXPECT_EQ(store().Get(kItemTag, Key(2)), (std::vector<uint8_t>{7, 8}));
}

TEST_F(RecordProtocolTest, DynamicRecordClonedIntoItselfKeepsItsBytes) {
    store().Put(kTextTag, Key(1), {1, 2, 3, 4, 5});
    Text text;
    ASSERT_TRUE(text.Load(1));
    // Source and target are the same block here; the five bytes must survive the copy.
    text.CloneMemoryFrom(&text);
    EXPECT_EQ(Data(text), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    // Cloning over a held record replaces it.
    store().Put(kTextTag, Key(2), {9, 9});
    Text other;
    ASSERT_TRUE(other.Load(2));
    // text ends with its own two-byte copy, not a share of other's block.
    text.CloneMemoryFrom(&other);
    EXPECT_EQ(Data(text), (std::vector<uint8_t>{9, 9}));
    EXPECT_NE(text.GetDataPointer(), other.GetDataPointer());
}

TEST_F(RecordProtocolTest, CloningFromAnEmptyObjectLeavesTheTargetAsItWas) {
    store().Put(kItemTag, Key(1), Bytes(1, 2, 3, 4));
    Item loaded;
    ASSERT_TRUE(loaded.Load(1));
    Item empty;
    // An empty source carries no data, so the loaded bytes stay; an empty Text cloned from another
    // empty Text takes no block.
    loaded.CloneMemoryFrom(&empty);
    EXPECT_EQ(Data(loaded), Bytes(1, 2, 3, 4));
    Text text;
    Text emptyText;
    text.CloneMemoryFrom(&emptyText);
    EXPECT_EQ(text.GetDataPointer(), nullptr);
}

TEST_F(RecordProtocolTest, DeleteDataAnswersTheHostsVerdictAndLeavesTheObject) {
    store().Put(kItemTag, Key(4), Bytes(4, 4));
    Item item;
    ASSERT_TRUE(item.Load(4));
    const auto address = AddressBytes(item.GetRecordAddress());
    // DeleteData removes the host record only: the object keeps its bytes and address, and a
    // second delete of the now absent record answers false.
    EXPECT_TRUE(item.DeleteData());
    EXPECT_FALSE(store().Has(kItemTag, Key(4)));
    EXPECT_FALSE(item.DeleteData()) << "nothing left to delete";
    EXPECT_EQ(Data(item), Bytes(4, 4));
    EXPECT_EQ(AddressBytes(item.GetRecordAddress()), address);
}

// ---- Addresses of the kinds ------------------------------------------------------------

struct AddressCase {
    // Label shown by SCOPED_TRACE when a case fails.
    const char* kind;
    // Builds the object on the heap; the loop owns it through a unique_ptr.
    std::function<__FCBaseData*()> make;
    // One load that misses, since nothing is stored for it.
    std::function<bool(__FCBaseData*)> load;
    // The eight address bytes the load must build and leave in the object.
    std::array<uint8_t, 8> address;
};

TEST_F(RecordProtocolTest, EachKindFillsTheRecordAddressFromItsNumbersAndKeepsTheRest) {
    // Static storage lets the capture-free lambdas below refer to these objects; the entry reads
    // its number from entryRecord.
    static FCCell cell(9, 0x10005);
    static EXENTRY entryRecord{};
    entryRecord.entryNumber = 0x01020304;
    static FCNoteEntry entry(&entryRecord, nullptr, nullptr);
    // Worked cases: item 0x1234 writes only bytes 0-1; Two writes 0x0102 and 0xFFFE into bytes 0-3
    // and zeroes bytes 4-5; an entry detail puts the 32-bit entry number 0x01020304 in bytes 0-3
    // and its inci in bytes 4-5; the cell case keeps only the low 16 bits of 0x10005, giving 5,
    // with 9 in bytes 2-3.
    const AddressCase cases[] = {
        {"item",
         [] { return new Item(); },
         [](__FCBaseData* r) { return static_cast<Item*>(r)->Load(0x1234); },
         {0x34, 0x12, 0, 0, 0xAA, 0xBB, 0xCC, 0xDD}},
        {"item first",
         [] { return new Item(); },
         [](__FCBaseData* r) { return r->LoadFirst(); },
         {1, 0, 0, 0, 0xAA, 0xBB, 0xCC, 0xDD}},
        {"item and inci",
         [] { return new Inci(); },
         [](__FCBaseData* r) { return static_cast<Inci*>(r)->Load(7, -1); },
         {7, 0, 0xFF, 0xFF, 0xAA, 0xBB, 0xCC, 0xDD}},
        {"plain item and inci",
         [] { return new PlainInci(); },
         [](__FCBaseData* r) { return static_cast<PlainInci*>(r)->Load(3, 2); },
         {3, 0, 2, 0, 0xAA, 0xBB, 0xCC, 0xDD}},
        {"two numbers",
         [] { return new Two(); },
         [](__FCBaseData* r) { return static_cast<Two*>(r)->Load(0x0102, 0xFFFE); },
         {2, 1, 0xFE, 0xFF, 0, 0, 0xCC, 0xDD}},
        {"cell detail",
         [] { return new CellDetail(&cell); },
         [](__FCBaseData* r) { return r->LoadFirst(); },
         {5, 0, 9, 0, 0, 0, 0xCC, 0xDD}},
        {"entry detail",
         [] { return new EntryDetail(); },
         [](__FCBaseData* r) { return static_cast<EntryDetail*>(r)->Load(0x01020304, 5); },
         {4, 3, 2, 1, 5, 0, 0xCC, 0xDD}},
        {"entry detail first",
         [] {
             // The first-record form takes its entry number from a connected entry, 0x01020304
             // here, with inci 0.
             auto* d = new EntryDetail();
             d->SetNoteEntry(&entry);
             return d;
         },
         [](__FCBaseData* r) { return r->LoadFirst(); },
         {4, 3, 2, 1, 0, 0, 0xCC, 0xDD}},
        {"preference",
         [] { return new Prefs(); },
         [](__FCBaseData* r) { return static_cast<Prefs*>(r)->Load(-2); },
         {0xFE, 0xFF, 0x11, 0x22, 0xAA, 0xBB, 0xCC, 0xDD}},
        {"preference first",
         [] { return new Prefs(); },
         [](__FCBaseData* r) { return r->LoadFirst(); },
         {1, 0, 0x11, 0x22, 0xAA, 0xBB, 0xCC, 0xDD}},
        {"global",
         [] { return new Global(); },
         [](__FCBaseData* r) { return static_cast<Global*>(r)->Load(3); },
         {3, 0, 0x11, 0x22, 0xAA, 0xBB, 0xCC, 0xDD}},
        {"global first",
         [] { return new Global(); },
         [](__FCBaseData* r) { return r->LoadFirst(); },
         {0, 0, 0x11, 0x22, 0xAA, 0xBB, 0xCC, 0xDD}},
    };
    for (const AddressCase& c : cases) {
        SCOPED_TRACE(c.kind);
        std::unique_ptr<__FCBaseData> record(c.make());
        // Bytes a kind does not name keep what they held.
        const uint8_t before[8] = {0x77, 0x77, 0x11, 0x22, 0xAA, 0xBB, 0xCC, 0xDD};
        // Writes the address bytes directly, so the bytes a kind leaves alone are visible
        // afterwards; every case overwrites bytes 0-1.
        std::memcpy(record->_GetRecordAddress(), before, 8);
        // Clearing the log makes the load's call the only one recorded.
        store().ClearCalls();
        EXPECT_FALSE(c.load(record.get())) << "nothing stored";
        ASSERT_EQ(store().Calls().size(), 1u);
        std::array<uint8_t, 8> asked;
        // The address the store received, compared also with the one the object keeps after the
        // failed load.
        store().Calls()[0].address.ToBytes(asked.data());
        EXPECT_EQ(asked, c.address);
        EXPECT_EQ(AddressBytes(record->GetRecordAddress()), c.address);
    }
}

// ---- Item-numbered records ---------------------------------------------------------------

TEST_F(RecordProtocolTest, LoadFirstNeedsItemOneAndLoadNextSkipsGaps) {
    store().Put(kItemTag, Key(2), Bytes(2));
    Item item;
    // Only item 2 is stored; LoadFirst asks for item 1 and fails.
    EXPECT_FALSE(item.LoadFirst());

    store().Put(kItemTag, Key(1), Bytes(1));
    store().Put(kItemTag, Key(7), Bytes(7));
    // With items 1, 2 and 7 the walk goes 1, 2, 7, skipping 3 to 6; the failed step after 7 keeps
    // both the address and the bytes.
    ASSERT_TRUE(item.LoadFirst());
    std::vector<int> seen = {item.GetItemNo()};
    while (item.LoadNext()) seen.push_back(item.GetItemNo());
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 7}));
    EXPECT_EQ(item.GetItemNo(), 7) << "a failed step leaves the address";
    EXPECT_EQ(Data(item), Bytes(7));
}

TEST_F(RecordProtocolTest, SaveNewTakesTheHostsNumberOrLeavesMinusOneWhenRefused) {
    store().Put(kItemTag, Key(3), Bytes(3));
    Item item;
    ASSERT_TRUE(item.Load(3));
    // The data is changed in memory; SaveNew writes it to a record the host creates, 4 here after
    // item 3, and moves the object there.
    item.record[0] = 30;
    ASSERT_TRUE(item.SaveNew());
    EXPECT_EQ(item.GetItemNo(), 4);
    EXPECT_EQ(store().Get(kItemTag, Key(4)), Bytes(30));

    item.record[0] = 40;
    ASSERT_TRUE(item.Save());
    EXPECT_EQ(store().Get(kItemTag, Key(4)), Bytes(40)) << "later saves go to the new record";

    // A refused create leaves item number 0xFFFF, the 16-bit form of -1.
    host().Refuse("FX_CreateEData");
    EXPECT_FALSE(item.SaveNew());
    EXPECT_EQ(item.GetItemNo(), 0xFFFF);
}

TEST_F(RecordProtocolTest, SaveNewWithoutDataMakesNoHostCallAndKeepsTheAddress) {
    Item item;
    // Item number 12 is set directly with no data loaded; SaveNew stops before the host, and the
    // inci record's SaveNew does too.
    item._GetRecordAddress()->word1 = 12;
    EXPECT_FALSE(item.SaveNew());
    EXPECT_EQ(item.GetItemNo(), 12);
    Inci inci;
    EXPECT_FALSE(inci.SaveNew(3));
    EXPECT_EQ(HostCalls(), 0);
}

TEST_F(RecordProtocolTest, SaveAsWritesToTheOtherItemAndStaysAddressedThere) {
    store().Put(kItemTag, Key(3), Bytes(3, 3));
    Item item;
    ASSERT_TRUE(item.Load(3));
    // SaveAs copies to item 5 and readdresses the object there; item 3 keeps its bytes.
    ASSERT_TRUE(item.SaveAs(5));
    EXPECT_EQ(item.GetItemNo(), 5);
    EXPECT_EQ(store().Get(kItemTag, Key(5)), Bytes(3, 3));
    EXPECT_EQ(store().Get(kItemTag, Key(3)), Bytes(3, 3));
}

TEST_F(RecordProtocolTest, InciRecordsHaveNoFirstRecordAndAppendNewIncis) {
    store().Put(kInciTag, Key(7, 0), Bytes(0));
    store().Put(kInciTag, Key(7, 1), Bytes(1));
    Inci inci;
    // An inci record has no first record: LoadFirst answers false before any host call.
    EXPECT_FALSE(inci.LoadFirst());
    EXPECT_EQ(HostCalls(), 0);
    ASSERT_TRUE(inci.Load(7, 1));
    // SaveNew(7) appends: with incis 0 and 1 stored the new one is inci 2, holding inci 1's bytes.
    ASSERT_TRUE(inci.SaveNew(7));
    EXPECT_EQ(inci.GetItemNo(), 7);
    EXPECT_EQ(inci.GetItemInci(), 2);
    EXPECT_EQ(store().Get(kInciTag, Key(7, 2)), Bytes(1));
}

TEST_F(RecordProtocolTest, PreferencesStartAtOneThroughTheVirtualLoadAndGlobalsAtZero) {
    // Overrides the virtual Load to count calls; LoadFirst must reach it exactly once and load
    // preference 1, the only one stored.
    struct Counting : Prefs {
        int loads = 0;
        bool Load(short number) override {
            ++loads;
            return Prefs::Load(number);
        }
    };
    store().Put(kPrefsTag, Key(1), Bytes(1));
    Counting prefs;
    EXPECT_TRUE(prefs.LoadFirst());
    EXPECT_EQ(prefs.loads, 1);
    // Globals start at record 0, the only one stored here.
    store().Put(kGlobalTag, Key(0), Bytes(0, 1));
    Global global;
    EXPECT_TRUE(global.LoadFirst());
    EXPECT_EQ(Data(global), Bytes(0, 1));
}

// ---- Cell and entry details --------------------------------------------------------------

TEST_F(RecordProtocolTest, CellDetailWalksIncisAndStaysOnTheLastOneThatLoaded) {
    // FCCell(4, 2) matches keys Key(2, 4, inci), so the cell's second number comes first in the
    // key.
    FCCell cell(4, 2);
    for (uint16_t inci = 0; inci < 3; ++inci)
        store().Put(kCellTag, Key(2, 4, inci), Bytes(inci + 10));
    CellDetail detail(&cell);
    // Three loads reach inci 2, whose first byte is 12; the fourth step fails and keeps that
    // address.
    ASSERT_TRUE(detail.LoadFirst());
    EXPECT_TRUE(detail.LoadNext());
    EXPECT_TRUE(detail.LoadNext());
    EXPECT_EQ(Data(detail), Bytes(12));
    EXPECT_FALSE(detail.LoadNext());
    EXPECT_EQ(detail._GetAddressInci(), 2);

    // A detail made without a cell answers false.
    CellDetail unconnected;
    EXPECT_FALSE(unconnected.LoadFirst());
}

TEST_F(RecordProtocolTest, EntryDetailWithoutAnEntryAnswersFalseWithoutAHostCall) {
    EntryDetail detail;
    EXPECT_FALSE(detail.LoadFirst());
    EXPECT_FALSE(detail.SaveNew());
    EXPECT_EQ(HostCalls(), 0);
}

TEST_F(RecordProtocolTest, EntryDetailOfAnEntryWithoutARecordLoadsEntryNumberZero) {
    // Entry number 0, inci 0: the record that an entry without its own record loads.
    store().Put(kEntryTag, RecordKey::Entry(0, 0), Bytes(5));
    FCNoteEntry entry(nullptr, nullptr, nullptr);
    EntryDetail detail;
    detail.SetNoteEntry(&entry);
    EXPECT_TRUE(detail.LoadFirst());
    EXPECT_EQ(detail.GetEntryNumber(), 0u);
}

TEST_F(RecordProtocolTest, EntryDetailSaveNewAppendsAnInciWithTheHostVersionAndSetsTheEntryFlag) {
    EXENTRY record{};
    // 70000 exceeds 16 bits, so this checks that the full entry number reaches the host; the flags
    // start with bit 0 set.
    record.entryNumber = 70000;
    record.flags = 0x00000001;
    FCNoteEntry entry(&record, nullptr, nullptr);
    store().Put(kEntryTag, RecordKey::Entry(70000, 0), Bytes(1));

    EntryDetail detail;
    // The object's version differs from kHostVersionWord, yet the create call carries
    // kHostVersionWord.
    detail.version = 0x0D000000;
    detail.SetNoteEntry(&entry);
    ASSERT_TRUE(detail.LoadFirst());
    detail.record[0] = 2;
    // SaveNew appends inci 1 after inci 0 and sets flag bit 0x00400000 on the entry while keeping
    // bit 0, so 0x00000001 becomes 0x00400001.
    ASSERT_TRUE(detail.SaveNew());
    EXPECT_EQ(detail.GetItemInci(), 1);
    EXPECT_EQ(detail.GetEntryNumber(), 70000u);
    EXPECT_EQ(store().Calls().back().version, kHostVersionWord);
    EXPECT_EQ(store().Get(kEntryTag, RecordKey::Entry(70000, 1)), Bytes(2));
    EXPECT_EQ(record.flags, 0x00400001u);

    // Clearing touches only that bit, e.g. 0xFFFFFFFF becomes 0xFFBFFFFF.
    detail._SetEntryFlag(&entry, false);
    EXPECT_EQ(record.flags, 0x00000001u) << "only its own bit";
    record.flags = 0xFFFFFFFF;
    detail._SetEntryFlag(&entry, false);
    EXPECT_EQ(record.flags, 0xFFBFFFFFu);

    // After the refusal the object stays addressed at inci 1.
    host().Refuse("FX_CreateEData");
    EXPECT_FALSE(detail.SaveNew());
    EXPECT_EQ(detail.GetItemInci(), 1) << "a refused create keeps the address";
}

TEST_F(RecordProtocolTest, EntryDetailWalkEndsAtTheFirstMissingInci) {
    EXENTRY record{};
    record.entryNumber = 12;
    FCNoteEntry entry(&record, nullptr, nullptr);
    store().Put(kEntryTag, RecordKey::Entry(12, 0), Bytes(0));
    store().Put(kEntryTag, RecordKey::Entry(12, 1), Bytes(1));
    EntryDetail detail;
    detail.SetNoteEntry(&entry);
    // Incis 0 and 1 load; the failed step to inci 2 keeps inci 1 as the address but sets the size
    // to 0, unlike the item walk above, which kept its bytes.
    ASSERT_TRUE(detail.LoadFirst());
    ASSERT_TRUE(detail.LoadNext());
    EXPECT_FALSE(detail.LoadNext());
    EXPECT_EQ(detail.GetItemInci(), 1);
    EXPECT_EQ(detail.GetDataSize(), 0) << "the failed load leaves nothing to save";
    // With size 0 SaveAs writes nothing; after inci 1 is reloaded it copies byte 1 over inci 0.
    EXPECT_FALSE(detail.SaveAs(12, 0));
    ASSERT_TRUE(detail.Load(12, 1));
    ASSERT_TRUE(detail.SaveAs(12, 0));
    EXPECT_EQ(store().Get(kEntryTag, RecordKey::Entry(12, 0)), Bytes(1));
}

TEST_F(RecordProtocolTest, HasAnyModAsksForInciZeroOfTheNotesEntryWithoutTouchingTheObject) {
    EXENTRY record{};
    record.entryNumber = 33;
    // noteCount 1 lets the entry answer a note at index 0.
    record.noteCount = 1;
    FCNoteEntry entry(&record, nullptr, nullptr);
    FCNote* note = entry.GetItemAt(0);
    ASSERT_NE(note, nullptr);

    EntryDetail detail;
    // _HasAnyMod asks the store for inci 0 of entry 33: false before it exists, true after; the
    // detail's size, pointer and address stay as when new.
    EXPECT_FALSE(detail._HasAnyMod(note));
    store().Put(kEntryTag, RecordKey::Entry(33, 0), Bytes(1));
    EXPECT_TRUE(detail._HasAnyMod(note));
    EXPECT_EQ(detail.GetDataSize(), 0);
    EXPECT_EQ(detail.GetDataPointer(), nullptr);
    EXPECT_EQ(AddressBytes(detail.GetRecordAddress()), (std::array<uint8_t, 8>{}));
}

TEST_F(RecordProtocolTest, HasAnyModNeverAsksForMoreThanItsScratchBuffer) {
    // A 300-byte entry-detail type whose record is stored at full size, so a check using the
    // record size would ask for 300 bytes.
    typedef Fixed<__FCEntryDetail, 0x42494744, 300> Big;
    store().SetInciField(0x42494744, InciField::kInci);
    store().Put(0x42494744, RecordKey::Entry(8, 0), std::vector<uint8_t>(300, 1));
    EXENTRY record{};
    record.entryNumber = 8;
    record.noteCount = 1;
    FCNoteEntry entry(&record, nullptr, nullptr);
    Big big;
    EXPECT_TRUE(big._HasAnyMod(entry.GetItemAt(0)));
    // The call asks for 208 bytes, not the record's 300.
    EXPECT_EQ(store().Calls().back().size, 208);
}

}  // namespace
