// The reference host's entry frames: what a load hands out, how records move on insertion and
// deletion, what a save stores and what a free releases.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "refhost/ReferenceHost.h"
#include "tests/refhost/HostCall.h"
#include "tests/support/CellBuilder.h"
#include "tests/support/HostFixture.h"

namespace {

using refhosttest::DeleteEntries;
using refhosttest::FreeFrame;
using refhosttest::HostCall;
using refhosttest::InsertEntries;
using refhosttest::LoadFrame;
using refhosttest::SaveFrame;
using testsupport::BuildCell;
using testsupport::RenderCell;
using testsupport::RenderFrame;
using testsupport::RenderOptions;

// Fixture with staves 3, 1 and 2 in the global order and three measures, so slot numbers and staff
// numbers differ and any mixup between them fails a test.
class FrameTest : public testsupport::HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        // Staves 3, 1, 2 in the global order: slot 1 is staff 3, slot 2 staff 1, slot 3 staff 2.
        doc().AddStaff(3);
        doc().AddStaff(1);
        doc().AddStaff(2);
        // With three measures, measure 4 is the first one past the end in the bad-place cases.
        doc().SetMeasureCount(3);
    }

    // Fills every byte of a tuplet definition with one marker so a test can tell which definition
    // landed where; with marker 0x23 a two-byte field such as optionsA reads 0x2323.
    EDTTuplet2005 TupletDef(uint8_t marker) {
        EDTTuplet2005 def;
        std::memset(&def, marker, sizeof def);
        return def;
    }
};

// Staff 1 sits in slot 2, so the cell is built by staff (1, measure 2, layer 1) and loaded by slot
// (2, 2, 1); the header echoes the slot, not the staff.
TEST_F(FrameTest, LoadHandsOutTheCellRecordsWithTheRequestedPlace) {
    BuildCell(doc(), 1, 2, 1, "N0:384x3t R384:128 N512:512@-2~");
    EXTGF2005a* frame = LoadFrame(2, 2, 1);  // slot 2 holds staff 1
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(+frame->orderList, 0);
    EXPECT_EQ(+frame->slot, 2);
    EXPECT_EQ(+frame->measure, 2);
    EXPECT_EQ(+frame->layer, 1);
    EXPECT_EQ(+frame->entryCount, 3);
    EXPECT_EQ(+frame->tupletCount, 0);
    EXPECT_EQ(RenderFrame(frame), "N0:384x3t R384:128 N512:512@-2~");
    // CellEntries is addressed by staff, measure and layer, while LoadFrame is addressed by slot.
    std::vector<EXENTRY> stored = doc().CellEntries({1, 2, 1});
    EXPECT_EQ(std::memcmp(frame->entries, stored.data(), sizeof(EXENTRY) * 3), 0)
        << "every byte of the stored records, entry numbers included";
    // A load stays counted as outstanding until FreeFrame answers 1 for it.
    EXPECT_EQ(host().FramesOutstanding(), 1);
    EXPECT_EQ(FreeFrame(frame), 1u);
    EXPECT_EQ(host().FramesOutstanding(), 0);
}

// List 7 orders only staves 2 and 3, so in that list slot 1 is staff 2 and slot 2 is staff 3,
// whatever their slots in the global order.
TEST_F(FrameTest, LoadCountsSlotsInTheRequestedStaffOrder) {
    ASSERT_TRUE(doc().SetStaffOrder(7, {2, 3}));
    BuildCell(doc(), 2, 1, 0, "N0:1024");
    BuildCell(doc(), 3, 1, 0, "R0:4096");
    EXTGF2005a* first = LoadFrame(1, 1, 0, 7);
    EXTGF2005a* second = LoadFrame(2, 1, 0, 7);
    EXPECT_EQ(RenderFrame(first), "N0:1024");
    EXPECT_EQ(RenderFrame(second), "R0:4096");
    // The header keeps the order list the load was asked for.
    EXPECT_EQ(+first->orderList, 7);
    FreeFrame(first);
    FreeFrame(second);
}

// Each case breaks one coordinate; with three staves, three measures and four layers by default,
// slot 4, measure 4 and layer 4 are the first past the end, and list 3 is never set up.
TEST_F(FrameTest, LoadOfAPlaceThatDoesNotExistAnswersNullAndAllocatesNothing) {
    struct Case {
        const char* what;
        int orderList, slot, measure, layer;
    } cases[] = {
        {"slot 0", 0, 0, 1, 0},
        {"slot past the last staff", 0, 4, 1, 0},
        {"negative slot", 0, -1, 1, 0},
        {"measure 0", 0, 1, 0, 0},
        {"measure past the end", 0, 1, 4, 0},
        {"negative layer", 0, 1, 1, -1},
        {"layer past the layer count", 0, 1, 1, 4},
        {"unknown staff order", 3, 1, 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LoadFrame(c.slot, c.measure, c.layer, c.orderList), nullptr) << c.what;
        EXPECT_EQ(host().FramesOutstanding(), 0) << c.what;
    }
    // FramesLoaded counts only loads that succeeded, so none of the failed loads may raise it.
    EXPECT_EQ(host().FramesLoaded(), 0);
}

TEST_F(FrameTest, AnEmptyCellLoadsAsAFrameWithoutRecords) {
    EXTGF2005a* frame = LoadFrame(1, 3, 3);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(+frame->entryCount, 0);
    EXPECT_NE(+frame->entries, nullptr) << "room is reserved for insertions";
    // The duration of a frame without records is 0.
    EXPECT_EQ(HostCall("FX_GetTGFDuration", frame, kHostVersionWord), 0u);
    FreeFrame(frame);
}

// Each load hands out its own copy of the cell, so editing one frame changes neither the other
// frame nor the stored cell.
TEST_F(FrameTest, TwoLoadsOfOneCellAreIndependentCopies) {
    BuildCell(doc(), 3, 1, 0, "N0:512 N512:512");
    EXTGF2005a* a = LoadFrame(1, 1, 0);
    EXTGF2005a* b = LoadFrame(1, 1, 0);
    ASSERT_NE(a, b);
    a->entries[0].duration = 256;
    EXPECT_EQ(RenderFrame(b), "N0:512 N512:512");
    EXPECT_EQ(RenderCell(doc(), 3, 1, 0), "N0:512 N512:512") << "nothing stored before a save";
    FreeFrame(a);
    FreeFrame(b);
}

// Staff 1 is slot 2; staff 2's cell is built as well so that the uniqueness check also covers
// numbers held by another cell.
TEST_F(FrameTest, InsertKeepsEarlierRecordsInPlaceAndNumbersTheNewOnesFreshly) {
    BuildCell(doc(), 1, 1, 0, "N0:1024 N1024:1024 R2048:2048");
    BuildCell(doc(), 2, 1, 0, "N0:4096");
    EXTGF2005a* frame = LoadFrame(2, 1, 0);
    EXENTRY* first = &frame->entries[0];
    EXENTRY* second = &frame->entries[1];
    // Byte copy of the first two records, to show that the insertion leaves their contents alone
    // as well as their addresses.
    EXENTRY before[2];
    std::memcpy(before, first, sizeof before);
    uint32_t movedNumber = frame->entries[2].entryNumber;

    // Inserting 2 records at index 2 puts them before the last record: the old record 2 moves to
    // index 4 and entryCount goes from 3 to 5.
    ASSERT_EQ(InsertEntries(frame, 2, 2), 1);
    EXPECT_EQ(&frame->entries[0], first) << "records before the insertion point keep addresses";
    EXPECT_EQ(&frame->entries[1], second);
    EXPECT_EQ(std::memcmp(frame->entries, before, sizeof before), 0);
    ASSERT_EQ(+frame->entryCount, 5);
    EXPECT_EQ(+frame->entries[4].entryNumber, movedNumber) << "later records move on";
    // The new records render as R0:0, position and duration 0.
    EXPECT_EQ(RenderFrame(frame), "N0:1024 N1024:1024 R0:0 R0:0 R2048:2048");

    // Five numbers from the frame plus the one in cell (2, 1, 0) come to 6 distinct values only if
    // the two fresh numbers clash with nothing; 0 must not be among them.
    std::set<uint32_t> numbers;
    for (int i = 0; i < frame->entryCount; ++i) numbers.insert(+frame->entries[i].entryNumber);
    for (const EXENTRY& other : doc().CellEntries({2, 1, 0})) numbers.insert(+other.entryNumber);
    EXPECT_EQ(numbers.size(), 6u) << "new numbers are unique in the document";
    EXPECT_EQ(numbers.count(0), 0u);
    FreeFrame(frame);
}

// kDefaultFrameSlack is the spare room a load reserves; appending one record at a time up to that
// room must never move the records array.
TEST_F(FrameTest, InsertionsUpToTheReservedRoomKeepEveryEarlierAddress) {
    BuildCell(doc(), 3, 1, 0, "N0:4096");
    EXTGF2005a* frame = LoadFrame(1, 1, 0);
    EXENTRY* first = frame->entries;
    for (int i = 0; i < refhost::kDefaultFrameSlack; ++i)
        ASSERT_EQ(InsertEntries(frame, frame->entryCount, 1), 1) << "insert " << i;
    EXPECT_EQ(+frame->entries, first);
    EXPECT_EQ(+frame->entryCount, 1 + refhost::kDefaultFrameSlack);
    // One more record, even in the middle, is refused with 0 and leaves the count as it was.
    EXPECT_EQ(InsertEntries(frame, 1, 1), 0) << "the room is used up";
    EXPECT_EQ(+frame->entryCount, 1 + refhost::kDefaultFrameSlack);
    FreeFrame(frame);
}

// SetFrameSlack(2) shrinks the reserved room so that inserting 3 exceeds it; with 3 records, index
// 3 is a valid place to insert but not to delete, and deleting 2 from index 2 runs past the end.
TEST_F(FrameTest, RefusedInsertionsAndDeletionsLeaveTheFrameByteForByte) {
    host().SetFrameSlack(2);
    BuildCell(doc(), 3, 1, 0, "N0:1024 N1024:1024 R2048:2048");
    // The second record gets a tuplet so that the check covers the tuplet array as well.
    doc().SetEntryTuplet(doc().CellEntries({3, 1, 0})[1].entryNumber, 0, TupletDef(0x11));
    struct Case {
        const char* what;
        bool insert;
        int index, count;
    } cases[] = {
        {"insert past the reserved room", true, 1, 3},
        {"insert at a negative index", true, -1, 1},
        {"insert past the end", true, 4, 1},
        {"insert of no record", true, 0, 0},
        {"insert of a negative count", true, 0, -2},
        {"delete at a negative index", false, -1, 1},
        {"delete past the end", false, 2, 2},
        {"delete of no record", false, 0, 0},
        {"delete at the end", false, 3, 1},
    };
    EXTGF2005a* frame = LoadFrame(1, 1, 0);
    ASSERT_EQ(+frame->tupletCount, 1);
    // The header, the three records and the one tuplet are copied before the refused calls and
    // compared after each of them.
    std::vector<uint8_t> header(reinterpret_cast<uint8_t*>(frame),
                                reinterpret_cast<uint8_t*>(frame) + sizeof(EXTGF2005a));
    std::vector<uint8_t> records(reinterpret_cast<uint8_t*>(frame->entries),
                                 reinterpret_cast<uint8_t*>(frame->entries + 3));
    EXTGFTUPLET tuplet = frame->tuplets[0];
    for (const Case& c : cases) {
        int32_t answer = c.insert ? InsertEntries(frame, c.index, c.count)
                                  : DeleteEntries(frame, c.index, c.count);
        EXPECT_EQ(answer, 0) << c.what;
        EXPECT_EQ(std::memcmp(frame, header.data(), header.size()), 0) << c.what;
        EXPECT_EQ(std::memcmp(frame->entries, records.data(), records.size()), 0) << c.what;
        EXPECT_EQ(std::memcmp(frame->tuplets, &tuplet, sizeof tuplet), 0) << c.what;
    }
    FreeFrame(frame);
}

// Tuplets are tied to records by entryIndex; two tuplets on one entry are told apart by number.
TEST_F(FrameTest, InsertAndDeleteCarryTheTupletRecordsWithTheirEntries) {
    BuildCell(doc(), 3, 1, 0, "N0:1024t N1024:1024 N2048:1024t R3072:1024");
    std::vector<EXENTRY> stored = doc().CellEntries({3, 1, 0});
    doc().SetEntryTuplet(stored[0].entryNumber, 0, TupletDef(0x21));
    doc().SetEntryTuplet(stored[2].entryNumber, 0, TupletDef(0x22));
    doc().SetEntryTuplet(stored[2].entryNumber, 1, TupletDef(0x23));

    EXTGF2005a* frame = LoadFrame(1, 1, 0);
    ASSERT_EQ(+frame->tupletCount, 3);
    EXPECT_EQ(+frame->tuplets[0].entryIndex, 0);
    EXPECT_EQ(+frame->tuplets[1].entryIndex, 2);
    EXPECT_EQ(+frame->tuplets[1].number, 0);
    EXPECT_EQ(+frame->tuplets[2].number, 1);
    EXPECT_EQ(+frame->tuplets[2].def.optionsA, 0x2323);

    // Inserting 2 records at index 1 shifts entry 2 to index 4, so both of its tuplets move to 4
    // while entry 0's tuplet stays.
    ASSERT_EQ(InsertEntries(frame, 1, 2), 1);
    EXPECT_EQ(+frame->tuplets[0].entryIndex, 0);
    EXPECT_EQ(+frame->tuplets[1].entryIndex, 4);
    EXPECT_EQ(+frame->tuplets[2].entryIndex, 4);

    // Deleting entry 0 drops its tuplet and shifts the rest down by one: index 4 becomes 3, and
    // the 0x22 tuplet becomes the first.
    ASSERT_EQ(DeleteEntries(frame, 0, 1), 1);
    ASSERT_EQ(+frame->tupletCount, 2) << "the deleted entry's tuplet goes with it";
    EXPECT_EQ(+frame->tuplets[0].entryIndex, 3);
    EXPECT_EQ(+frame->tuplets[0].def.optionsA, 0x2222);
    EXPECT_EQ(+frame->entries[3].entryNumber, +stored[2].entryNumber);
    FreeFrame(frame);
}

// Two deletes at index 0 remove the first two records, and each one moves the later records down.
TEST_F(FrameTest, DeleteMovesLaterRecordsDown) {
    BuildCell(doc(), 3, 1, 0, "N0:0 N0:0 N0:512 R512:512");
    EXTGF2005a* frame = LoadFrame(1, 1, 0);
    ASSERT_EQ(DeleteEntries(frame, 0, 1), 1);
    ASSERT_EQ(DeleteEntries(frame, 0, 1), 1);
    EXPECT_EQ(RenderFrame(frame), "N0:512 R512:512");
    EXPECT_EQ(+frame->entryCount, 2);
    FreeFrame(frame);
}

// Slot 2 holds staff 1; a save writes the edited frame to the cell but keeps it loaded, so later
// edits can be saved again and the frame must still be freed.
TEST_F(FrameTest, SaveStoresTheFrameAndKeepsItLoaded) {
    BuildCell(doc(), 1, 2, 0, "N0:384 R384:128 R512:3584");
    EXTGF2005a* frame = LoadFrame(2, 2, 0);
    frame->entries[0].duration = 512;
    ASSERT_EQ(DeleteEntries(frame, 1, 1), 1);
    EXPECT_NE(SaveFrame(frame), 0);
    EXPECT_EQ(RenderCell(doc(), 1, 2, 0), "N0:512 R512:3584");
    EXPECT_TRUE(host().IsFrameOutstanding(frame));
    frame->entries[1].measurePos = 1024;
    EXPECT_NE(SaveFrame(frame), 0) << "a frame may be saved again";
    EXPECT_EQ(RenderCell(doc(), 1, 2, 0), "N0:512 R1024:3584");
    EXPECT_EQ(host().FramesSaved(), 2);
    FreeFrame(frame);
}

// #500 and #501 set the entry numbers in the cell string; a record whose number is 0 gets a fresh
// document number at save, while the copy in the frame stays 0.
TEST_F(FrameTest, SaveNumbersRecordsWithoutNumberInTheDocumentOnly) {
    BuildCell(doc(), 3, 1, 0, "N0:1024#500 N1024:1024#501");
    EXTGF2005a* frame = LoadFrame(1, 1, 0);
    frame->entries[1].entryNumber = 0;
    ASSERT_NE(SaveFrame(frame), 0);
    EXPECT_EQ(+frame->entries[1].entryNumber, 0u) << "the frame learns numbers by reloading";
    std::vector<EXENTRY> stored = doc().CellEntries({3, 1, 0});
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(+stored[0].entryNumber, 500u);
    EXPECT_NE(+stored[1].entryNumber, 0u);
    EXPECT_NE(+stored[1].entryNumber, 501u) << "a fresh number, not the one that left";
    // The old number 501 names no entry once its record was stored under a new number.
    EXPECT_FALSE(doc().FindEntry(501, nullptr));
    EXPECT_TRUE(doc().DuplicateEntryNumbers().empty());
    FreeFrame(frame);

    // The reload (order list 0, load mode 0) shows the number the save assigned.
    EXTGF2005a* reloaded = LoadFrame(1, 1, 0, 0, 0);
    EXPECT_EQ(+reloaded->entries[1].entryNumber, +stored[1].entryNumber);
    FreeFrame(reloaded);
}

// By default an inserted record is numbered when it is inserted, and the save stores it under that
// number; RenderOptions{true} makes the render show the #numbers.
TEST_F(FrameTest, RecordsInsertedIntoAFrameKeepTheirNumbersWhenSaved) {
    BuildCell(doc(), 3, 1, 0, "R0:4096");
    EXTGF2005a* frame = LoadFrame(1, 1, 0);
    ASSERT_EQ(InsertEntries(frame, 1, 1), 1);
    uint32_t number = frame->entries[1].entryNumber;
    frame->entries[0].duration = 2048;
    frame->entries[1].duration = 2048;
    frame->entries[1].measurePos = 2048;
    ASSERT_NE(SaveFrame(frame), 0);
    EXPECT_EQ(RenderCell(doc(), 3, 1, 0, RenderOptions{true}),
              "R0:2048#" + std::to_string(frame->entries[0].entryNumber) + " R2048:2048#" +
                  std::to_string(number));
    FreeFrame(frame);
}

// LeaveInsertedEntriesUnnumbered makes inserted records carry 0, so they get numbers only at save,
// and only in the document, not in the frame.
TEST_F(FrameTest, WithTheSwitchOnInsertedRecordsAreNumberedOnlyWhenSaved) {
    BuildCell(doc(), 3, 1, 0, "R0:4096");
    host().LeaveInsertedEntriesUnnumbered();
    EXTGF2005a* frame = LoadFrame(1, 1, 0);
    const uint32_t kept = frame->entries[0].entryNumber;
    ASSERT_EQ(InsertEntries(frame, 1, 2), 1);
    EXPECT_EQ(+frame->entries[1].entryNumber, 0u);
    EXPECT_EQ(+frame->entries[2].entryNumber, 0u);
    ASSERT_NE(SaveFrame(frame), 0);
    EXPECT_EQ(+frame->entries[1].entryNumber, 0u) << "the frame itself is not renumbered";
    const std::vector<EXENTRY> stored = doc().CellEntries({3, 1, 0});
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(+stored[0].entryNumber, kept);
    EXPECT_NE(+stored[1].entryNumber, 0u);
    EXPECT_NE(+stored[2].entryNumber, 0u);
    EXPECT_NE(+stored[1].entryNumber, +stored[2].entryNumber);
    FreeFrame(frame);

    // After Reset the test builds a one-staff, one-measure document before it loads again.
    host().Reset();
    doc().AddStaff(1);
    doc().SetMeasureCount(1);
    frame = LoadFrame(1, 1, 0);
    ASSERT_EQ(InsertEntries(frame, 0, 1), 1);
    EXPECT_NE(+frame->entries[0].entryNumber, 0u) << "Reset turns the switch off";
    FreeFrame(frame);
}

// Deleting an entry from a frame and saving removes the entry and its tuplet from the document.
TEST_F(FrameTest, EntriesThatASaveDropsLeaveTheDocumentWithTheirTuplets) {
    BuildCell(doc(), 3, 1, 0, "N0:2048t N2048:2048");
    uint32_t dropped = doc().CellEntries({3, 1, 0})[0].entryNumber;
    doc().SetEntryTuplet(dropped, 0, TupletDef(0x31));
    EXTGF2005a* frame = LoadFrame(1, 1, 0);
    ASSERT_EQ(DeleteEntries(frame, 0, 1), 1);
    ASSERT_NE(SaveFrame(frame), 0);
    EXPECT_FALSE(doc().FindEntry(dropped, nullptr));
    EXPECT_EQ(doc().EntryTupletCount(dropped), 0);
    FreeFrame(frame);
}

// An entry is moved by copying its record bytes, number included, into another frame and deleting
// it from the first; the destination is saved before the source, and afterwards the number lives
// only in measure 2 with its tuplet.
TEST_F(FrameTest, AnEntryMovedToAnotherCellKeepsItsNumberAndItsTuplets) {
    BuildCell(doc(), 3, 1, 0, "N0:2048t N2048:2048t");
    BuildCell(doc(), 3, 2, 0, "R0:4096");
    uint32_t moved = doc().CellEntries({3, 1, 0})[1].entryNumber;
    doc().SetEntryTuplet(moved, 0, TupletDef(0x51));
    EXTGF2005a* from = LoadFrame(1, 1, 0);
    EXTGF2005a* to = LoadFrame(1, 2, 0);
    ASSERT_EQ(InsertEntries(to, 0, 1), 1);
    std::memcpy(&to->entries[0], &from->entries[1], sizeof(EXENTRY));
    // The destination's two records are placed so that they fill the measure: 0 to 2048 and 2048
    // to 4096.
    to->entries[0].measurePos = 0;
    to->entries[1].measurePos = 2048;
    to->entries[1].duration = 2048;
    ASSERT_EQ(DeleteEntries(from, 1, 1), 1);
    ASSERT_NE(SaveFrame(to), 0);
    ASSERT_NE(SaveFrame(from), 0);
    refhost::CellAddress where;
    ASSERT_TRUE(doc().FindEntry(moved, &where));
    EXPECT_EQ(where, (refhost::CellAddress{3, 2, 0}));
    EXPECT_EQ(doc().EntryTupletCount(moved), 1);
    EXPECT_TRUE(doc().DuplicateEntryNumbers().empty());
    EXPECT_EQ(RenderCell(doc(), 3, 2, 0), "N0:2048t R2048:2048");
    FreeFrame(from);
    FreeFrame(to);
}

// A save writes to the place recorded at load, not to the measure field of the header.
TEST_F(FrameTest, SaveStoresAtTheLoadedPlaceEvenWhenTheHeaderIsOverwritten) {
    BuildCell(doc(), 3, 1, 0, "N0:4096");
    EXTGF2005a* frame = LoadFrame(1, 1, 0);
    frame->measure = 2;
    frame->entries[0].duration = 1024;
    ASSERT_NE(SaveFrame(frame), 0);
    EXPECT_EQ(RenderCell(doc(), 3, 1, 0), "N0:1024");
    EXPECT_EQ(RenderCell(doc(), 3, 2, 0), "");
    FreeFrame(frame);
}

// Counts of -1 and 30000 are both refused and the cell stays unchanged; the count is set back to 1
// before the free.
TEST_F(FrameTest, AFrameWhoseCountWasCorruptedIsNotSaved) {
    BuildCell(doc(), 3, 1, 0, "N0:4096");
    EXTGF2005a* frame = LoadFrame(1, 1, 0);
    frame->entryCount = -1;
    EXPECT_EQ(SaveFrame(frame), 0);
    frame->entryCount = 30000;
    EXPECT_EQ(SaveFrame(frame), 0);
    EXPECT_EQ(RenderCell(doc(), 3, 1, 0), "N0:4096");
    frame->entryCount = 1;
    FreeFrame(frame);
}

// A frame the host never handed out is refused by every call; the second free plus the five calls
// on stranger make six bad-frame calls.
TEST_F(FrameTest, FreeReleasesOnceAndUnknownFramesAreRefused) {
    EXTGF2005a* frame = LoadFrame(1, 1, 0);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(FreeFrame(frame), 1u);
    EXPECT_EQ(host().BadFrameCalls(), 0);
    EXPECT_EQ(FreeFrame(frame), 0u) << "a double free is refused";
    EXTGF2005a stranger{};
    EXPECT_EQ(SaveFrame(&stranger), 0);
    EXPECT_EQ(InsertEntries(&stranger, 0, 1), 0);
    EXPECT_EQ(DeleteEntries(&stranger, 0, 1), 0);
    EXPECT_EQ(HostCall("FX_GetTGFDuration", &stranger, kHostVersionWord), 0u);
    EXPECT_EQ(HostCall("FX_ReduceEntries", &stranger, kHostVersionWord), 0u);
    EXPECT_EQ(host().BadFrameCalls(), 6);
}

// The next load does not hand back the address just freed, so a stale pointer cannot be mistaken
// for the new frame.
TEST_F(FrameTest, AStaleFrameAddressIsNotHandedOutAgainAtOnce) {
    EXTGF2005a* freed = LoadFrame(1, 1, 0);
    ASSERT_EQ(FreeFrame(freed), 1u);
    EXTGF2005a* next = LoadFrame(1, 1, 0);
    EXPECT_NE(next, freed);
    EXPECT_EQ(FreeFrame(freed), 0u) << "a second free of the stale address is refused";
    EXPECT_TRUE(host().IsFrameOutstanding(next));
    FreeFrame(next);
}

// The duration is the largest measurePos plus duration over the records, not the sum: N0:3072
// N1024:512 ends at 3072, because 1024 + 512 = 1536 is earlier.
TEST_F(FrameTest, DurationIsTheEndOfTheLatestRecord) {
    struct Case {
        const char* cell;
        uint32_t duration;
    } cases[] = {
        {"", 0},
        {"N0:1024", 1024},
        {"N0:1024 R1024:512", 1536},
        {"N0:3072 N1024:512", 3072},
        {"R0:4096 N4096:512", 4608},
    };
    for (const Case& c : cases) {
        BuildCell(doc(), 3, 1, 0, c.cell);
        EXTGF2005a* frame = LoadFrame(1, 1, 0);
        EXPECT_EQ(HostCall("FX_GetTGFDuration", frame, kHostVersionWord), c.duration) << c.cell;
        // FX_ReduceEntries answers 1 for each of these frames.
        EXPECT_EQ(HostCall("FX_ReduceEntries", frame, kHostVersionWord), 1u);
        FreeFrame(frame);
    }
}

// A frame stays tied to the document it was loaded from even after the current document changes;
// once that document is closed, save and insert answer 0, but free still releases the frame.
TEST_F(FrameTest, FramesOfADocumentThatWasClosedAreNotSavedButCanBeFreed) {
    refhost::Document& other = host().OpenDocument();
    other.AddStaves(1);
    other.SetMeasureCount(1);
    // The document just opened has the last number in DocumentNumbers.
    int otherNumber = host().DocumentNumbers().back();
    ASSERT_TRUE(host().SetCurrentDocument(otherNumber));
    EXTGF2005a* frame = LoadFrame(1, 1, 0);
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(host().SetCurrentDocument(1));
    EXPECT_NE(SaveFrame(frame), 0) << "a frame belongs to the document it came from";
    ASSERT_TRUE(host().CloseDocument(otherNumber));
    EXPECT_EQ(SaveFrame(frame), 0);
    EXPECT_EQ(InsertEntries(frame, 0, 1), 0);
    EXPECT_EQ(FreeFrame(frame), 1u);
}

// The fixture's check for outstanding frames is turned off because these frames are left loaded on
// purpose; Reset releases them and counts them as leaked.
TEST_F(FrameTest, ResetReleasesFramesLeftLoaded) {
    expectNoFramesOutstanding_ = false;
    LoadFrame(1, 1, 0);
    LoadFrame(1, 2, 0);
    EXPECT_EQ(host().FramesOutstanding(), 2);
    long leakedBefore = host().FramesLeakedAtReset();
    host().Reset();
    EXPECT_EQ(host().FramesOutstanding(), 0);
    EXPECT_EQ(host().FramesLeakedAtReset(), leakedBefore + 2);
}

// Layers run from 0 to the maximum minus 1: with 6 layers, layer 5 is shown while 6 and -1 are out
// of range and answer 0, like the hidden layer 1.
TEST_F(FrameTest, LayersAndTheirVisibilityComeFromTheDocument) {
    EXPECT_EQ(HostCall("FX_GetMaxLayers", kHostVersionWord), 4u);
    doc().SetMaxLayers(6);
    doc().SetLayerShown(1, false);
    EXPECT_EQ(HostCall("FX_GetMaxLayers", kHostVersionWord), 6u);
    struct Case {
        int layer;
        uint32_t shown;
    } cases[] = {{0, 1}, {1, 0}, {5, 1}, {6, 0}, {-1, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(HostCall("FX_GetShowLayer", c.layer, kHostVersionWord), c.shown) << c.layer;
    EXTGF2005a* frame = LoadFrame(1, 1, 5);
    EXPECT_NE(frame, nullptr);
    FreeFrame(frame);
}

}  // namespace
