// Records that belong to one note of an entry (__FCEntryDetailNoteID), through a note detail
// kind of the test's own: finding a note's record by its note ID, saving it (create or
// overwrite), erasing it, and the note's entry flag.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "framework/entries/__FCEntryDetailNoteID.h"
#include "refhost/RecordStore.h"
#include "tests/entries/EntryTestSupport.h"

namespace {

using entrytest::EntryFixture;
using refhost::InciField;
using refhost::RecordKey;
using refhost::RecordStore;

// The store keeps this kind's records under this tag; SetUp registers it for inci addressing.
constexpr uint32_t kNoteModTag = 0x544E4D44;  // 'T','N','M','D'

#pragma pack(push, 1)
// Packed to 12 bytes with no padding, which is the default DataSizeLoad; the note ID must sit at
// offset 0, where _MatchesNoteID reads it.
struct NoteModRecord {
    int16_t noteID;  // +0
    int16_t value;   // +2
    uint8_t rest[8];
};
#pragma pack(pop)

// A note detail kind: the note ID at offset 0, announced by the note detail flag. `loadSize`
// lets a test make the kind claim a record larger than the scan buffer.
class NoteMod : public __FCEntryDetailNoteID {
public:
    // The zeroed record makes a new object blank: note ID 0, value 0 and, until Fill, no data to
    // save.
    explicit NoteMod(int loadSize = sizeof(NoteModRecord)) : _loadSize(loadSize) {
        std::memset(&_record, 0, sizeof _record);
    }
    uint32_t Tag() override { return kNoteModTag; }
    int DataSizeLoad() override { return _loadSize; }
    // Loads land in the embedded record, so the object owns no heap buffer.
    void* Allocate() override { return &_record; }
    // A new object keeps the claimed load size.
    __FCBaseData* CreateObject() override { return new NoteMod(_loadSize); }
    void _SetNoteID(short id) override { _record.noteID = id; }
    // Reads the first two bytes of the raw record; memcpy avoids assuming the buffer is aligned
    // for int16_t.
    bool _MatchesNoteID(void* record, short id) override {
        int16_t stored;
        std::memcpy(&stored, record, sizeof stored);
        return stored == id;
    }
    // The tests observe this as kEntryNoteDetailFlag on the note's entry.
    void _SetNoteFlag(FCNote* note, bool state) override { note->_SetNoteDetailEntryFlag(state); }

    // Makes the object hold a record with this value, ready to save.
    void Fill(int16_t value) {
        _record.value = value;
        // Without _SetData the object holds nothing, and SaveAt returns false with no create call,
        // as the blank case shows.
        _SetData(&_record, sizeof _record);
    }
    // Public so tests can check the note ID that SaveAt wrote into the record.
    NoteModRecord _record;

private:
    int _loadSize;
};

// Bytes as the store holds a record: note ID then value in host byte order, the rest zero; size
// lets a record exceed 12 bytes.
std::vector<uint8_t> Stored(int16_t noteID, int16_t value, size_t size = sizeof(NoteModRecord)) {
    std::vector<uint8_t> bytes(size, 0);
    std::memcpy(&bytes[0], &noteID, 2);
    std::memcpy(&bytes[2], &value, 2);
    return bytes;
}

class NoteDetailTest : public EntryFixture {
protected:
    // Registered after the base SetUp so this kind's tag is addressed by inci in the current
    // store.
    void SetUp() override {
        EntryFixture::SetUp();
        store().SetInciField(kNoteModTag, InciField::kInci);
    }
    RecordStore& store() { return RecordStore::Current(); }
    // Key for the record at this inci under the entry's number, the form Put, Get and Has expect.
    RecordKey At(FCNoteEntry* entry, int inci) {
        return RecordKey::Entry(entry->GetEntryNumber(), static_cast<uint16_t>(inci));
    }
    bool Flag(FCNoteEntry* entry) { return (entry->GetEntryFlags() & kEntryNoteDetailFlag) != 0; }
    // Sum of the four entry-data calls, so a test can show an operation never reached the host.
    int HostCalls() {
        return store().CountCalls("FX_LoadEData") + store().CountCalls("FX_SaveEData") +
               store().CountCalls("FX_CreateEData") + store().CountCalls("FX_DeleteEData");
    }
};

// The chord's notes have IDs 1, 2 and 3, with records at inci 0 for ID 3 and inci 1 for ID 1. The
// scan returns the inci, ID 2 has none and answers -1, and a null note also gives -1.
TEST_F(NoteDetailTest, ScanFindsTheRecordOfTheNoteByItsID) {
    Load("N0:1024x3 R1024:3072");
    FCNoteEntry* chord = Entry(0);
    store().Put(kNoteModTag, At(chord, 0), Stored(3, 30));
    store().Put(kNoteModTag, At(chord, 1), Stored(1, 10));
    NoteMod mod;
    EXPECT_EQ(1, mod._ScanForNoteID(chord->GetItemAt(0)));  // note ID 1
    EXPECT_EQ(-1, mod._ScanForNoteID(chord->GetItemAt(1)));
    EXPECT_EQ(0, mod._ScanForNoteID(chord->GetItemAt(2)));
    EXPECT_EQ(-1, mod._ScanForNoteID(nullptr));
}

// The high note has ID 2. Its first save creates inci 0, records the entry number and sets the
// flag. The low note's save creates inci 1. The second save of the high note finds inci 0 by its
// note ID and overwrites it, so the store still holds two records.
TEST_F(NoteDetailTest, SaveAtCreatesARecordOnceAndThenOverwritesIt) {
    Load("N0:1024x2 R1024:3072");
    FCNoteEntry* chord = Entry(0);
    FCNote* low = chord->GetItemAt(0);
    FCNote* high = chord->GetItemAt(1);

    NoteMod mod;
    mod.Fill(5);
    ASSERT_TRUE(mod.SaveAt(high));
    EXPECT_EQ(0, mod.GetItemInci());
    EXPECT_EQ(chord->GetEntryNumber(), mod.GetEntryNumber());
    EXPECT_TRUE(Flag(chord));
    EXPECT_EQ(Stored(2, 5), store().Get(kNoteModTag, At(chord, 0)));

    NoteMod other;
    other.Fill(6);
    ASSERT_TRUE(other.SaveAt(low));
    EXPECT_EQ(1, other.GetItemInci());

    mod.Fill(7);
    ASSERT_TRUE(mod.SaveAt(high));
    EXPECT_EQ(0, mod.GetItemInci()) << "same record, overwritten";
    EXPECT_EQ(Stored(2, 7), store().Get(kNoteModTag, At(chord, 0)));
    EXPECT_EQ(2, store().Count(kNoteModTag));
}

// Note ID 2 has no record, so SaveAt must create one; with the create refused it returns false and
// leaves the address unset and the flag clear, while Put stored the inci 0 record without touching
// flags.
TEST_F(NoteDetailTest, RefusedOrImpossibleSavesChangeNeitherAddressNorFlag) {
    Load("N0:1024x2 R1024:3072");
    FCNoteEntry* chord = Entry(0);
    FCNote* note = chord->GetItemAt(1);
    store().Put(kNoteModTag, At(chord, 0), Stored(1, 10));

    NoteMod mod;
    mod.Fill(4);
    const EnigmaAddress before = mod.GetRecordAddress();
    host().Refuse("FX_CreateEData");
    EXPECT_FALSE(mod.SaveAt(note));
    host().Refuse("FX_CreateEData", false);
    EXPECT_EQ(0, std::memcmp(&before, &mod.GetRecordAddress(), sizeof before));
    EXPECT_FALSE(Flag(chord));
    EXPECT_EQ(2, mod._record.noteID) << "the record keeps the note ID";

    // A blank object has nothing to write.
    NoteMod blank;
    // Counts creates so the blank save can be shown to make none.
    const long creates = host().CallCount("FX_CreateEData");
    EXPECT_FALSE(blank.SaveAt(note));
    EXPECT_EQ(creates, host().CallCount("FX_CreateEData"));
    EXPECT_FALSE(Flag(chord));
}

// An entry number of 0 is written straight into the entry record. Save, erase and scan must all
// stop before any host call, and restoring the number shows the record stored under the real
// number survives.
TEST_F(NoteDetailTest, EntryNumberZeroHasNoRecordsToSaveOrErase) {
    Load("N0:1024x2 R1024:3072");
    FCNoteEntry* chord = Entry(0);
    const uint32_t number = chord->GetEntryNumber();
    store().Put(kNoteModTag, At(chord, 0), Stored(1, 10));
    chord->_GetEntryRecord()->entryNumber = 0;
    store().ClearCalls();
    NoteMod mod;
    mod.Fill(3);
    EXPECT_FALSE(mod.SaveAt(chord->GetItemAt(0)));
    EXPECT_FALSE(mod.EraseAt(chord->GetItemAt(0)));
    EXPECT_EQ(-1, mod._ScanForNoteID(chord->GetItemAt(0)));
    EXPECT_EQ(0, HostCalls());
    EXPECT_FALSE(Flag(chord));
    chord->_GetEntryRecord()->entryNumber = number;
    EXPECT_TRUE(store().Has(kNoteModTag, At(chord, 0)));
}

// Two records, inci 0 for ID 1 and inci 1 for ID 2; a successful erase leaves inci -1 with the
// entry number kept, and the flag stays while any record of the kind remains.
TEST_F(NoteDetailTest, EraseAtClearsTheFlagOnlyWhenNoRecordOfTheKindRemains) {
    Load("N0:1024x2 R1024:3072");
    FCNoteEntry* chord = Entry(0);
    NoteMod mod;
    mod.Fill(1);
    ASSERT_TRUE(mod.SaveAt(chord->GetItemAt(0)));
    ASSERT_TRUE(mod.SaveAt(chord->GetItemAt(1)));
    ASSERT_TRUE(Flag(chord));

    NoteMod eraser;
    ASSERT_TRUE(eraser.EraseAt(chord->GetItemAt(0)));
    EXPECT_EQ(-1, eraser.GetItemInci());
    EXPECT_EQ(chord->GetEntryNumber(), eraser.GetEntryNumber());
    EXPECT_TRUE(Flag(chord)) << "the other note's record moved down to inci 0";
    EXPECT_EQ(0, eraser._ScanForNoteID(chord->GetItemAt(1)));

    // A note without a record: nothing to delete, the host is not asked.
    const int deletes = store().CountCalls("FX_DeleteEData");
    // ID 1 has no record now, so the scan finds nothing and no delete is sent.
    EXPECT_FALSE(eraser.EraseAt(chord->GetItemAt(0)));
    EXPECT_EQ(deletes, store().CountCalls("FX_DeleteEData"));
    EXPECT_TRUE(Flag(chord));

    // A refused delete changes nothing.
    host().Refuse("FX_DeleteEData");
    // A fresh object: the refused delete leaves it at the inci its scan found, 0, with no entry
    // number, and the record and flag stay in place.
    NoteMod refused;
    EXPECT_FALSE(refused.EraseAt(chord->GetItemAt(1)));
    host().Refuse("FX_DeleteEData", false);
    EXPECT_EQ(0, refused.GetItemInci());
    EXPECT_EQ(0u, refused.GetEntryNumber());
    EXPECT_TRUE(Flag(chord));

    // Deleting the last record of the kind clears the flag.
    ASSERT_TRUE(eraser.EraseAt(chord->GetItemAt(1)));
    EXPECT_FALSE(Flag(chord));
    EXPECT_EQ(0, store().Count(kNoteModTag));
}

// Records are 400 bytes and the kind claims 400, yet each load the scan makes offers only 208
// bytes of room; finding ID 2 takes two loads, inci 0 then inci 1.
TEST_F(NoteDetailTest, ScanNeverOffersTheHostMoreRoomThanItsBuffer) {
    Load("N0:1024x2 R1024:3072");
    FCNoteEntry* chord = Entry(0);
    // The kind claims 400-byte records; the host holds such records.
    store().Put(kNoteModTag, At(chord, 0), Stored(1, 10, 400));
    store().Put(kNoteModTag, At(chord, 1), Stored(2, 20, 400));
    NoteMod large(400);
    store().ClearCalls();
    EXPECT_EQ(1, large._ScanForNoteID(chord->GetItemAt(1)));
    ASSERT_EQ(2u, store().Calls().size());
    for (const refhost::RecordCall& call : store().Calls()) EXPECT_EQ(208, call.size);
}

}  // namespace
