// Record collections against the reference host's record store: loads by walking with one
// working element, deleting and rewriting the incis of an item, destroying one entry detail,
// and the custom tag.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/entries/FCNoteEntry.h"
#include "refhost/RecordStore.h"
#include "tests/recordclasses/TestRecords.h"
#include "tests/support/HostFixture.h"
#include "tests/support/RecordSupport.h"

namespace {

using testsupport::Key;
using namespace testrecords;
using refhost::InciField;
using refhost::RecordKey;
using refhost::RecordStore;

// Builds a four-byte record, the size of every Fixed record in these tests, whose first byte is a
// truncated to a byte and whose other bytes are zero, e.g. Bytes(50) gives {50, 0, 0, 0}; that
// first byte identifies each record.
std::vector<uint8_t> Bytes(int a) {
    return {static_cast<uint8_t>(a), 0, 0, 0};
}

// Reads byte 0 of the record's loaded data, so the record must hold data; tests use it to tell
// which stored record an element came from.
int FirstByte(__FCBaseData* record) {
    return static_cast<const uint8_t*>(record->GetDataPointer())[0];
}

// Fixture over the reference host; every test reaches the same record store through store().
class RecordCollectionsTest : public testsupport::HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        // Sets the store's inci field for the entry-detail tag; EntryDetailsTest, built on this
        // fixture, keeps its records under that tag.
        store().SetInciField(kEntryTag, InciField::kInci);
        // liveRecords is a global that every test record raises on construction and lowers on
        // destruction; resetting it makes each test's count cover only the objects that test made.
        liveRecords = 0;
    }
    RecordStore& store() { return RecordStore::Current(); }
    // Collects the first byte of each element in collection order, a compact picture of both order
    // and content.
    std::vector<int> FirstBytes(__FCCollectionData& collection) {
        std::vector<int> bytes;
        for (int i = 0; i < collection.GetCount(); ++i)
            bytes.push_back(FirstByte(collection.GetItemAt(i)));
        return bytes;
    }
    // The incis of an item as the store holds them: first byte of each, inci order.
    std::vector<int> StoredIncis(uint16_t item) {
        std::vector<int> bytes;
        for (const RecordKey& key : store().Keys(kInciTag))
            if (key.word1 == item) bytes.push_back(store().Get(kInciTag, key)[0]);
        return bytes;
    }
};

TEST_F(RecordCollectionsTest, LoadAllClonesEveryRecordOfTheTagInHostOrder) {
    // Items 1, 2 and 5 with first bytes 10, 20 and 50, so item 5 sits after a gap the walk must
    // step over.
    for (uint16_t item : {1, 2, 5}) store().Put(kItemTag, Key(item), Bytes(item * 10));
    Items items;
    items.LoadAll();
    EXPECT_EQ(FirstBytes(items), (std::vector<int>{10, 20, 50}));
    // The third element keeps the address of item 5, the record it was cloned from.
    EXPECT_EQ(static_cast<Item*>(items.GetItemAt(2))->GetItemNo(), 5);
    // Three clones are live; the working element used for the walk would make it four had it
    // survived.
    EXPECT_EQ(liveRecords, 3) << "the working element is deleted";

    // After item 2 is removed, a second load must drop the three earlier clones and hold only
    // items 1 and 5; two live records shows the old ones were deleted, not just unlinked.
    store().Remove(kItemTag, Key(2));
    items.LoadAll();
    EXPECT_EQ(FirstBytes(items), (std::vector<int>{10, 50})) << "a load replaces the content";
    EXPECT_EQ(liveRecords, 2);
}

// The walk starts at item 1, so with only item 2 stored nothing loads, and a live count of zero
// shows the working element is deleted on the empty path too.
TEST_F(RecordCollectionsTest, LoadAllOfATagWithoutItemOneIsEmpty) {
    store().Put(kItemTag, Key(2), Bytes(2));
    Items items;
    items.LoadAll();
    EXPECT_EQ(items.GetCount(), 0);
    EXPECT_EQ(liveRecords, 0);
}

TEST_F(RecordCollectionsTest, LoadAllForItemLoadsIncisInOrderUpToTheFirstMissingOne) {
    // Incis 0, 1 and 3 of item 4: inci 2 is missing, so the load stops after inci 1 and never
    // reaches inci 3.
    store().Put(kInciTag, Key(4, 0), Bytes(40));
    store().Put(kInciTag, Key(4, 1), Bytes(41));
    store().Put(kInciTag, Key(4, 3), Bytes(43));
    Incis incis;
    incis.LoadAllForItem(4);
    EXPECT_EQ(FirstBytes(incis), (std::vector<int>{40, 41}));
    // Item 9 has no incis; the reload empties the collection, and zero live records shows the two
    // earlier clones were deleted.
    incis.LoadAllForItem(9);
    EXPECT_EQ(incis.GetCount(), 0);
    EXPECT_EQ(liveRecords, 0);
}

TEST_F(RecordCollectionsTest, DeleteDataForItemDeletesFromTheHighestInciDown) {
    // Item 6 has incis 0 to 2 with first bytes 0 to 2; inci 0 of item 7 checks that only the asked
    // item is touched.
    for (uint16_t inci = 0; inci < 3; ++inci) store().Put(kInciTag, Key(6, inci), Bytes(inci));
    store().Put(kInciTag, Key(7, 0), Bytes(70));
    Incis incis;
    // Clearing the call log leaves only the calls DeleteDataForItem makes.
    store().ClearCalls();
    EXPECT_TRUE(incis.DeleteDataForItem(6));
    std::vector<int> deleted;
    for (const refhost::RecordCall& call : store().Calls())
        if (call.name == "FX_DeleteEData") deleted.push_back(call.address.word2);
    EXPECT_EQ(deleted, (std::vector<int>{2, 1, 0}));
    EXPECT_TRUE(StoredIncis(6).empty());
    EXPECT_EQ(StoredIncis(7), (std::vector<int>{70}));

    store().ClearCalls();
    EXPECT_TRUE(incis.DeleteDataForItem(6)) << "nothing to delete is success";
    // The second delete finds no inci of item 6 and makes no delete call at all.
    EXPECT_EQ(store().CountCalls("FX_DeleteEData"), 0);
    EXPECT_EQ(liveRecords, 0);
}

TEST_F(RecordCollectionsTest, DeleteDataForItemStopsAtTheFirstRefusedDeletion) {
    for (uint16_t inci = 0; inci < 3; ++inci) store().Put(kInciTag, Key(6, inci), Bytes(inci));
    // With the store refusing a deletion, the expected remainder {0, 1} shows inci 2 was deleted,
    // the refusal came at inci 1, and inci 0 was never tried.
    store().Faults().refuseDelete = 2;
    Incis incis;
    EXPECT_FALSE(incis.DeleteDataForItem(6));
    EXPECT_EQ(StoredIncis(6), (std::vector<int>{0, 1}));
    EXPECT_EQ(liveRecords, 0);
}

TEST_F(RecordCollectionsTest, SaveAllForItemMakesTheElementsTheItemsIncisInCollectionOrder) {
    // Incis 0, 1 and 2 of item 2 hold first bytes 1, 2 and 3.
    for (uint16_t inci = 0; inci < 3; ++inci) store().Put(kInciTag, Key(2, inci), Bytes(inci + 1));
    Incis incis;
    incis.LoadAllForItem(2);
    ASSERT_EQ(incis.GetCount(), 3);
    // DeleteItemAt removes the element without deleting it, so the test deletes it itself; the
    // collection is then {2, 3}.
    __FCBase* first = incis.GetItemAt(0);
    ASSERT_TRUE(incis.DeleteItemAt(0));
    delete first;
    // Index 1 now holds byte 3; removing it leaves {2}, and reinserting it at 0 gives {3, 2}.
    __FCBase* third = incis.GetItemAt(1);
    ASSERT_TRUE(incis.DeleteItemAt(1));
    incis.InsertItemAt(third, 0);  // the elements of incis 2 and 1, in that order

    // Saving rewrites item 2: the three old incis go and the two elements become incis 0 and 1, so
    // the store ends with {3, 2} and no inci 2.
    ASSERT_TRUE(incis.SaveAllForItem(2));
    EXPECT_EQ(StoredIncis(2), (std::vector<int>{3, 2}));
    EXPECT_EQ(static_cast<Inci*>(incis.GetItemAt(1))->GetItemInci(), 1)
        << "each element is addressed at its new record";
}

TEST_F(RecordCollectionsTest, SaveAllForItemWritesNothingWhenTheOldIncisCannotBeDeleted) {
    store().Put(kInciTag, Key(2, 0), Bytes(1));
    Incis incis;
    incis.LoadAllForItem(2);
    // Refusing FX_DeleteEData makes the first step of the save fail; no FX_CreateEData call shows
    // that nothing is written after a failed delete.
    host().Refuse("FX_DeleteEData");
    EXPECT_FALSE(incis.SaveAllForItem(2));
    EXPECT_EQ(store().CountCalls("FX_CreateEData"), 0);
}

TEST_F(RecordCollectionsTest, TwoNumberRecordsLoadFromTheStartUpToTheFirstMissingOne) {
    // Second numbers 3, 4, 5 and 7 under first number 1; 6 is missing.
    for (uint16_t second : {3, 4, 5, 7}) store().Put(kTwoTag, Key(1, second), Bytes(second));
    Twos twos;
    // Starting at 3 loads 3, 4 and 5 and stops at the missing 6, never reaching 7; starting at 6
    // loads nothing and empties the collection.
    twos.LoadAllForItem(1, 3);
    EXPECT_EQ(FirstBytes(twos), (std::vector<int>{3, 4, 5}));
    twos.LoadAllForItem(1, 6);
    EXPECT_EQ(twos.GetCount(), 0);
}

// Each test starts with a collection connected to entry 90 and loaded with its incis 0 to 2, first
// bytes 0 to 2.
class EntryDetailsTest : public RecordCollectionsTest {
protected:
    void SetUp() override {
        RecordCollectionsTest::SetUp();
        record.entryNumber = 90;
        // The entry reads its number from record, which is declared before entry and so outlives
        // it; details is declared last and is destroyed first.
        entry.reset(new FCNoteEntry(&record, nullptr, nullptr));
        for (uint16_t inci = 0; inci < 3; ++inci)
            store().Put(kEntryTag, RecordKey::Entry(90, inci), Bytes(inci));
        details.SetNoteEntry(entry.get());
        details.LoadAll();
    }
    EXENTRY record{};
    std::unique_ptr<FCNoteEntry> entry;
    EntryDetails details;
};

TEST_F(EntryDetailsTest, LoadAllLoadsEveryInciOfTheConnectedEntry) {
    EXPECT_EQ(FirstBytes(details), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(liveRecords, 3);
}

// Three ways to lose a usable entry: entry number 0, an entry without a record, and no entry at
// all; each LoadAll keeps the three elements rather than clearing them.
TEST_F(EntryDetailsTest, LoadAllWithoutAUsableEntryLeavesThePreviousElements) {
    record.entryNumber = 0;
    details.LoadAll();
    EXPECT_EQ(details.GetCount(), 3);
    FCNoteEntry noRecord(nullptr, nullptr, nullptr);
    details.SetNoteEntry(&noRecord);
    details.LoadAll();
    EXPECT_EQ(details.GetCount(), 3);
    details.SetNoteEntry(nullptr);
    details.LoadAll();
    EXPECT_EQ(details.GetCount(), 3);
}

TEST_F(EntryDetailsTest, DestroyItemAtDeletesTheRecordAndRenumbersTheLaterElements) {
    // DestroyItemAt hands the element back to the caller rather than deleting it, so the pointer
    // is taken first.
    __FCBaseData* removed = details.GetItemAt(0);
    EXPECT_TRUE(details.DestroyItemAt(0));
    delete removed;  // the caller owns the removed element
    // After inci 0 is destroyed, the elements holding bytes 1 and 2 are renumbered to incis 0 and
    // 1.
    ASSERT_EQ(details.GetCount(), 2);
    EXPECT_EQ(details.GetItemAt(0)->_GetAddressInci(), 0);
    EXPECT_EQ(details.GetItemAt(1)->_GetAddressInci(), 1);
    EXPECT_EQ(FirstBytes(details), (std::vector<int>{1, 2}));
    // The elements stay addressed at the host's records.
    EXPECT_EQ(store().Get(kEntryTag, RecordKey::Entry(90, 0)), Bytes(1));
    EXPECT_EQ(store().Get(kEntryTag, RecordKey::Entry(90, 1)), Bytes(2));
    EXPECT_EQ(store().Count(kEntryTag), 2);

    // Indexes 2 and -1 both lie outside the two remaining elements.
    EXPECT_FALSE(details.DestroyItemAt(2)) << "an index outside changes nothing";
    EXPECT_FALSE(details.DestroyItemAt(-1));
    EXPECT_EQ(details.GetCount(), 2);

    // Destroying index 1 leaves one element; destroying that last one answers false, yet the store
    // ends with no entry-detail records and the test still deletes the element it took.
    removed = details.GetItemAt(1);
    EXPECT_TRUE(details.DestroyItemAt(1));
    delete removed;
    removed = details.GetItemAt(0);
    EXPECT_FALSE(details.DestroyItemAt(0)) << "no elements remain";
    delete removed;
    EXPECT_EQ(store().Count(kEntryTag), 0);
}

TEST_F(RecordCollectionsTest, CustomTagReachesTheWorkingElementAndEveryCloneOnlyWhenSet) {
    // Item 1 is stored under both kItemTag and the custom tag, with first bytes 1 and 99, so the
    // byte shows which tag a load used.
    store().Put(kItemTag, Key(1), Bytes(1));
    store().Put(0x43555354, Key(1), Bytes(99));
    Items items;
    items.LoadAll();
    ASSERT_EQ(items.GetCount(), 1);
    // Without a custom tag, Fixed::Tag answers its template tag.
    EXPECT_EQ(items.GetItemAt(0)->Tag(), kItemTag);
    EXPECT_EQ(FirstByte(items.GetItemAt(0)), 1);

    // Fixed::Tag answers a nonzero custom tag instead; the clone carries the tag, and byte 99
    // shows the load read the custom tag's record.
    items.SetCustomTag(0x43555354);
    items.LoadAll();
    ASSERT_EQ(items.GetCount(), 1);
    EXPECT_EQ(items.GetItemAt(0)->GetCustomTag(), 0x43555354u);
    EXPECT_EQ(FirstByte(items.GetItemAt(0)), 99);
}

// Each qualified call runs that base's own ClassName, bypassing the "Fixed" override; several
// bases answer an ancestor's name, e.g. __FCInciOther answers "__FCOther" and both __FCPrefsBase
// and __FCEntryDetail answer "__FCBaseData".
TEST(RecordCollectionNamesTest, EveryRecordCollectionAnswersItsOwnClassName) {
    Items data;
    Incis incis;
    Twos twos;
    EntryDetails entries;
    EXPECT_STREQ(data.__FCCollectionData::ClassName(), "__FCCollectionData");
    EXPECT_STREQ(incis.__FCCollectionInciOther::ClassName(), "__FCCollectionInciOther");
    EXPECT_STREQ(twos.__FCCollectionDetail::ClassName(), "__FCCollectionDetail");
    EXPECT_STREQ(twos.__FCCollectionNoInciDetail::ClassName(), "__FCCollectionNoInciDetail");
    EXPECT_STREQ(entries.__FCCollectionEntryDetail::ClassName(), "__FCCollectionEntryDetail");
    Inci inci;
    PlainInci plainInci;
    Prefs prefs;
    EntryDetail entryDetail;
    Global global;
    CellDetail cell;
    Item item;
    EXPECT_STREQ(item.__FCNoInciOther::ClassName(), "__FCNoInciOther");
    EXPECT_STREQ(inci.__FCInciOther::ClassName(), "__FCOther");
    EXPECT_STREQ(inci.__FCOther::ClassName(), "__FCOther");
    EXPECT_STREQ(prefs.__FCPrefsBase::ClassName(), "__FCBaseData");
    EXPECT_STREQ(entryDetail.__FCEntryDetail::ClassName(), "__FCBaseData");
    EXPECT_STREQ(global.__FCGlobals::ClassName(), "__FCGlobals");
    EXPECT_STREQ(cell.__FCCellDetail::ClassName(), "__FCCellDetail");
    EXPECT_STREQ(plainInci.__FCInci::ClassName(), "__FCInci");
}

}  // namespace
