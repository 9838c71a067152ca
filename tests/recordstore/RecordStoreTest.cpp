// The reference host's record store through the record wrappers: create (the host picks the
// number marked 0xFFFF), load, change, save, load again, delete (later incis close the gap),
// walks in address order, older layouts, tuplet records kept with the document's entries, and
// the fault switches.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "hostapi/EnigmaData.h"
#include "hostapi/FXWrappers.h"
#include "platform/Registry.h"
#include "refhost/RecordStore.h"
#include "tests/support/HostFixture.h"

namespace {

using refhost::InciField;
using refhost::RecordKey;
using refhost::RecordStore;

constexpr uint32_t kItemTag = 0x41424344;    // item and inci records (inci in word 2)
constexpr uint32_t kDetailTag = 0x65644454;  // entry details (inci at byte 4)

RecordKey Key(uint16_t word1, uint16_t word2 = 0, uint16_t inci = 0) {
    RecordKey key;
    key.word1 = word1;
    key.word2 = word2;
    key.inci = inci;
    return key;
}

std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<uint8_t> bytes;
    for (int v : values) bytes.push_back(static_cast<uint8_t>(v));
    return bytes;
}

class RecordStoreTest : public testsupport::HostFixture {
protected:
    // The fixture's own SetUp runs first; only then is the detail tag registered on the store,
    // with its inci taken from the key's inci field and with its records marked as belonging to
    // entries.
    void SetUp() override {
        HostFixture::SetUp();
        store().SetInciField(kDetailTag, InciField::kInci);
        store().SetEntryDetailTag(kDetailTag, true);
    }
    // The store is looked up anew on each call rather than kept, so the last test still reaches
    // the right store after host().Reset().
    RecordStore& store() { return RecordStore::Current(); }

    // Loads into a zeroed buffer of room bytes, then shrinks it to the size the host reports. An
    // empty result means the load failed, so a zero-length record cannot be told apart from a
    // failure. With the default room of 4, a 6-byte record comes back as its first 4 bytes.
    std::vector<uint8_t> Load(uint32_t tag, EnigmaAddress address, int32_t room = 4) {
        std::vector<uint8_t> bytes(static_cast<size_t>(room), 0);
        int32_t size = room;
        if (!FX_LoadEData(tag, &address, bytes.data(), &size, kHostVersionWord)) return {};
        bytes.resize(static_cast<size_t>(size));
        return bytes;
    }
};

// asked is the address handed to create, with 0xFFFF in the field the host must fill. made is the
// address the host is expected to write back.
struct CreateCase {
    const char* kind;
    uint32_t tag;
    EnigmaAddress asked;
    EnigmaAddress made;
};

// Worked cases: items 1, 4 and 7 exist, so the next item is 8. Item 7 holds incis 0 and 1, giving
// 2. Item 9 is empty, giving 0. Item 4 holds only second number 0, giving 1. Entry 300 holds incis
// 0 and 1, giving 2. An unused tag starts at item 1. The cases share one store and run in order:
// once item 9 exists after the third case, running the first case again would give 10.
TEST_F(RecordStoreTest, CreateChoosesTheNumberMarkedMinusOneForEachAddressingKind) {
    store().Put(kItemTag, Key(1), Bytes({1}));
    store().Put(kItemTag, Key(4), Bytes({4}));
    store().Put(kItemTag, Key(7, 0), Bytes({70}));
    store().Put(kItemTag, Key(7, 1), Bytes({71}));
    store().Put(kDetailTag, Key(300, 0, 0), Bytes({0}));
    store().Put(kDetailTag, Key(300, 0, 1), Bytes({1}));
    const CreateCase cases[] = {
        {"item: next item number", kItemTag, {0xFFFF, 0xFFFF, 0, 0}, {8, 0, 0, 0}},
        {"item and inci: next inci of item 7", kItemTag, {7, 0xFFFF, 0, 0}, {7, 2, 0, 0}},
        {"item and inci: first inci of item 9", kItemTag, {9, 0xFFFF, 0, 0}, {9, 0, 0, 0}},
        {"two numbers: next second number", kItemTag, {4, 0xFFFF, 0, 0}, {4, 1, 0, 0}},
        {"entry detail: next inci of entry 300", kDetailTag, {300, 0, 0xFFFF, 0}, {300, 0, 2, 0}},
        {"entry detail: first inci of entry 0x10001", kDetailTag, {1, 1, 0xFFFF, 0}, {1, 1, 0, 0}},
        {"first item of an empty tag", 0x5A5A5A5A, {0xFFFF, 0xFFFF, 0, 0}, {1, 0, 0, 0}},
    };
    for (const CreateCase& c : cases) {
        SCOPED_TRACE(c.kind);
        EnigmaAddress address = c.asked;
        const std::vector<uint8_t> record = Bytes({9, 9});
        // ASSERT stops the case on a refused create. The record is then read back under the key
        // rebuilt from the address the host wrote.
        ASSERT_EQ(FX_CreateEData(c.tag, &address, record.data(), 2, kHostVersionWord), 1);
        EXPECT_EQ(address.word1, c.made.word1);
        EXPECT_EQ(address.word2, c.made.word2);
        EXPECT_EQ(address.inci, c.made.inci);
        EXPECT_EQ(store().Get(c.tag, RecordKey::FromBytes(&address)), record);
    }
}

// The address carries no 0xFFFF marker, so create must use it as given. An existing record there
// makes the call return 0 and keeps the old bytes.
TEST_F(RecordStoreTest, CreateAtAnAddressThatIsTakenIsRefused) {
    store().Put(kItemTag, Key(2), Bytes({2}));
    EnigmaAddress address = {2, 0, 0, 0};
    const uint8_t byte = 5;
    EXPECT_EQ(FX_CreateEData(kItemTag, &address, &byte, 1, kHostVersionWord), 0);
    EXPECT_EQ(store().Get(kItemTag, Key(2)), Bytes({2}));
}

// The highest number in use is 0xFFFE in each field (item number, inci of item 3, inci of entry
// 9). The next number would be 0xFFFF, the very value that asks for a number. Each such create
// must return 0 and leave the address byte-for-byte unchanged; the counts show no record was
// added.
TEST_F(RecordStoreTest, CreateIsRefusedWhenTheNextNumberWouldNotFitItsField) {
    store().Put(kItemTag, Key(0xFFFE), Bytes({1}));
    store().Put(kItemTag, Key(3, 0xFFFE), Bytes({2}));
    store().Put(kDetailTag, Key(9, 0, 0xFFFE), Bytes({3}));
    const uint8_t byte = 5;
    const EnigmaAddress asked[] = {{0xFFFF, 0xFFFF, 0, 0}, {3, 0xFFFF, 0, 0}};
    // The loop copies each address, so every case starts from its own asked value.
    for (EnigmaAddress address : asked) {
        const EnigmaAddress before = address;
        EXPECT_EQ(FX_CreateEData(kItemTag, &address, &byte, 1, kHostVersionWord), 0);
        EXPECT_EQ(std::memcmp(&address, &before, sizeof address), 0);
    }
    EnigmaAddress detail = {9, 0, 0xFFFF, 0};
    EXPECT_EQ(FX_CreateEData(kDetailTag, &detail, &byte, 1, kHostVersionWord), 0);
    EXPECT_EQ(store().Count(kItemTag), 2);
    EXPECT_EQ(store().Count(kDetailTag), 1);
}

// Load's default room of 4 matches the 4-byte record exactly. After the delete the load fails and
// returns empty, and a second delete of the same address returns 0.
TEST_F(RecordStoreTest, RecordRoundTripCreateLoadChangeSaveLoadDelete) {
    EnigmaAddress address = {0xFFFF, 0xFFFF, 0, 0};
    std::vector<uint8_t> record = Bytes({1, 2, 3, 4});
    ASSERT_EQ(FX_CreateEData(kItemTag, &address, record.data(), 4, kHostVersionWord), 1);
    EXPECT_EQ(Load(kItemTag, address), record);

    record[2] = 33;
    ASSERT_EQ(FX_SaveEData(kItemTag, &address, record.data(), 4, kHostVersionWord), 1);
    EXPECT_EQ(Load(kItemTag, address), record);

    ASSERT_EQ(FX_DeleteEData(kItemTag, &address, kHostVersionWord), 1);
    EXPECT_TRUE(Load(kItemTag, address).empty());
    EXPECT_EQ(FX_DeleteEData(kItemTag, &address, kHostVersionWord), 0) << "already gone";
}

// Deleting inci 1 of item 5 moves incis 2 and 3 down to 1 and 2 and frees inci 3. Item 6's inci 3
// has the same inci number but stays. The detail tag behaves the same way through its inci field:
// entry 40 goes from 0, 1, 2 to 0, 1.
TEST_F(RecordStoreTest, DeletingAnInciMovesTheLaterIncisDownAndLeavesOtherItems) {
    for (uint16_t inci = 0; inci < 4; ++inci) store().Put(kItemTag, Key(5, inci), Bytes({inci}));
    store().Put(kItemTag, Key(6, 3), Bytes({63}));
    for (uint16_t inci = 0; inci < 3; ++inci)
        store().Put(kDetailTag, Key(40, 0, inci), Bytes({inci}));

    EnigmaAddress address = {5, 1, 0, 0};
    ASSERT_EQ(FX_DeleteEData(kItemTag, &address, kHostVersionWord), 1);
    EXPECT_EQ(store().Get(kItemTag, Key(5, 0)), Bytes({0}));
    EXPECT_EQ(store().Get(kItemTag, Key(5, 1)), Bytes({2}));
    EXPECT_EQ(store().Get(kItemTag, Key(5, 2)), Bytes({3}));
    EXPECT_FALSE(store().Has(kItemTag, Key(5, 3)));
    EXPECT_EQ(store().Get(kItemTag, Key(6, 3)), Bytes({63}));

    address = {40, 0, 0, 0};
    ASSERT_EQ(FX_DeleteEData(kDetailTag, &address, kHostVersionWord), 1);
    EXPECT_EQ(store().Get(kDetailTag, Key(40, 0, 0)), Bytes({1}));
    EXPECT_EQ(store().Get(kDetailTag, Key(40, 0, 1)), Bytes({2}));
    EXPECT_EQ(store().Count(kDetailTag), 2);
}

// The walk starts at item 1, which holds no record. Next goes to the following address in the tag:
// 2, 3, 9. The record at 5 under the neighbouring tag is never visited. A null buffer of size 0
// moves the address without loading. Previous then starts at 9, so it yields 3 and 2 and stops at
// 2.
TEST_F(RecordStoreTest, NextAndPreviousWalkTheTagInAddressOrderAndStopAtTheEnds) {
    for (uint16_t item : {2, 3, 9}) store().Put(kItemTag, Key(item), Bytes({item}));
    store().Put(kItemTag + 1, Key(5), Bytes({5}));

    EnigmaAddress address = {1, 0, 0, 0};
    std::vector<uint16_t> forward;
    while (FX_NextEData(kItemTag, &address, nullptr, 0, kHostVersionWord))
        forward.push_back(address.word1);
    EXPECT_EQ(forward, (std::vector<uint16_t>{2, 3, 9}));
    EXPECT_EQ(address.word1, 9) << "a failed step leaves the address";

    std::vector<uint16_t> backward;
    while (FX_PreviousEData(kItemTag, &address, nullptr, 0, kHostVersionWord))
        backward.push_back(address.word1);
    EXPECT_EQ(backward, (std::vector<uint16_t>{3, 2}));
    EXPECT_EQ(address.word1, 2);

    uint8_t byte = 0;
    address = {3, 0, 0, 0};
    // Stepping from 3 with a 1-byte buffer lands on item 9 and copies its single byte.
    ASSERT_EQ(FX_NextEData(kItemTag, &address, &byte, 1, kHostVersionWord), 1);
    EXPECT_EQ(byte, 9) << "with a buffer the step loads the record too";
}

// A room of 4 on a 6-byte record copies 4 bytes, reports 4 and leaves the 0xAA bytes after them
// alone. A null buffer with size 0 asks for the size only and gets 6. A missing record returns 0
// and leaves the size at 17.
TEST_F(RecordStoreTest, LoadDeliversNoMoreThanTheRoomAndASizeQueryAnswersTheWholeSize) {
    store().Put(kItemTag, Key(1), Bytes({1, 2, 3, 4, 5, 6}));
    std::vector<uint8_t> buffer(8, 0xAA);
    EnigmaAddress address = {1, 0, 0, 0};
    int32_t size = 4;
    ASSERT_EQ(FX_LoadEData(kItemTag, &address, buffer.data(), &size, kHostVersionWord), 1);
    EXPECT_EQ(size, 4);
    EXPECT_EQ(buffer, Bytes({1, 2, 3, 4, 0xAA, 0xAA, 0xAA, 0xAA}));

    size = 0;
    ASSERT_EQ(FX_LoadEData(kItemTag, &address, nullptr, &size, kHostVersionWord), 1);
    EXPECT_EQ(size, 6);

    size = 17;
    address = {2, 0, 0, 0};
    EXPECT_EQ(FX_LoadEData(kItemTag, &address, nullptr, &size, kHostVersionWord), 0);
    EXPECT_EQ(size, 17) << "a failed load leaves the size";
}

// size is the byte count LayoutSize must give for tag at version; 0 is expected for the plain item
// tag.
struct LayoutCase {
    uint32_t tag;
    uint32_t version;
    int size;
};

// Each pair of versions pins the size on both sides of a change. For example, measure records
// expect 24 at 0x09000000, then 26 at 0x0A000000 and still 26 at 0x0F000200, while text blocks
// shrink from 48 to 26.
TEST_F(RecordStoreTest, OlderLayoutsHaveTheSizesTheVersionSelectionExpects) {
    const LayoutCase cases[] = {
        {kTagMeasure, 0x09000000, 24},
        {kTagMeasure, 0x0A000000, 26},
        {kTagMeasure, 0x0F000200, 26},
        {kTagStaff, 0x05000000, 66},
        {kTagStaff, 0x08000000, 102},
        {kTagStaff, 0x0F000000, 114},
        {kTagTextBlock, 0x08000000, 48},
        {kTagTextBlock, 0x09000000, 26},
        {kTagGfhold, 0x08000000, 12},
        {kTagGfhold, 0x09000000, 10},
        {kTagShapeExpression, 0x08000000, 12},
        {kTagShapeExpression, 0x09000000, 34},
        {kTagSOSS, 0x05000000, 22},
        {kTagSOSS, 0x06000000, 24},
        {kTagSOSS, 0x0A000000, 28},
        {kTagO2SS, 0x05000000, 22},
        {kItemTag, 0x05000000, 0},
    };
    for (const LayoutCase& c : cases)
        EXPECT_EQ(store().LayoutSize(c.tag, c.version), c.size)
            << std::hex << c.tag << " " << c.version;
}

TEST_F(RecordStoreTest, TextBlockInTheOldLayoutCarriesPaddingThatSavingDrops) {
    std::vector<uint8_t> current(26);
    for (int i = 0; i < 26; ++i) current[i] = static_cast<uint8_t>(i + 1);
    store().Put(kTagTextBlock, Key(1), current);
    EnigmaAddress address = {1, 0, 0, 0};
    // 48 bytes: the binding layer keeps a version of 0x08000000 or below.
    std::vector<uint8_t> old(48, 0);
    int32_t size = 48;
    ASSERT_EQ(FX_LoadEData(kTagTextBlock, &address, old.data(), &size, 0x07000000), 1);
    ASSERT_EQ(size, 48);
    EXPECT_EQ(std::vector<uint8_t>(old.begin(), old.begin() + 16),
              std::vector<uint8_t>(current.begin(), current.begin() + 16));
    EXPECT_EQ(std::vector<uint8_t>(old.begin() + 16, old.begin() + 38),
              std::vector<uint8_t>(22, 0));
    EXPECT_EQ(std::vector<uint8_t>(old.begin() + 38, old.end()),
              std::vector<uint8_t>(current.begin() + 16, current.end()));

    // The padding is filled with 0x77 to show that saving ignores it. The stored record is the 26
    // current bytes, and only byte 0 changes, to 100.
    std::fill(old.begin() + 16, old.begin() + 38, 0x77);
    old[0] = 100;
    ASSERT_EQ(FX_SaveEData(kTagTextBlock, &address, old.data(), 48, 0x07000000), 1);
    current[0] = 100;
    EXPECT_EQ(store().Get(kTagTextBlock, Key(1)), current);
}

// Tuplet records are read and written in the document's per-entry tuplet list. Create with inci
// 0xFFFF appends as inci 1, and deleting inci 0 moves the second tuplet down to index 0.
TEST_F(RecordStoreTest, TupletRecordsAreTheTupletsOfTheDocumentsEntries) {
    const uint32_t entry = 77;
    EDTTuplet2005 def{};
    def.optionsA = 0x0011;
    doc().SetEntryTuplet(entry, 0, def);

    EDTTuplet2005 loaded{};
    int32_t size = sizeof loaded;
    EnigmaAddress address = {entry, 0, 0, 0};
    ASSERT_EQ(FX_LoadEData(RecordStore::kTupletTag, &address, &loaded, &size, kHostVersionWord), 1);
    EXPECT_EQ(loaded.optionsA, 0x0011);

    def.optionsA = 0x0022;
    address = {entry, 0, 0xFFFF, 0};
    ASSERT_EQ(FX_CreateEData(RecordStore::kTupletTag, &address, &def, sizeof def, kHostVersionWord),
              1);
    EXPECT_EQ(address.inci, 1);
    EXPECT_EQ(doc().EntryTupletCount(entry), 2);

    address = {entry, 0, 0, 0};
    ASSERT_EQ(FX_DeleteEData(RecordStore::kTupletTag, &address, kHostVersionWord), 1);
    ASSERT_TRUE(doc().GetEntryTuplet(entry, 0, &loaded));
    EXPECT_EQ(loaded.optionsA, 0x0022) << "tuplet 1 became tuplet 0";
    EXPECT_EQ(doc().EntryTupletCount(entry), 1);
}

TEST_F(RecordStoreTest, EntryDetailsLeaveTheDocumentWithTheirEntry) {
    doc().AddStaves(1);
    doc().SetMeasureCount(1);
    EXENTRY entry{};
    entry.duration = 1024;
    const uint32_t number = doc().AddEntry({1, 1, 0}, entry);
    // number - 1 and the other neighbours below are only meaningful for a nonzero entry number,
    // which this check ensures.
    ASSERT_NE(number, 0u);
    const uint32_t second = doc().AddEntry({1, 1, 0}, entry);
    ASSERT_NE(second, 0u);
    // Every record of a removed entry goes (any inci, any fourth word); records of other
    // numbers stay, also those that share one of the number's two words or lie next to it.
    struct Case {
        uint32_t number;
        uint16_t inci, word4;
        bool kept;
    } cases[] = {
        {number, 0, 0, false},       {number, 1, 0, false},          {number, 2, 7, false},
        {second, 0, 0, false},       {second, 5, 0xFFFF, false},     {number + 1000, 0, 0, true},
        {number - 1, 3, 0, true},    {number + 0x10000, 0, 0, true}, {second + 0x10000, 1, 0, true},
        {second + 1000, 0, 0, true},
    };
    // The detail records go straight into the store, not through the document, yet clearing the
    // cell must still find them. number + 0x10000 keeps the low 16 bits of number and changes only
    // the upper ones.
    for (const Case& c : cases) {
        RecordKey key = RecordKey::Entry(c.number, c.inci);
        key.word4 = c.word4;
        store().Put(kDetailTag, key, Bytes({1}));
    }
    // Clearing the cell removes both entries, and with them every case whose kept flag is false.
    doc().ClearCell({1, 1, 0});
    for (const Case& c : cases) {
        RecordKey key = RecordKey::Entry(c.number, c.inci);
        key.word4 = c.word4;
        EXPECT_EQ(store().Has(kDetailTag, key), c.kept) << c.number << "/" << c.inci;
    }
}

// Inside the edit block, record 1 is overwritten with 9 and a new item is created. Cancelling must
// undo both: record 1 holds 1 again and the tag holds one record.
TEST_F(RecordStoreTest, CancellingAnEditRestoresTheRecordsOfItsStart) {
    store().Put(kItemTag, Key(1), Bytes({1}));
    ASSERT_NE(FX_StartFinaleEdit(FXWord("change"), kHostVersionWord), 0);
    const uint8_t byte = 9;
    EnigmaAddress address = {1, 0, 0, 0};
    ASSERT_EQ(FX_SaveEData(kItemTag, &address, &byte, 1, kHostVersionWord), 1);
    address = {0xFFFF, 0xFFFF, 0, 0};
    ASSERT_EQ(FX_CreateEData(kItemTag, &address, &byte, 1, kHostVersionWord), 1);
    FX_CancelFinaleEdit(kHostVersionWord);
    EXPECT_EQ(store().Get(kItemTag, Key(1)), Bytes({1}));
    EXPECT_EQ(store().Count(kItemTag), 1);
}

// The pasted entry gets a number other than the source's. Incis 0 and 1 of the source's details
// are copied under that new number, and the source keeps its own records.
TEST_F(RecordStoreTest, PastedEntriesTakeCopiesOfTheirEntryDetails) {
    doc().AddStaves(1);
    doc().SetMeasureCount(2);
    EXENTRY entry{};
    entry.duration = 1024;
    const uint32_t number = doc().AddEntry({1, 1, 0}, entry);
    store().Put(kDetailTag, RecordKey::Entry(number, 0), Bytes({7}));
    store().Put(kDetailTag, RecordKey::Entry(number, 1), Bytes({8}));

    refhost::Document::MusicClip clip;
    const ECELLPOS from = {0, 1, 1, 0};
    ASSERT_TRUE(doc().CopyMusic(from, from, false, &clip));
    const ECELLPOS to = {0, 1, 2, 0};
    ASSERT_TRUE(doc().PasteMusic(clip, to));
    const std::vector<EXENTRY> pasted = doc().CellEntries({1, 2, 0});
    ASSERT_EQ(pasted.size(), 1u);
    ASSERT_NE(pasted[0].entryNumber, number);
    EXPECT_EQ(store().Get(kDetailTag, RecordKey::Entry(pasted[0].entryNumber, 0)), Bytes({7}));
    EXPECT_EQ(store().Get(kDetailTag, RecordKey::Entry(pasted[0].entryNumber, 1)), Bytes({8}));
    EXPECT_EQ(store().Get(kDetailTag, RecordKey::Entry(number, 0)), Bytes({7}));
}

// No call of any operation precedes its switch in this test. So failLoad = 2 fails only the second
// load (the third succeeds again), and each switch set to 1 hits the very next call of its
// operation. A refused create leaves the 0xFFFF marker in the address.
TEST_F(RecordStoreTest, FaultSwitchesFailTheNthCallOfTheirOperationOnly) {
    store().Put(kItemTag, Key(1), Bytes({1}));
    store().Faults().failLoad = 2;
    EnigmaAddress address = {1, 0, 0, 0};
    EXPECT_EQ(Load(kItemTag, address), Bytes({1}));
    EXPECT_TRUE(Load(kItemTag, address).empty()) << "second load fails";
    EXPECT_EQ(Load(kItemTag, address), Bytes({1}));

    const uint8_t byte = 9;
    store().Faults().refuseSave = 1;
    EXPECT_EQ(FX_SaveEData(kItemTag, &address, &byte, 1, kHostVersionWord), 0);
    EXPECT_EQ(store().Get(kItemTag, Key(1)), Bytes({1}));

    store().Faults().refuseCreate = 1;
    EnigmaAddress fresh = {0xFFFF, 0xFFFF, 0, 0};
    EXPECT_EQ(FX_CreateEData(kItemTag, &fresh, &byte, 1, kHostVersionWord), 0);
    EXPECT_EQ(fresh.word1, 0xFFFF);
    EXPECT_EQ(store().Count(kItemTag), 1);

    store().Faults().refuseDelete = 1;
    EXPECT_EQ(FX_DeleteEData(kItemTag, &address, kHostVersionWord), 0);
    EXPECT_EQ(store().Count(kItemTag), 1);
    EXPECT_EQ(FX_DeleteEData(kItemTag, &address, kHostVersionWord), 1);
    EXPECT_EQ(store().Count(kItemTag), 0);
}

// A null buffer, a size of 0 and a size of -1 are each refused, and the tag stays empty.
TEST_F(RecordStoreTest, SavesWithoutBytesOrWithoutASizeAreRefused) {
    EnigmaAddress address = {1, 0, 0, 0};
    const uint8_t byte = 1;
    EXPECT_EQ(FX_SaveEData(kItemTag, &address, nullptr, 4, kHostVersionWord), 0);
    EXPECT_EQ(FX_SaveEData(kItemTag, &address, &byte, 0, kHostVersionWord), 0);
    EXPECT_EQ(FX_SaveEData(kItemTag, &address, &byte, -1, kHostVersionWord), 0);
    EXPECT_EQ(store().Count(kItemTag), 0);
}

#if !defined(_WIN32)  // registers a module: POSIX platform layer
// A second module is registered and the store installs its record calls there too. Each of the six
// names must resolve to the same function pointer as in the host's own module. The module is then
// unregistered.
TEST_F(RecordStoreTest, TheRecordCallsCanBeExportedFromAnotherModuleAtTheSameAddresses) {
    HMODULE other = platform::RegisterModule("RECORDHOST.EXE");
    RecordStore::Install(other);
    for (const char* name : {"FX_LoadEData", "FX_SaveEData", "FX_CreateEData", "FX_DeleteEData",
                             "FX_PreviousEData", "FX_NextEData"}) {
        FARPROC exported = GetProcAddress(other, name);
        EXPECT_NE(exported, nullptr) << name;
        EXPECT_EQ(exported, GetProcAddress(host().Module(), name)) << name;
    }
    platform::UnregisterModule(other);
}
#endif

// After Reset the store that store() reaches holds none of the earlier records.
TEST_F(RecordStoreTest, EachDocumentHasItsOwnStoreAndResetEmptiesIt) {
    store().Put(kItemTag, Key(1), Bytes({1}));
    host().Reset();
    EXPECT_EQ(store().Count(kItemTag), 0);
}

}  // namespace
