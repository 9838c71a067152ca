// Articulation records of entries: the record and its flag, the collection of an entry's
// articulations, the entry's articulation cache and copying articulations between entries.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "framework/entries/FCArticulations.h"
#include "refhost/RecordStore.h"
#include "tests/entries/EntryTestSupport.h"

namespace {

using entrytest::EntryFixture;
using refhost::RecordKey;
using refhost::RecordStore;

constexpr uint32_t kTag = FCArticulation::kTag;

// An articulation record using definition `definition`; `mark` fills the carried bytes.
std::vector<uint8_t> Record(int definition, uint8_t mark = 0) {
    std::vector<uint8_t> bytes(10, mark);
    // The definition goes low byte first into bytes 0 and 1, and the other eight bytes carry mark.
    // Definition 7 with mark 0xA1 gives 07 00 A1 A1 and so on.
    bytes[0] = static_cast<uint8_t>(definition & 0xFF);
    bytes[1] = static_cast<uint8_t>((definition >> 8) & 0xFF);
    return bytes;
}

class FCArticulationTest : public EntryFixture {
protected:
    // The record store of the current test host, keyed by tag and by entry number plus inci.
    RecordStore& store() { return RecordStore::Current(); }
    // Stores articulations with these definitions at incis 0, 1, ... of an entry.
    void Give(FCNoteEntry* entry, const std::vector<int>& definitions) {
        // Inci i gets mark 0xA0 + i, so records of the same definition still differ in their
        // carried bytes.
        for (size_t i = 0; i < definitions.size(); ++i)
            store().Put(kTag, RecordKey::Entry(entry->GetEntryNumber(), static_cast<uint16_t>(i)),
                        Record(definitions[i], static_cast<uint8_t>(0xA0 + i)));
    }
    // Definitions of the entry's records in inci order, as a walk of the host's records sees
    // them (stopping at the first missing inci).
    std::vector<int> Walk(FCNoteEntry* entry) {
        // Loads the whole collection for the entry and lists each item's ID, which is the
        // definition stored in the record.
        FCArticulations all;
        all.SetNoteEntry(entry);
        all.LoadAll();
        std::vector<int> definitions;
        for (int i = 0; i < all.GetCount(); ++i) definitions.push_back(all.GetItemAt(i)->GetID());
        return definitions;
    }
    // Every inci stored for the entry, gaps included.
    std::vector<int> StoredIncis(FCNoteEntry* entry) {
        std::vector<int> incis;
        // Reads the keys straight from the store, so a record beyond a gap, which Walk would not
        // reach, is still counted.
        for (const RecordKey& key : store().Keys(kTag))
            if (key.EntryNumber() == entry->GetEntryNumber()) incis.push_back(key.inci);
        return incis;
    }
};

// A fresh articulation is ten zero bytes. Its entry-flag setter sets and clears only the
// articulation flag of the given entry.
TEST_F(FCArticulationTest, RecordIsBlankAtFirstAndItsFlagIsTheArticulationFlag) {
    Load("N0:1024 R1024:3072");
    FCArticulation articulation;
    EXPECT_STREQ("FCArticulation", articulation.ClassName());
    EXPECT_EQ(0x6564494Du, articulation.Tag());
    EXPECT_EQ(10, articulation.DataSizeLoad());
    const uint8_t zero[10] = {};
    EXPECT_EQ(0, std::memcmp(articulation._GetArticulationRecord(), zero, 10));
    FCArticulations list;
    EXPECT_STREQ("FCArticulations", list.ClassName());
    std::unique_ptr<__FCBaseData> element(list.CreateElement());
    EXPECT_STREQ("FCArticulation", element->ClassName());

    const uint32_t before = Entry(0)->GetEntryFlags();
    articulation._SetEntryFlag(Entry(0), true);
    EXPECT_EQ(before | kEntryArticulationFlag, Entry(0)->GetEntryFlags());
    articulation._SetEntryFlag(Entry(0), false);
    EXPECT_EQ(before, Entry(0)->GetEntryFlags());
}

// A blank source has nothing to give: its clone has size 0 and cannot be saved, and cloning memory
// from it leaves the loaded record's ID 6 and size 10 as they were.
TEST_F(FCArticulationTest, CloneCopiesOnlyARecordTheSourceHolds) {
    Load("N0:1024 R1024:3072");
    Give(Entry(0), {6});
    FCArticulation loaded;
    loaded.SetNoteEntry(Entry(0));
    ASSERT_TRUE(loaded.LoadFirst());
    FCArticulation blank;
    std::unique_ptr<__FCBaseData> emptyClone(blank.CreateClone());
    EXPECT_EQ(0, emptyClone->GetDataSize());
    EXPECT_FALSE(emptyClone->Save());
    loaded.CloneMemoryFrom(&blank);
    EXPECT_EQ(6, loaded.GetID());
    EXPECT_EQ(10, loaded.GetDataSize());

    // The clone's record pointer is its own data pointer, holding the same ten bytes as the
    // source.
    std::unique_ptr<__FCBaseData> clone(loaded.CreateClone());
    auto* copy = static_cast<FCArticulation*>(clone.get());
    EXPECT_EQ(10, copy->GetDataSize());
    EXPECT_EQ(copy->_GetArticulationRecord(), copy->GetDataPointer());
    EXPECT_EQ(0, std::memcmp(copy->_GetArticulationRecord(), loaded._GetArticulationRecord(), 10));
}

// Records at incis 0 and 1 load as two items. ContainsID matches definitions, so 4 and 0 are
// absent, and an entry with no records finds nothing.
TEST_F(FCArticulationTest, CollectionLoadsEveryArticulationAndFindsDefinitions) {
    Load("N0:1024 N1024:1024 R2048:2048");
    Give(Entry(0), {3, 7});
    FCArticulations list;
    list.SetNoteEntry(Entry(0));
    list.LoadAll();
    ASSERT_EQ(2, list.GetCount());
    EXPECT_EQ(1, list.GetItemAt(1)->GetItemInci());
    struct Case {
        short id;
        bool found;
    };
    const Case cases[] = {{3, true}, {7, true}, {4, false}, {0, false}};
    for (const Case& c : cases) EXPECT_EQ(c.found, list.ContainsID(c.id)) << c.id;
    FCArticulations none;
    none.SetNoteEntry(Entry(1));
    none.LoadAll();
    EXPECT_FALSE(none.ContainsID(0));
}

// A load that finds nothing leaves the cache as it was: null at first, and the two-item cache
// later. A load that finds records replaces it.
TEST_F(FCArticulationTest, CacheIsReplacedOnlyByALoadThatFindsArticulations) {
    Load("N0:1024 R1024:3072");
    EXPECT_EQ(nullptr, Entry(0)->GetArticulationCache());
    Entry(0)->CacheArticulations();
    EXPECT_EQ(nullptr, Entry(0)->GetArticulationCache()) << "nothing to cache";

    Give(Entry(0), {4});
    Entry(0)->CacheArticulations();
    FCArticulations* first = Entry(0)->GetArticulationCache();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(1, first->GetCount());

    Give(Entry(0), {4, 5});
    Entry(0)->CacheArticulations();
    ASSERT_NE(nullptr, Entry(0)->GetArticulationCache());
    EXPECT_EQ(2, Entry(0)->GetArticulationCache()->GetCount());

    // The records are gone: the earlier cache stays.
    store().Remove(kTag, RecordKey::Entry(Entry(0)->GetEntryNumber(), 1));
    store().Remove(kTag, RecordKey::Entry(Entry(0)->GetEntryNumber(), 0));
    FCArticulations* kept = Entry(0)->GetArticulationCache();
    Entry(0)->CacheArticulations();
    EXPECT_EQ(kept, Entry(0)->GetArticulationCache());
    EXPECT_EQ(2, kept->GetCount());
}

// One copy case. refuseNthSave picks which save the store refuses, and answer is the count
// AddArticulations returns.
struct AddCase {
    const char* name;
    std::vector<int> target;  // definitions the target has
    std::vector<int> source;
    bool skipExisting;
    int refuseNthSave;  // 0: the host accepts every save
    int answer;
    std::vector<int> after;  // the target's articulations as a walk sees them
};

// In "skip existing", 1 and 3 are copied after the target's 2, answering 2. In "refused middle",
// the copy of 2 is lost and 3 is saved at inci 1, so no gap opens. In "refused first", the target
// keeps 5 and gains only 2.
TEST_F(FCArticulationTest, AddArticulationsSavesCopiesAfterTheTargetsOwnWithoutGaps) {
    const AddCase cases[] = {
        {"plain copy", {}, {1, 2, 3}, false, 0, 3, {1, 2, 3}},
        {"after existing", {9}, {1, 2}, false, 0, 2, {9, 1, 2}},
        {"duplicates kept", {2}, {1, 2, 3}, false, 0, 3, {2, 1, 2, 3}},
        {"skip existing", {2}, {1, 2, 3}, true, 0, 2, {2, 1, 3}},
        {"skip first two", {1, 2}, {1, 2, 3, 4}, true, 0, 2, {1, 2, 3, 4}},
        {"refused middle", {}, {1, 2, 3}, false, 2, 2, {1, 3}},
        {"refused first", {5}, {1, 2}, false, 1, 1, {5, 2}},
        {"source has none", {5}, {}, false, 0, 0, {5}},
    };
    for (const AddCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a reset host and a fresh score and cell.
        host().Reset();
        MakeScore(2, 3);
        Load("N0:1024 N1024:1024 R2048:2048");
        FCNoteEntry* target = Entry(0);
        FCNoteEntry* source = Entry(1);
        Give(target, c.target);
        Give(source, c.source);
        const uint32_t flagsBefore = target->GetEntryFlags();
        // The fault is armed only around the copy, so the earlier Give saves and the later walks
        // are not affected.
        store().Faults().refuseSave = c.refuseNthSave;
        EXPECT_EQ(c.answer, target->AddArticulations(source, c.skipExisting));
        store().Faults().refuseSave = 0;
        EXPECT_EQ(c.after, Walk(target));
        // No gaps: every stored inci is reached by the walk.
        EXPECT_EQ(c.after.size(), StoredIncis(target).size());
        // The articulation flag is set exactly when at least one copy was saved. When none was, no
        // flag of the target changes.
        EXPECT_EQ(c.answer > 0, (target->GetEntryFlags() & kEntryArticulationFlag) != 0);
        if (c.answer == 0) {
            EXPECT_EQ(flagsBefore, target->GetEntryFlags());
        }
        EXPECT_EQ(c.source, Walk(source)) << "the source's records stay";
        // Dropping the cell must release every frame the case took from the host.
        cell_.reset();
        EXPECT_EQ(0, host().FramesOutstanding());
    }
}

TEST_F(FCArticulationTest, AddArticulationsFromACacheLeavesTheCacheAddressingTheSource) {
    Load("N0:1024 N1024:1024 R2048:2048");
    FCNoteEntry* target = Entry(0);
    FCNoteEntry* source = Entry(1);
    Give(source, {7, 8});
    source->CacheArticulations();
    FCArticulations* cache = source->GetArticulationCache();
    ASSERT_NE(nullptr, cache);
    // The cache is what is copied, even where it differs from the document.
    cache->GetItemAt(1)->SetID(11);

    // The target gets 7 and 11 from the cache, while the source's stored second record still holds
    // 8.
    EXPECT_EQ(2, target->AddArticulations(source, false));
    EXPECT_EQ((std::vector<int>{7, 11}), Walk(target));
    // Copying must not move the cache: same pointer, items still keyed by the source's entry
    // number at incis 0 and 1, and no note entry set.
    EXPECT_EQ(cache, source->GetArticulationCache());
    ASSERT_EQ(2, cache->GetCount());
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(source->GetEntryNumber(), cache->GetItemAt(i)->GetEntryNumber());
        EXPECT_EQ(i, cache->GetItemAt(i)->GetItemInci());
    }
    EXPECT_EQ(nullptr, cache->GetItemAt(0)->GetNoteEntry());
    // Saving the cache writes to the source, never over the target's copies.
    ASSERT_TRUE(cache->GetItemAt(1)->Save());
    // After the save the source's stored record reads 11, and the target's copies are untouched.
    EXPECT_EQ((std::vector<int>{7, 11}), Walk(source));
    EXPECT_EQ((std::vector<int>{7, 11}), Walk(target));
}

// Clearing the entry number leaves the target unnumbered: the copy answers 0, makes no
// FX_SaveEData call and sets no flag. A null source also answers 0, numbered or not.
TEST_F(FCArticulationTest, AddArticulationsToAnUnnumberedEntrySavesNothing) {
    Load("N0:1024 N1024:1024 R2048:2048");
    Give(Entry(1), {1, 2});
    const uint32_t number = Entry(0)->GetEntryNumber();
    Entry(0)->_GetEntryRecord()->entryNumber = 0;
    store().ClearCalls();
    EXPECT_EQ(0, Entry(0)->AddArticulations(Entry(1), false));
    EXPECT_EQ(0, store().CountCalls("FX_SaveEData"));
    EXPECT_EQ(0u, Entry(0)->GetEntryFlags() & kEntryArticulationFlag);
    EXPECT_EQ(0, Entry(0)->AddArticulations(nullptr, false));
    Entry(0)->_GetEntryRecord()->entryNumber = number;
    EXPECT_EQ(0, Entry(0)->AddArticulations(nullptr, false));
}

}  // namespace
