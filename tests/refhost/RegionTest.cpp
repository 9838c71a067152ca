// The reference host's regions, staff orders, measure durations and music transfer.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "refhost/ReferenceHost.h"
#include "tests/refhost/HostCall.h"
#include "tests/support/CellBuilder.h"
#include "tests/support/HostFixture.h"

namespace {

using refhosttest::Block;
using refhosttest::HostCall;
using refhosttest::Low16;
using refhosttest::RegionBlock;
using testsupport::BuildCell;
using testsupport::RenderCell;
using testsupport::RenderOptions;

class RegionTest : public testsupport::HostFixture {};

// Compares the whole struct byte by byte, padding included.
bool SameBytes(const EREGION& a, const EREGION& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// With no selection, FX_GetCurERegions answers 0, zeroes the first out-parameter and the
// selection, and fills in the whole-document region from slot 1, measure 1, position 0 to the last
// slot and measure at kRegionToMeasureEnd.
TEST_F(RegionTest, WithoutSelectionTheHostAnswersZeroAndTheWholeDocument) {
    MakeScore(3, 5);
    uint32_t unused = 0xDEADBEEF;
    EREGION selection;
    EREGION whole;
    // The selection is filled with 0x55 first, so a zeroed result proves the host wrote to it.
    std::memset(&selection, 0x55, sizeof selection);
    EXPECT_EQ(Low16(HostCall("FX_GetCurERegions", &unused, &selection, &whole, kHostVersionWord)),
              0);
    EXPECT_EQ(unused, 0u);
    EXPECT_TRUE(SameBytes(selection, EREGION{}));
    EXPECT_EQ(+whole.start.orderList, 0);
    EXPECT_EQ(+whole.start.slot, 1);
    EXPECT_EQ(+whole.start.measure, 1);
    EXPECT_EQ(+whole.start.position, 0);
    EXPECT_EQ(+whole.end.slot, 3);
    EXPECT_EQ(+whole.end.measure, 5);
    EXPECT_EQ(+whole.end.position, kRegionToMeasureEnd);
}

// FX_SetCurERegion stores the region as given, and FX_GetCurERegions then answers 1 with the same
// bytes; its first out-parameter may be null.
TEST_F(RegionTest, ASelectionSetThroughTheHostIsAnsweredByteForByte) {
    MakeScore(2, 4);
    EREGION region{};
    region.start = ECELLPOS{0, 1, 2, 512};
    region.end = ECELLPOS{0, 2, 3, 1535};
    EXPECT_EQ(HostCall("FX_SetCurERegion", &region, kHostVersionWord), 1u);
    EREGION selection;
    EREGION whole;
    EXPECT_EQ(Low16(HostCall("FX_GetCurERegions", nullptr, &selection, &whole, kHostVersionWord)),
              1);
    EXPECT_TRUE(SameBytes(selection, region));
    EXPECT_TRUE(doc().HasSelection());
    // A null region is refused with 0.
    EXPECT_EQ(HostCall("FX_SetCurERegion", nullptr, kHostVersionWord), 0u);
}

// Staves 4, 2 and 9 take slots 1, 2 and 3, so selecting staves 2 to 9 gives slots 2 to 3; staff 5
// does not exist, so that selection is refused.
TEST_F(RegionTest, SelectMeasuresCountsSlotsInTheGlobalOrder) {
    doc().AddStaff(4);
    doc().AddStaff(2);
    doc().AddStaff(9);
    doc().SetMeasureCount(6);
    ASSERT_TRUE(doc().SelectMeasures(2, 3, 9, 4));
    EREGION selection = doc().Selection();
    EXPECT_EQ(+selection.start.slot, 2);
    EXPECT_EQ(+selection.end.slot, 3);
    EXPECT_EQ(+selection.start.measure, 3);
    EXPECT_EQ(+selection.end.measure, 4);
    EXPECT_EQ(+selection.end.position, kRegionToMeasureEnd);
    EXPECT_FALSE(doc().SelectMeasures(5, 1, 9, 1));
}

// In the global list 0, staves 4, 2 and 9 are slots 1 to 3; list 3 holds only 9 and then 4. A slot
// past the end of a list, slot 0, or an unknown list answers staff 0.
TEST_F(RegionTest, SlotsAndStaffNumbersFollowEachStaffOrder) {
    doc().AddStaff(4);
    doc().AddStaff(2);
    doc().AddStaff(9);
    ASSERT_TRUE(doc().SetStaffOrder(3, {9, 4}));
    struct Case {
        int orderList, slot, staff;
    } slots[] = {{0, 1, 4}, {0, 2, 2}, {0, 3, 9}, {0, 4, 0}, {0, 0, 0},
                 {3, 1, 9}, {3, 2, 4}, {3, 3, 0}, {5, 1, 0}};
    for (const Case& c : slots) {
        EXPECT_EQ(Low16(HostCall("FX_SlotToInst", c.slot, c.orderList, kHostVersionWord)), c.staff)
            << "list " << c.orderList << " slot " << c.slot;
        // The reverse lookup is checked only where the slot has a staff.
        if (c.staff > 0) {
            EXPECT_EQ(Low16(HostCall("FX_InstToSlot", c.staff, c.orderList, kHostVersionWord)),
                      c.slot)
                << "list " << c.orderList << " staff " << c.staff;
        }
    }
    EXPECT_EQ(Low16(HostCall("FX_InstToSlot", 2, 3, kHostVersionWord)), 0) << "not in list 3";
    EXPECT_EQ(Low16(HostCall("FX_InstToSlot", 7, 0, kHostVersionWord)), 0) << "no such staff";
}

// The global order must name every staff exactly once; other lists may name a subset, even an
// empty one, but never an unknown staff, and AddStaff refuses a duplicate number as well as 0.
TEST_F(RegionTest, StaffOrdersMustNameExistingStavesOnce) {
    MakeScore(3, 1);
    EXPECT_FALSE(doc().SetStaffOrder(0, {1, 2})) << "the global order names every staff";
    EXPECT_FALSE(doc().SetStaffOrder(0, {1, 2, 2}));
    EXPECT_FALSE(doc().SetStaffOrder(2, {1, 4}));
    EXPECT_FALSE(doc().AddStaff(2));
    EXPECT_FALSE(doc().AddStaff(0));
    EXPECT_TRUE(doc().SetStaffOrder(0, {3, 1, 2}));
    EXPECT_EQ(doc().SlotToStaff(1, 0), 3);
    EXPECT_TRUE(doc().SetStaffOrder(2, {2}));
    EXPECT_TRUE(doc().SetStaffOrder(2, {}));
    EXPECT_TRUE(doc().StaffOrder(2).empty());
}

// A per-staff override wins over the measure's duration, which wins over the default 4096; a
// measure or staff out of range answers 0, and an override of 0 removes the override.
TEST_F(RegionTest, MeasureDurationsHonourPerStaffOverrides) {
    MakeScore(2, 3);
    doc().SetMeasureDuration(2, 3072);
    doc().SetStaffMeasureDuration(2, 2, 2048);
    struct Case {
        int staff, measure;
        uint32_t duration;
    } cases[] = {{1, 1, 4096}, {1, 2, 3072}, {2, 2, 2048}, {2, 3, 4096},
                 {1, 4, 0},    {1, 0, 0},    {3, 1, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(HostCall("FX_GetMeasureDuration", c.staff, c.measure, kHostVersionWord),
                  c.duration)
            << "staff " << c.staff << " measure " << c.measure;
    doc().SetStaffMeasureDuration(2, 2, 0);
    EXPECT_EQ(doc().MeasureDuration(2, 2), 3072);
}

// Shrinking drops the entries of measure 3; growing again brings back an empty measure 3 with the
// default duration.
TEST_F(RegionTest, ShrinkingTheScoreDropsTheEntriesOfRemovedMeasures) {
    MakeScore(1, 3);
    BuildCell(doc(), 1, 3, 0, "N0:4096");
    uint32_t number = doc().CellEntries({1, 3, 0})[0].entryNumber;
    doc().SetMeasureCount(2);
    EXPECT_FALSE(doc().FindEntry(number, nullptr));
    doc().SetMeasureCount(3);
    EXPECT_EQ(RenderCell(doc(), 1, 3, 0), "");
    EXPECT_EQ(doc().MeasureDuration(1, 3), refhost::kDefaultMeasureDuration);
}

// A 3-staff, 4-measure score, with slots equal to staves, and music in staff 1 measures 1 and 2
// (two layers in measure 1), staff 2 measure 1 and staff 3 measure 3, so copies and pastes
// overwrite known cells.
class MusicTransferTest : public testsupport::HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        MakeScore(3, 4);
        BuildCell(doc(), 1, 1, 0, "N0:1024x2 R1024:3072");
        BuildCell(doc(), 1, 1, 1, "N0:4096t");
        BuildCell(doc(), 1, 2, 0, "R0:4096");
        BuildCell(doc(), 2, 1, 0, "N0:2048 N2048:2048");
        BuildCell(doc(), 3, 3, 0, "N0:512");
    }
    // Mode 1 copies and mode 2 cuts; the answer is a token for the copied music, or 0 on failure.
    uint32_t Copy(const RegionBlock& block, int mode) {
        return HostCall("FX_CopyCutMusic", &block, mode, kHostVersionWord);
    }
    uint32_t Paste(uint32_t token, const RegionBlock& block) {
        // Only the low byte of the paste answer is kept, and the same holds for Dispose.
        return HostCall("FX_InsertMergeMusic", token, &block, 1, kHostVersionWord) & 0xFF;
    }
    uint32_t Dispose(uint32_t token) {
        return HostCall("FX_DisposeFinClipFileToken", token, kHostVersionWord) & 0xFF;
    }
};

// The target block names only its top-left cell, and the copied 2-by-2 rectangle spreads from
// there: staff 2 measure 1 lands on staff 3 measure 3, and the empty staff 2 measure 2 empties
// staff 3 measure 4.
TEST_F(MusicTransferTest, CopyThenPasteReplacesTheTargetCellsWithFreshlyNumberedCopies) {
    uint32_t token = Copy(Block(1, 1, 2, 2), 1);
    ASSERT_NE(token, 0u);
    EXPECT_EQ(RenderCell(doc(), 1, 1, 0), "N0:1024x2 R1024:3072") << "a copy changes nothing";
    EXPECT_EQ(Paste(token, Block(2, 3, 2, 3)), 1u);
    EXPECT_EQ(RenderCell(doc(), 2, 3, 0), "N0:1024x2 R1024:3072");
    EXPECT_EQ(RenderCell(doc(), 2, 3, 1), "N0:4096t");
    EXPECT_EQ(RenderCell(doc(), 2, 4, 0), "R0:4096");
    EXPECT_EQ(RenderCell(doc(), 3, 3, 0), "N0:2048 N2048:2048") << "the old music is replaced";
    EXPECT_EQ(RenderCell(doc(), 3, 4, 0), "");
    EXPECT_TRUE(doc().DuplicateEntryNumbers().empty()) << "pasted entries get fresh numbers";
    EXPECT_EQ(Dispose(token), 1u);
    EXPECT_EQ(Dispose(token), 0u) << "a token is released once";
    EXPECT_EQ(host().MusicTokensOutstanding(), 0);
}

// A cut empties every layer of the region's cells; the token can be pasted twice, and each paste
// gets fresh numbers.
TEST_F(MusicTransferTest, CutEmptiesTheCopiedCellsAndTheTokenPastesTwice) {
    uint32_t token = Copy(Block(1, 1, 1, 1), 2);
    ASSERT_NE(token, 0u);
    EXPECT_EQ(RenderCell(doc(), 1, 1, 0), "");
    EXPECT_EQ(RenderCell(doc(), 1, 1, 1), "");
    EXPECT_EQ(RenderCell(doc(), 2, 1, 0), "N0:2048 N2048:2048") << "outside the region";
    EXPECT_EQ(Paste(token, Block(1, 4, 1, 4)), 1u);
    EXPECT_EQ(Paste(token, Block(3, 2, 3, 2)), 1u);
    EXPECT_EQ(RenderCell(doc(), 1, 4, 0), "N0:1024x2 R1024:3072");
    EXPECT_EQ(RenderCell(doc(), 3, 2, 1), "N0:4096t");
    EXPECT_TRUE(doc().DuplicateEntryNumbers().empty());
    Dispose(token);
}

// The pasted copy gets its own number and a byte-equal copy of the tuplet, and the source keeps
// its own tuplet.
TEST_F(MusicTransferTest, PastedEntriesCarryTheirTuplets) {
    uint32_t source = doc().CellEntries({1, 1, 1})[0].entryNumber;
    EDTTuplet2005 def;
    std::memset(&def, 0x42, sizeof def);
    doc().SetEntryTuplet(source, 0, def);
    uint32_t token = Copy(Block(1, 1, 1, 1), 1);
    ASSERT_EQ(Paste(token, Block(2, 2, 2, 2)), 1u);
    uint32_t copy = doc().CellEntries({2, 2, 1})[0].entryNumber;
    EXPECT_NE(copy, source);
    EDTTuplet2005 copied;
    ASSERT_TRUE(doc().GetEntryTuplet(copy, 0, &copied));
    EXPECT_EQ(std::memcmp(&copied, &def, sizeof def), 0);
    EXPECT_EQ(doc().EntryTupletCount(source), 1);
    Dispose(token);
}

// Every bad request answers 0; pastes whose 2-by-2 rectangle would leave the score, at slot 3 or
// measure 4, leave staff 3 measure 3 as it was.
TEST_F(MusicTransferTest, RequestsOutsideTheDocumentChangeNothing) {
    struct Case {
        const char* what;
        RegionBlock block;
        int mode;
    } copies[] = {
        {"slot past the last staff", Block(2, 1, 4, 1), 1},
        {"measure past the end", Block(1, 4, 1, 5), 2},
        {"end before start", Block(1, 3, 1, 2), 1},
        {"slot 0", Block(0, 1, 1, 1), 1},
        {"unknown mode", Block(1, 1, 1, 1), 3},
    };
    for (const Case& c : copies) EXPECT_EQ(Copy(c.block, c.mode), 0u) << c.what;
    EXPECT_EQ(HostCall("FX_CopyCutMusic", nullptr, 1, kHostVersionWord), 0u);

    uint32_t token = Copy(Block(1, 1, 2, 2), 1);
    struct Paste {
        const char* what;
        RegionBlock at;
    } pastes[] = {
        {"rectangle past the last staff", Block(3, 1, 3, 1)},
        {"rectangle past the last measure", Block(1, 4, 1, 4)},
        {"slot 0", Block(0, 1, 0, 1)},
    };
    for (const Paste& p : pastes) {
        EXPECT_EQ(this->Paste(token, p.at), 0u) << p.what;
        EXPECT_EQ(RenderCell(doc(), 3, 3, 0), "N0:512") << p.what;
    }
    // token + 99 is a token that was never handed out.
    EXPECT_EQ(this->Paste(token + 99, Block(1, 3, 1, 3)), 0u) << "unknown token";
    // A zeroed block names slot 0.
    EXPECT_EQ(this->Paste(token, RegionBlock{}), 0u);
    EXPECT_EQ(Dispose(token + 99), 0u);
    EXPECT_EQ(RenderCell(doc(), 1, 1, 0), "N0:1024x2 R1024:3072");
    Dispose(token);
}

// Follows the document's entries as the record store does.
struct EntryWatcher : refhost::DocumentExtension {
    // Both vectors belong to the test, and clones share them, so events seen by any copy of the
    // extension reach the test.
    std::vector<uint32_t>* removed;
    std::vector<std::pair<uint32_t, uint32_t>>* copied;
    EntryWatcher(std::vector<uint32_t>* r, std::vector<std::pair<uint32_t, uint32_t>>* c)
        : removed(r), copied(c) {}
    std::unique_ptr<refhost::DocumentExtension> Clone() const override {
        return std::make_unique<EntryWatcher>(removed, copied);
    }
    void OnEntriesRemoved(const std::vector<uint32_t>& numbers) override {
        removed->insert(removed->end(), numbers.begin(), numbers.end());
    }
    void OnEntriesCopied(const std::vector<std::pair<uint32_t, uint32_t>>& map) override {
        copied->insert(copied->end(), map.begin(), map.end());
    }
};

// Pasting two entries over a one-entry cell reports each source-to-copy pair in order and the
// single replaced entry as removed.
TEST_F(MusicTransferTest, ExtensionsLearnWhichEntriesWereCopiedAndWhichLeft) {
    std::vector<uint32_t> removed;
    std::vector<std::pair<uint32_t, uint32_t>> copied;
    doc().SetExtension("watcher", std::make_unique<EntryWatcher>(&removed, &copied));
    std::vector<EXENTRY> source = doc().CellEntries({2, 1, 0});
    std::vector<EXENTRY> replaced = doc().CellEntries({3, 3, 0});
    uint32_t token = Copy(Block(2, 1, 2, 1), 1);
    ASSERT_EQ(Paste(token, Block(3, 3, 3, 3)), 1u);
    std::vector<EXENTRY> pasted = doc().CellEntries({3, 3, 0});
    ASSERT_EQ(copied.size(), 2u);
    EXPECT_EQ(copied[0], std::make_pair(+source[0].entryNumber, +pasted[0].entryNumber));
    EXPECT_EQ(copied[1], std::make_pair(+source[1].entryNumber, +pasted[1].entryNumber));
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0], +replaced[0].entryNumber);
    Dispose(token);
}

// Documents are numbered from 1 in the order they were opened; walking from 0 visits each in turn
// and ends with 0, and the cap of 10 stops an endless walk. An unknown number is refused and
// leaves the current document as it was.
TEST_F(RegionTest, DocumentsAreNumberedAndWalkedInOrder) {
    refhost::Document& second = host().OpenDocument();
    second.SetPath("/scores/second.musx");
    host().OpenDocument();
    EXPECT_EQ(Low16(HostCall("FX_GetCurrentEnigmaDocument", kHostVersionWord)), 1);
    std::vector<int> walked;
    for (int number = Low16(HostCall("FX_GetNextEnigmaDocument", 0, kHostVersionWord));
         number != 0 && walked.size() < 10;
         number = Low16(HostCall("FX_GetNextEnigmaDocument", number, kHostVersionWord)))
        walked.push_back(number);
    EXPECT_EQ(walked, (std::vector<int>{1, 2, 3}));

    EXPECT_EQ(Low16(HostCall("FX_SetCurrentEnigmaDocument", 2, kHostVersionWord)), 1);
    EXPECT_EQ(&host().Current(), &second);
    EXPECT_EQ(Low16(HostCall("FX_SetCurrentEnigmaDocument", 7, kHostVersionWord)), 0);
    EXPECT_EQ(Low16(HostCall("FX_GetCurrentEnigmaDocument", kHostVersionWord)), 2);
    char path[260];
    EXPECT_EQ(Low16(HostCall("FX_GetDocumentPath", 2, path, kHostVersionWord)), 1);
    EXPECT_STREQ(path, "/scores/second.musx");
    EXPECT_EQ(Low16(HostCall("FX_GetDocumentPath", 9, path, kHostVersionWord)), 0);
}

// Part 0 is the score, and FX_GetNextPartID answers -1 after the last part; an unknown id gives an
// empty name or a refusal, and the count includes the score.
TEST_F(RegionTest, PartsAreListedFromTheScoreOn) {
    doc().AddPart("Flute");
    doc().AddPart("Oboe");
    std::vector<int> parts;
    for (int id = 0; id != -1 && parts.size() < 10;
         id = Low16(HostCall("FX_GetNextPartID", id, kHostVersionWord)))
        parts.push_back(id);
    EXPECT_EQ(parts, (std::vector<int>{0, 1, 2}));
    EXPECT_STREQ(reinterpret_cast<const char*>(HostCall("FX_GetPartName", 2, kHostVersionWord)),
                 "Oboe");
    EXPECT_STREQ(reinterpret_cast<const char*>(HostCall("FX_GetPartName", 8, kHostVersionWord)),
                 "");
    EXPECT_EQ(HostCall("FX_SetCurrentPartID", 1, kHostVersionWord), 1u);
    EXPECT_EQ(Low16(HostCall("FX_GetCurrentPartID", kHostVersionWord)), 1);
    EXPECT_EQ(HostCall("FX_SetCurrentPartID", 5, kHostVersionWord), 0u);
    EXPECT_EQ(HostCall("FX_CountParts", kHostVersionWord), 3u);
}

}  // namespace
