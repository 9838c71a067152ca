// The music region: construction from the host's selection, inclusion and position tests,
// overlap, duration, staff list conversion, the full measure stack and music transfer.
#include <gtest/gtest.h>

#include <cstring>

#include "framework/entries/FCNoteEntryCell.h"
#include "framework/regions/FCCell.h"
#include "framework/regions/FCMusicRegion.h"
#include "tests/support/BrowserSupport.h"
#include "tests/support/CellBuilder.h"
#include "tests/support/HostFixture.h"

namespace {

using testsupport::Region;

// Each test starts from MakeScore(5, 6); SetFullDocument below reads end slot 5 and end measure 6
// from it.
class FCMusicRegionTest : public testsupport::HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        MakeScore(5, 6);
    }
};

TEST_F(FCMusicRegionTest, NullSelectionGivesAnEmptyRegion) {
    FCMusicRegion region(nullptr);
    EXPECT_STREQ("FCMusicRegion", region.ClassName());
    EXPECT_TRUE(region.IsEmpty());
    EXPECT_EQ(0, std::memcmp(region.GetEnigmaRegion(), "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0",
                             sizeof(EREGION)));
    // With no selection the duration is 0, and every transfer fails without calling the host at
    // all, as the call count shows.
    EXPECT_EQ(0, region.CalcDuration());
    EXPECT_FALSE(region.CopyMusic());
    EXPECT_FALSE(region.CutMusic());
    EXPECT_FALSE(region.PasteMusic());
    EXPECT_FALSE(region.ReleaseMusic());
    EXPECT_EQ(0, host().CallCount("FX_CopyCutMusic"));
}

TEST_F(FCMusicRegionTest, SelectionIsCopiedWholeWithTheCurrentDocument) {
    // Region takes start slot, start measure, start position, end slot, end measure and end
    // position, then optional start and end order lists. Here that is slots 2 to 4, from measure 3
    // position 512 to measure 5 position 255.
    const EREGION selection = Region(2, 3, 512, 4, 5, 255, 0, 0);
    FCMusicRegion region(&selection);
    EXPECT_EQ(0, std::memcmp(&selection, region.GetEnigmaRegion(), sizeof(EREGION)));
    EXPECT_EQ(host().CurrentDocumentNumber(), region.GetDocumentNumber());
    EXPECT_TRUE(region.IsCurrentDocument());
    // Opening another document and making it current leaves the region tied to the document it was
    // built in.
    refhost::Document& other = host().OpenDocument();
    (void)other;
    ASSERT_TRUE(host().SetCurrentDocument(host().DocumentNumbers().back()));
    EXPECT_FALSE(region.IsCurrentDocument());
    // Counts are reset so that the check below sees only the calls SetInDocument makes.
    host().ResetCounts();
    region.SetInDocument();  // another document: the selection is not handed over
    EXPECT_EQ(0, host().CallCount("FX_SetCurERegion"));
}

TEST_F(FCMusicRegionTest, SetInDocumentHandsTheSelectionToTheHost) {
    const EREGION selection = Region(2, 3, 0, 4, 5, kRegionToMeasureEnd);
    FCMusicRegion region(&selection);
    region.SetInDocument();
    ASSERT_TRUE(doc().HasSelection());
    const EREGION now = doc().Selection();
    EXPECT_EQ(0, std::memcmp(&selection, &now, sizeof(EREGION)));
}

TEST_F(FCMusicRegionTest, FullDocumentAndCurrentSelectionComeFromTheHost) {
    FCMusicRegion region;
    EXPECT_TRUE(region.SetFullDocument());
    const EREGION whole = doc().WholeDocument();
    EXPECT_EQ(0, std::memcmp(&whole, region.GetEnigmaRegion(), sizeof(EREGION)));
    EXPECT_EQ(1, region.GetStartMeasure());
    EXPECT_EQ(6, region.GetEndMeasure());
    EXPECT_EQ(5, region.GetEndSlot());

    // Without a selection the host answers 0: the region says so and still takes the record
    // the host filled; the whole document is answered true all the same.
    ASSERT_FALSE(doc().HasSelection());
    EXPECT_FALSE(region.SetCurrentSelection());
    const EREGION none = doc().Selection();
    EXPECT_EQ(0, std::memcmp(&none, region.GetEnigmaRegion(), sizeof(EREGION)));
    EXPECT_TRUE(region.SetFullDocument());

    // The two slots come first, then the two measures, as the getters below read them back.
    ASSERT_TRUE(doc().SelectMeasures(2, 3, 3, 4));
    EXPECT_TRUE(region.SetCurrentSelection());
    EXPECT_EQ(2, region.GetStartSlot());
    EXPECT_EQ(3, region.GetEndSlot());
    EXPECT_EQ(3, region.GetStartMeasure());
    EXPECT_EQ(4, region.GetEndMeasure());
    EXPECT_TRUE(region.IsCurrentDocument());
}

TEST_F(FCMusicRegionTest, PartialWhenEitherPositionIsNotTheMeasureBound) {
    struct Case {
        int32_t start;
        int32_t end;
        bool partial;
    };
    // A region is partial when the start position is not 0 or the end is not kRegionToMeasureEnd.
    // An end of 4095 counts as partial, even though a default measure of 4096 ends there.
    const Case cases[] = {
        {0, kRegionToMeasureEnd, false},
        {1, kRegionToMeasureEnd, true},
        {0, 4095, true},
        {512, 1023, true},
    };
    for (const Case& c : cases) {
        const EREGION selection = Region(1, 1, c.start, 1, 2, c.end);
        FCMusicRegion region(&selection);
        EXPECT_EQ(c.partial, region.IsPartial()) << c.start << " " << c.end;
    }
}

TEST_F(FCMusicRegionTest, PositionTestsIncludeBothBounds) {
    const EREGION selection = Region(2, 2, 512, 3, 4, 1024);
    FCMusicRegion region(&selection);
    struct Case {
        int measure;
        int32_t position;
        bool within;
    };
    // Start is measure 2 position 512 and end is measure 4 position 1024, both inclusive. So 511
    // misses and 512 hits, all of measure 3 is inside, and 1025 in measure 4 is out.
    const Case cases[] = {
        {1, 2000, false}, {2, 511, false}, {2, 512, true},   {2, 4000, true}, {3, 0, true},
        {3, 99999, true}, {4, 1024, true}, {4, 1025, false}, {5, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.measure << ":" << c.position);
        EXPECT_EQ(c.within, region.IsMeasurePosWithin(c.measure, c.position));
        FCCell inside(c.measure, 2);
        EXPECT_EQ(c.within, region.IsCellPosWithin(&inside, c.position));
        // The same times on staff 4 are never within, so IsCellPosWithin checks the cell's staff
        // as well as its time.
        FCCell outside(c.measure, 4);
        EXPECT_FALSE(region.IsCellPosWithin(&outside, c.position));
    }
}

TEST_F(FCMusicRegionTest, StaffInclusionGoesThroughTheStartStaffOrder) {
    // With this order, slots 2 to 3 hold staves 5 and 3, so staves 1, 2 and 4 fall outside, and
    // staff 9 is in no slot.
    ASSERT_TRUE(doc().SetStaffOrder(0, {1, 5, 3, 2, 4}));
    const EREGION selection = Region(2, 1, 0, 3, 1, kRegionToMeasureEnd);
    FCMusicRegion region(&selection);
    struct Case {
        int staff;
        bool included;
    };
    const Case cases[] = {{1, false}, {5, true}, {3, true}, {2, false}, {4, false}, {9, false}};
    for (const Case& c : cases) EXPECT_EQ(c.included, region.IsStaffIncluded(c.staff)) << c.staff;

    // A staff not in the order list of the start is not included, even with slot bounds 0.
    ASSERT_TRUE(doc().SetStaffOrder(7, {2, 3}));
    // Slots 0 to 0 of list 7; staff 1 is not in that list at all.
    const EREGION zero = Region(0, 1, 0, 0, 1, kRegionToMeasureEnd, 7, 7);
    FCMusicRegion list(&zero);
    EXPECT_FALSE(list.IsStaffIncluded(1));
    // Start list 7 and end list 0. Slots 1 to 2 are read in list 7, giving staves 2 and 3, so
    // staff 3 is included and staff 1 is not.
    const EREGION inList = Region(1, 1, 0, 2, 1, kRegionToMeasureEnd, 7, 0);
    FCMusicRegion second(&inList);
    EXPECT_TRUE(second.IsStaffIncluded(3));
    EXPECT_FALSE(second.IsStaffIncluded(1));
}

TEST_F(FCMusicRegionTest, EntryPositionTestUsesMeasureStaffAndPosition) {
    // BuildCell takes staff, measure and layer, so this fills measure 3 of staff 2 with entries at
    // 0, 1024 and 2048. FCNoteEntryCell below takes measure, then staff.
    testsupport::BuildCell(doc(), 2, 3, 0, "N0:1024 N1024:1024 N2048:2048");
    testsupport::BuildCell(doc(), 4, 3, 0, "N0:4096");
    // The region starts and ends at measure 3 position 1024, so only the entry at 1024 is inside;
    // the entries at 0 and 2048 lie on either side.
    const EREGION selection = Region(1, 3, 1024, 3, 3, 1024);
    FCMusicRegion region(&selection);
    FCNoteEntryCell cell(3, 2);
    ASSERT_TRUE(cell.Load());
    EXPECT_FALSE(region.IsEntryPosWithin(cell.GetItemAt(0)));
    EXPECT_TRUE(region.IsEntryPosWithin(cell.GetItemAt(1)));
    EXPECT_FALSE(region.IsEntryPosWithin(cell.GetItemAt(2)));
    EXPECT_FALSE(region.IsEntryPosWithin(nullptr));
    FCNoteEntryCell outside(3, 4);
    ASSERT_TRUE(outside.Load());
    // Staff 4's only entry sits at position 0, which is before the region's start.
    EXPECT_FALSE(region.IsEntryPosWithin(outside.GetItemAt(0)));
}

TEST_F(FCMusicRegionTest, OverlapNeedsSharedTimeAndASharedStaff) {
    ASSERT_TRUE(doc().SetStaffOrder(3, {4, 5}));
    struct Case {
        const char* name;
        EREGION a;
        EREGION b;
        bool overlapping;
    };
    // Time bounds are inclusive: a ending at measure 2 position 1024 meets b starting there, while
    // 1023 against 1024, or 1999 against 2000, leaves a gap. In the last case b's slot 1 of list 3
    // is staff 4, and the answer is true, so staves are compared by number, not slot.
    const Case cases[] = {
        {"same", Region(1, 1, 0, 2, 2, 100), Region(1, 1, 0, 2, 2, 100), true},
        {"b later", Region(1, 1, 0, 2, 2, 100), Region(1, 3, 0, 2, 4, 100), false},
        {"b earlier", Region(1, 3, 0, 2, 4, 100), Region(1, 1, 0, 2, 2, 100), false},
        {"touch at a position", Region(1, 1, 0, 2, 2, 1024), Region(2, 2, 1024, 3, 3, 0), true},
        {"a ends before b starts", Region(1, 1, 0, 2, 2, 1023), Region(2, 2, 1024, 3, 3, 0), false},
        {"a starts after b ends", Region(1, 2, 2000, 2, 3, 0), Region(1, 1, 0, 2, 2, 1999), false},
        {"no shared staff", Region(1, 1, 0, 2, 2, 100), Region(3, 1, 0, 5, 2, 100), false},
        {"shared staff in another list", Region(4, 1, 0, 4, 1, 100),
         Region(1, 1, 0, 1, 1, 100, 3, 3), true},
    };
    for (const Case& c : cases) {
        FCMusicRegion a(&c.a);
        FCMusicRegion b(&c.b);
        EXPECT_EQ(c.overlapping, a.IsOverlapping(&b)) << c.name;
    }
}

TEST_F(FCMusicRegionTest, DurationCountsPartialFirstAndLastMeasure) {
    struct Case {
        EREGION region;
        int32_t duration;
    };
    // First case: measure 3 from 512 to its end is 4096 - 512 = 3584, measure 4 whole is 4096, and
    // measure 5 from 0 through 255 inclusive is 256. A region starting and ending at one position
    // counts 1.
    const Case cases[] = {
        {Region(1, 3, 512, 1, 5, 255), 3584 + 4096 + 256},
        {Region(1, 1, 0, 1, 1, kRegionToMeasureEnd), 4096},
        {Region(1, 2, 0, 1, 3, kRegionToMeasureEnd), 3072 + 4096},
        {Region(1, 4, 100, 1, 4, 100), 1},
    };
    // This is set before the loop runs, so the third case reads 3072 for measure 2.
    doc().SetMeasureDuration(2, 3072);
    for (const Case& c : cases) {
        FCMusicRegion region(&c.region);
        EXPECT_EQ(c.duration, region.CalcDuration());
    }
    // The staff of the start slot decides (independent time signatures).
    doc().SetStaffMeasureDuration(2, 1, 2048);
    // Slot 2 to slot 3 at measure 1 only: the result is the 2048 set for the start slot's staff,
    // not 4096.
    const EREGION second = Region(2, 1, 0, 3, 1, kRegionToMeasureEnd);
    FCMusicRegion region(&second);
    EXPECT_EQ(2048, region.CalcDuration());
}

TEST_F(FCMusicRegionTest, ConvertingToTheGlobalListKeepsTheStaves) {
    // List 2 holds staves 5 and 3; in list 0, staff 5 sits in slot 5 and staff 3 in slot 3.
    ASSERT_TRUE(doc().SetStaffOrder(0, {1, 2, 3, 4, 5}));
    ASSERT_TRUE(doc().SetStaffOrder(2, {5, 3}));
    const EREGION selection = Region(1, 1, 0, 2, 1, kRegionToMeasureEnd, 2, 2);
    FCMusicRegion region(&selection);
    // Each slot is mapped to its staff, then to that staff's slot in list 0. So start slot 1
    // becomes 5 and end slot 2 becomes 3, which leaves the start slot after the end slot.
    region.ConvertToGlobalInstrumentList();
    EXPECT_EQ(0, region.GetStartOrderList());
    EXPECT_EQ(0, region.GetEndOrderList());
    EXPECT_EQ(5, region.GetStartSlot());
    EXPECT_EQ(3, region.GetEndSlot());
}

TEST_F(FCMusicRegionTest, FullMeasureStackSpansEverySlotOfTheList) {
    const EREGION selection = Region(2, 1, 0, 3, 2, kRegionToMeasureEnd);
    FCMusicRegion region(&selection);
    // The slots widen to 1 through 5, every staff of list 0, while measures 1 to 2 stay as they
    // were.
    EXPECT_TRUE(region.SetFullMeasureStack());
    EXPECT_EQ(1, region.GetStartSlot());
    EXPECT_EQ(5, region.GetEndSlot());
    EXPECT_EQ(1, region.GetStartMeasure());
    EXPECT_EQ(2, region.GetEndMeasure());

    FCMusicRegion empty;
    // An empty region fails. List 9 has no staves, so that region fails too and keeps start slot
    // 2.
    EXPECT_FALSE(empty.SetFullMeasureStack());
    const EREGION unknownList = Region(2, 1, 0, 3, 2, kRegionToMeasureEnd, 9, 9);
    FCMusicRegion noStaves(&unknownList);
    EXPECT_FALSE(noStaves.SetFullMeasureStack());
    EXPECT_EQ(2, noStaves.GetStartSlot());
}

TEST_F(FCMusicRegionTest, MusicIsCopiedPastedAndReleasedThroughOneToken) {
    testsupport::BuildCell(doc(), 1, 1, 0, "N0:1024 R1024:3072");
    const EREGION source = Region(1, 1, 0, 1, 1, kRegionToMeasureEnd);
    FCMusicRegion region(&source);
    EXPECT_FALSE(region.PasteMusic());  // nothing copied yet
    ASSERT_TRUE(region.CopyMusic());
    // The token names the copied music the host holds until it is released.
    const uint32_t token = region.GetMusicToken();
    EXPECT_NE(0u, token);
    EXPECT_FALSE(region.CopyMusic());  // a token is held: refused, the first one stays
    EXPECT_FALSE(region.CutMusic());
    EXPECT_EQ(token, region.GetMusicToken());
    // Only the first copy reached the host; the refused copy and cut made no call.
    EXPECT_EQ(1, host().CallCount("FX_CopyCutMusic"));

    // Moving the region to slot 2 at measure 3 makes the paste land there, and the render shows
    // the copied entries unchanged.
    region.SetStartSlot(2);
    region.SetEndSlot(2);
    region.SetStartMeasure(3);
    region.SetEndMeasure(3);
    EXPECT_TRUE(region.PasteMusic());
    EXPECT_EQ("N0:1024 R1024:3072", testsupport::RenderCell(doc(), 2, 3, 0));
    EXPECT_EQ(token, region.GetMusicToken());  // pasting keeps the token
    EXPECT_TRUE(region.ReleaseMusic());
    EXPECT_EQ(0u, region.GetMusicToken());
    // Release returns the token to the host, leaving none outstanding; a second release with no
    // token fails.
    EXPECT_EQ(0, host().MusicTokensOutstanding());
    EXPECT_FALSE(region.ReleaseMusic());
}

TEST_F(FCMusicRegionTest, CutEmptiesTheCellsAndDestructionKeepsTheToken) {
    testsupport::BuildCell(doc(), 1, 2, 0, "N0:4096");
    const EREGION source = Region(1, 2, 0, 1, 2, kRegionToMeasureEnd);
    {
        FCMusicRegion region(&source);
        ASSERT_TRUE(region.CutMusic());
        // A cut leaves the source cell with no entries.
        EXPECT_EQ("", testsupport::RenderCell(doc(), 1, 2, 0));
    }
    EXPECT_EQ(1, host().MusicTokensOutstanding());  // destruction does not release it
}

TEST_F(FCMusicRegionTest, RefusedCopyLeavesNoToken) {
    // While the call is refused, copying fails and the token stays 0; lifting the refusal lets the
    // next copy succeed.
    host().Refuse("FX_CopyCutMusic");
    const EREGION source = Region(1, 1, 0, 1, 1, kRegionToMeasureEnd);
    FCMusicRegion region(&source);
    EXPECT_FALSE(region.CopyMusic());
    EXPECT_EQ(0u, region.GetMusicToken());
    host().Refuse("FX_CopyCutMusic", false);
    EXPECT_TRUE(region.CopyMusic());
    host().Refuse("FX_DisposeFinClipFileToken");
    EXPECT_FALSE(region.ReleaseMusic());
    EXPECT_NE(0u, region.GetMusicToken());  // kept: the host did not take it
    host().Refuse("FX_DisposeFinClipFileToken", false);
    EXPECT_TRUE(region.ReleaseMusic());
}

TEST_F(FCMusicRegionTest, CopyAndCutTellTheHostWhichTheyAre) {
    struct Case {
        const char* name;
        // A pointer to a member function lets one loop drive both transfers, each with its
        // expected mode.
        bool (FCMusicRegion::*transfer)();
        uint32_t mode;
    };
    const Case cases[] = {{"copy", &FCMusicRegion::CopyMusic, 1},
                          {"cut", &FCMusicRegion::CutMusic, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is cleared for each case, so each case checks only its own transfer's call.
        host().EnableCallLog(true);
        host().ClearCallLog();
        const EREGION source = Region(2, 3, 512, 4, 5, 255);
        FCMusicRegion region(&source);
        ASSERT_TRUE((region.*c.transfer)());
        ASSERT_TRUE(region.ReleaseMusic());
        int seen = 0;
        for (const refhost::CallRecord& call : host().CallLog()) {
            if (call.name != "FX_CopyCutMusic") continue;
            ++seen;
            ASSERT_EQ(3u, call.args.size());
            EXPECT_EQ(c.mode, call.args[1]);
            // Argument 1 carries the mode, 1 for copy and 2 for cut; argument 2 is expected to be
            // the same value in both modes.
            EXPECT_EQ(0x0F000200u, call.args[2]);
        }
        // Exactly one host call of this name per transfer; the release makes none.
        EXPECT_EQ(1, seen);
    }
}

}  // namespace
