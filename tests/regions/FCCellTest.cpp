// Cells: the longest frame of a cell by layer setting, and cell collections built from a
// region and walked by measure or staff.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "framework/collections/FCIteratorHandler.h"
#include "framework/regions/FCCell.h"
#include "framework/regions/FCCells.h"
#include "framework/regions/FCMusicRegion.h"
#include "tests/support/CellBuilder.h"
#include "tests/support/HostFixture.h"

namespace {

class FCCellTest : public testsupport::HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        // Five staves and three measures. Slot 6 used below therefore has no staff.
        MakeScore(5, 3);
    }
};

// Records the cells it sees and answers false on visit number `stopAt` (0: never).
class CellRecorder : public FCIteratorHandler {
public:
    // stopAt counts visits from 1, so CellRecorder(2) answers true to the first cell and false to
    // the second.
    explicit CellRecorder(int stopAt = 0) : _stopAt(stopAt) {}
    bool Iterate(__FCBase* object) override {
        FCCell* cell = static_cast<FCCell*>(object);
        seen.emplace_back(cell->GetMeasure(), cell->GetStaff());
        // Returning false tells the walk to stop after this cell.
        return static_cast<int>(seen.size()) != _stopAt;
    }
    std::vector<std::pair<int, int>> seen;

private:
    int _stopAt;
};

TEST_F(FCCellTest, CellKeepsItsMeasureAndStaff) {
    FCCell cell(7, 3);
    EXPECT_STREQ("FCCell", cell.ClassName());
    EXPECT_EQ(7, cell.GetMeasure());
    EXPECT_EQ(3, cell.GetStaff());
    FCCells cells;
    EXPECT_STREQ("FCCells", cells.ClassName());
}

TEST_F(FCCellTest, EntryDurationIsTheLongestFrameOfTheChosenLayers) {
    testsupport::BuildCell(doc(), 2, 1, 0, "N0:1024");
    testsupport::BuildCell(doc(), 2, 1, 1, "N0:1024 N1024:2048");
    testsupport::BuildCell(doc(), 2, 1, 2, "N0:4096");
    // Hides the layer that holds the 4096 frame. Setting 0 then takes only the three shown layers:
    // max(1024, 3072, empty) = 3072 with 3 loads. Setting -1 loads all 4 layers and gets 4096.
    // Settings 1 to 4 load just that one layer, so the empty fourth layer gives 0. Settings 5 and
    // -2 load nothing and give 0.
    doc().SetLayerShown(2, false);
    struct Case {
        int setting;
        int32_t duration;
        long loads;
    };
    const Case cases[] = {
        {-1, 4096, 4}, {0, 3072, 3}, {1, 1024, 1}, {2, 3072, 1},
        {3, 4096, 1},  {4, 0, 1},    {5, 0, 0},    {-2, 0, 0},
    };
    FCCell cell(1, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        host().ResetCounts();
        EXPECT_EQ(c.duration, cell.CalcEntryDuration(c.setting));
        EXPECT_EQ(c.loads, host().CallCount("FX_LoadTGF"));
        // Every frame the calculation loaded must be released again, whatever setting was used.
        EXPECT_EQ(0, host().FramesOutstanding());
    }
}

TEST_F(FCCellTest, EntryDurationSkipsFramesThatDoNotLoad) {
    testsupport::BuildCell(doc(), 1, 1, 0, "N0:4096");
    testsupport::BuildCell(doc(), 1, 1, 1, "N0:2048");
    // The 4096 frame fails to load and is left out, so only the 2048 frame counts. Nothing stays
    // outstanding.
    host().FailFrameLoad(1);
    FCCell cell(1, 1);
    EXPECT_EQ(2048, cell.CalcEntryDuration(-1));
    EXPECT_EQ(0, host().FramesOutstanding());
}

TEST_F(FCCellTest, ApplyRegionMakesACellPerMeasureAndSlotInScoreOrder) {
    // Slots 2 to 4 in this order are staves 4, 2, 5. Cells come measure by measure, and in slot
    // order within each measure, not in staff-number order.
    ASSERT_TRUE(doc().SetStaffOrder(0, {1, 4, 2, 5, 3}));
    EREGION selection{};
    // In the region, the second field is the slot and the third the measure.
    selection.start = {0, 2, 1, 0};
    selection.end = {0, 4, 3, kRegionToMeasureEnd};
    FCMusicRegion region(&selection);
    FCCells cells;
    cells.ApplyRegion(&region);
    const std::vector<std::pair<int, int>> expected = {
        {1, 4}, {1, 2}, {1, 5}, {2, 4}, {2, 2}, {2, 5}, {3, 4}, {3, 2}, {3, 5},
    };
    ASSERT_EQ(9, cells.GetCount());
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(expected[i].first, cells.GetItemAt(i)->GetMeasure());
        EXPECT_EQ(expected[i].second, cells.GetItemAt(i)->GetStaff());
    }
    cells.ApplyRegion(&region);  // replaces, does not add
    EXPECT_EQ(9, cells.GetCount());
}

// A zero-filled region still has slots 1 and 2 but measure 0, so it gives two cells in measure 0.
TEST_F(FCCellTest, AnEmptyRegionGivesTheCellsOfMeasureZero) {
    EREGION selection{};
    selection.start.slot = 1;
    selection.end.slot = 2;
    FCMusicRegion region(&selection);
    FCCells cells;
    cells.ApplyRegion(&region);
    ASSERT_EQ(2, cells.GetCount());
    EXPECT_EQ(0, cells.GetItemAt(0)->GetMeasure());
    EXPECT_EQ(1, cells.GetItemAt(0)->GetStaff());
    EXPECT_EQ(2, cells.GetItemAt(1)->GetStaff());
}

TEST_F(FCCellTest, SlotsWithoutAStaffStillGiveACell) {
    EREGION selection{};
    selection.start = {0, 5, 1, 0};
    selection.end = {0, 6, 1, kRegionToMeasureEnd};
    FCMusicRegion region(&selection);
    FCCells cells;
    cells.ApplyRegion(&region);
    ASSERT_EQ(2, cells.GetCount());
    EXPECT_EQ(5, cells.GetItemAt(0)->GetStaff());
    // Slot 6 is past the five staves, yet it still gives a cell; its staff number is 0 or less.
    EXPECT_LE(cells.GetItemAt(1)->GetStaff(), 0);
}

TEST_F(FCCellTest, WalksByMeasureAndByStaffStopWhenTheHandlerSaysSo) {
    EREGION selection{};
    selection.start = {0, 1, 1, 0};
    selection.end = {0, 3, 3, kRegionToMeasureEnd};
    FCMusicRegion region(&selection);
    FCCells cells;
    cells.ApplyRegion(&region);

    CellRecorder byMeasure;
    // The return value counts the cells the handler answered true to: 3 when none stops the walk.
    EXPECT_EQ(3, cells.ForEachAtMeasure(2, &byMeasure));
    EXPECT_EQ((std::vector<std::pair<int, int>>{{2, 1}, {2, 2}, {2, 3}}), byMeasure.seen);

    CellRecorder byStaff;
    EXPECT_EQ(3, cells.ForEachAtStaff(3, &byStaff));
    EXPECT_EQ((std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}), byStaff.seen);

    CellRecorder stopping(2);
    // The walk stops at the second staff-2 cell, which answered false. Two cells were seen but
    // only 1 counted.
    EXPECT_EQ(1, cells.ForEachAtStaff(2, &stopping));
    EXPECT_EQ(2u, stopping.seen.size());

    CellRecorder none;
    // A measure outside the region, or an empty collection, visits nothing and returns 0.
    EXPECT_EQ(0, cells.ForEachAtMeasure(9, &none));
    FCCells empty;
    EXPECT_EQ(0, empty.ForEachAtStaff(1, &none));
    EXPECT_TRUE(none.seen.empty());
}

}  // namespace
