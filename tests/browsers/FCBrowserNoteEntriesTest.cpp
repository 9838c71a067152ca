// The region walk and the note-entry browser: which cells and entries a walk visits, in what
// order, what it counts, when it packs, deletes null entries and saves, and what it frees.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "framework/browsers/FCBrowserNoteEntries.h"
#include "framework/collections/FCIteratorHandler.h"
#include "framework/entries/FCNoteEntry.h"
#include "framework/regions/FCCell.h"
#include "framework/regions/FCMusicRegion.h"
#include "tests/support/BrowserSupport.h"
#include "tests/support/CellBuilder.h"
#include "tests/support/HostFixture.h"

namespace {

using testsupport::BuildCell;
using testsupport::Region;
using testsupport::RenderCell;

// (measure, staff, layer, position) of every entry handed to Iterate.
using Visit = std::tuple<int, int, int, int>;

class EntryRecorder : public FCIteratorHandler {
public:
    bool Iterate(__FCBase* object) override {
        FCNoteEntry* entry = static_cast<FCNoteEntry*>(object);
        visits.emplace_back(entry->GetMeasure(), entry->GetStaff(), entry->GetLayerIndex(),
                            entry->GetMeasurePos());
        return act ? act(entry, static_cast<int>(visits.size())) : true;
    }
    std::vector<Visit> visits;
    std::function<bool(FCNoteEntry*, int)> act;
};

// Records the cells a region walk hands to the cell handler.
class CellWalker : public __FCBrowserRegionBase {
public:
    __FCBase* FindFirst(FCIteratorHandler*) override { return nullptr; }
    bool RegionIterateCellHandler(FCCell* cell, FCIteratorHandler*, FCMusicRegion*) override {
        cells.emplace_back(cell->GetMeasure(), cell->GetStaff());
        return static_cast<int>(cells.size()) != stopAt;
    }
    std::vector<std::pair<int, int>> cells;
    int stopAt = 0;
};

class FCBrowserNoteEntriesTest : public testsupport::HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        MakeScore(3, 3);
    }
};

TEST_F(FCBrowserNoteEntriesTest, BrowsersAnswerTheBaseNameAndFindNothing) {
    FCBrowserNoteEntries browser;
    EXPECT_STREQ("__FCBrowserBase", browser.ClassName());
    CellWalker walker;
    EXPECT_STREQ("__FCBrowserBase", walker.ClassName());
    EntryRecorder handler;
    BuildCell(doc(), 1, 1, 0, "N0:4096");
    EXPECT_EQ(nullptr, browser.FindFirst(&handler));
    EXPECT_TRUE(handler.visits.empty());
    EXPECT_FALSE(browser.GetDeleteNullEntries());
    EXPECT_EQ(0, browser.GetLayerSetting());
}

TEST_F(FCBrowserNoteEntriesTest, RegionWalkGoesMeasureByMeasureThroughTheSlots) {
    const EREGION selection = Region(1, 2, 0, 3, 3, kRegionToMeasureEnd);
    FCMusicRegion region(&selection);
    CellWalker walker;
    EntryRecorder handler;
    EXPECT_EQ(6, walker.ForEachInRegion(&handler, &region));
    EXPECT_EQ((std::vector<std::pair<int, int>>{{2, 1}, {2, 2}, {2, 3}, {3, 1}, {3, 2}, {3, 3}}),
              walker.cells);
}

TEST_F(FCBrowserNoteEntriesTest, RegionWalkVisitsTheSelectedStavesInScoreOrder) {
    // Staff numbers out of score order: the walk follows the slots, so it reaches exactly the
    // selected staves (5 included) and never a staff outside the selection (2, 4).
    doc().AddStaff(4);
    doc().AddStaff(5);
    ASSERT_TRUE(doc().SetStaffOrder(0, {1, 5, 3, 2, 4}));
    const EREGION selection = Region(1, 1, 0, 3, 2, kRegionToMeasureEnd);
    FCMusicRegion region(&selection);
    CellWalker walker;
    EntryRecorder handler;
    EXPECT_EQ(6, walker.ForEachInRegion(&handler, &region));
    EXPECT_EQ((std::vector<std::pair<int, int>>{{1, 1}, {1, 5}, {1, 3}, {2, 1}, {2, 5}, {2, 3}}),
              walker.cells);
}

TEST_F(FCBrowserNoteEntriesTest, EachCellIsLoadedAndSavedFromItsOwnStaff) {
    // Staff numbers out of score order, and another order in list 1: whichever list the
    // selection is in, the entries handed over and written back are those of the staff the
    // cell names. Each staff's note is 100 units per staff number long; the handler lengthens
    // every note by 1.
    doc().AddStaff(4);
    doc().AddStaff(5);
    ASSERT_TRUE(doc().SetStaffOrder(0, {1, 5, 3, 2, 4}));
    ASSERT_TRUE(doc().SetStaffOrder(1, {4, 2, 5}));
    struct Case {
        uint16_t list;
        int endSlot;
        std::vector<int> staves;  // in the order visited
    };
    const Case cases[] = {{0, 5, {1, 5, 3, 2, 4}}, {1, 3, {4, 2, 5}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        for (int staff = 1; staff <= 5; ++staff) {
            BuildCell(doc(), staff, 1, 0, "N0:" + std::to_string(staff * 100));
        }
        const EREGION selection =
            Region(1, 1, 0, c.endSlot, 1, kRegionToMeasureEnd, c.list, c.list);
        FCMusicRegion region(&selection);
        FCBrowserNoteEntries browser;
        EntryRecorder handler;
        handler.SetSaveAfterIterate(true);
        handler.act = [](FCNoteEntry* entry, int) {
            EXPECT_EQ(entry->GetStaff() * 100, entry->GetDuration());
            entry->SetDuration(static_cast<int16_t>(entry->GetDuration() + 1));
            return true;
        };
        EXPECT_EQ(static_cast<int32_t>(c.staves.size()),
                  browser.ForEachInRegion(&handler, &region));
        std::vector<int> visited;
        for (const Visit& v : handler.visits) visited.push_back(std::get<1>(v));
        EXPECT_EQ(c.staves, visited);
        for (int staff = 1; staff <= 5; ++staff) {
            const bool selected =
                std::find(c.staves.begin(), c.staves.end(), staff) != c.staves.end();
            EXPECT_EQ("N0:" + std::to_string(staff * 100 + (selected ? 1 : 0)),
                      RenderCell(doc(), staff, 1, 0))
                << "staff " << staff;
        }
        EXPECT_EQ(0, host().FramesOutstanding());
    }
}

TEST_F(FCBrowserNoteEntriesTest, RegionWalkCounting) {
    struct Case {
        const char* name;
        EREGION selection;
        int stopAt;
        int count;
        size_t cells;
    };
    const Case cases[] = {
        {"end slot before start slot", Region(3, 1, 0, 2, 3, kRegionToMeasureEnd), 0, 0, 0},
        {"end measure before start", Region(1, 3, 0, 3, 2, kRegionToMeasureEnd), 0, 0, 0},
        {"stop at the third cell", Region(1, 1, 0, 3, 3, kRegionToMeasureEnd), 3, 2, 3},
        {"slots without staves are skipped", Region(2, 1, 0, 6, 1, kRegionToMeasureEnd), 0, 2, 2},
        {"an empty region walks measure 0", Region(1, 0, 0, 1, 0, 0), 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FCMusicRegion region(&c.selection);
        CellWalker walker;
        walker.stopAt = c.stopAt;
        EntryRecorder handler;
        EXPECT_EQ(c.count, walker.ForEachInRegion(&handler, &region));
        EXPECT_EQ(c.cells, walker.cells.size());
    }
}

TEST_F(FCBrowserNoteEntriesTest, ForEachWalksTheWholeDocument) {
    CellWalker walker;
    EntryRecorder handler;
    EXPECT_EQ(9, walker.ForEach(&handler));
    EXPECT_EQ(std::make_pair(3, 3), walker.cells.back());
}

TEST_F(FCBrowserNoteEntriesTest, EntriesOutsideThePositionBoundsAreNeitherVisitedNorPacked) {
    const char* text = "N0:1024x2 N1024:1024x2 N2048:1024x2 N3072:1024x2";
    for (int m = 1; m <= 3; ++m) BuildCell(doc(), 1, m, 0, text);
    const EREGION selection = Region(1, 1, 1024, 1, 3, 2048);
    FCMusicRegion region(&selection);
    FCBrowserNoteEntries browser;
    EntryRecorder handler;
    // Mark the second note of every visited entry: the walk packs it away.
    handler.act = [](FCNoteEntry* entry, int) {
        entry->GetItemAt(1)->_MarkForDeletion();
        return true;
    };
    handler.SetSaveAfterIterate(true);
    EXPECT_EQ(3, browser.ForEachInRegion(&handler, &region));
    const std::vector<Visit> expected = {
        {1, 1, 0, 1024}, {1, 1, 0, 2048}, {1, 1, 0, 3072}, {2, 1, 0, 0},    {2, 1, 0, 1024},
        {2, 1, 0, 2048}, {2, 1, 0, 3072}, {3, 1, 0, 0},    {3, 1, 0, 1024}, {3, 1, 0, 2048},
    };
    EXPECT_EQ(expected, handler.visits);
    EXPECT_EQ("N0:1024x2 N1024:1024 N2048:1024 N3072:1024", RenderCell(doc(), 1, 1, 0));
    EXPECT_EQ("N0:1024 N1024:1024 N2048:1024 N3072:1024", RenderCell(doc(), 1, 2, 0));
    EXPECT_EQ("N0:1024 N1024:1024 N2048:1024 N3072:1024x2", RenderCell(doc(), 1, 3, 0));
    EXPECT_EQ(0, host().FramesOutstanding());
}

TEST_F(FCBrowserNoteEntriesTest, AHandlerThatStopsEndsTheWalkButTheCellIsStillSaved) {
    for (int m = 1; m <= 3; ++m) BuildCell(doc(), 1, m, 0, "N0:1024 N1024:3072");
    const EREGION selection = Region(1, 1, 0, 1, 3, kRegionToMeasureEnd);
    FCMusicRegion region(&selection);
    FCBrowserNoteEntries browser;
    EntryRecorder handler;
    handler.SetSaveAfterIterate(true);
    handler.act = [](FCNoteEntry* entry, int visit) {
        entry->SetDuration(512);
        return visit != 5;  // the first entry of the third cell
    };
    EXPECT_EQ(2, browser.ForEachInRegion(&handler, &region));
    EXPECT_EQ(5u, handler.visits.size());
    EXPECT_EQ("N0:512 N1024:512", RenderCell(doc(), 1, 2, 0));
    EXPECT_EQ("N0:512 N1024:3072", RenderCell(doc(), 1, 3, 0));
    EXPECT_EQ(3 * 4, host().CallCount("FX_SaveTGF"));  // three cells of four shown layers
    EXPECT_EQ(0, host().FramesOutstanding());
}

TEST_F(FCBrowserNoteEntriesTest, WithoutSaveAfterIterateTheDocumentIsNotWritten) {
    BuildCell(doc(), 1, 1, 0, "N0:1024 R1024:0 N1024:3072");
    const EREGION selection = Region(1, 1, 0, 1, 1, kRegionToMeasureEnd);
    FCMusicRegion region(&selection);
    FCBrowserNoteEntries browser;
    browser.SetDeleteNullEntries(true);
    EntryRecorder handler;
    handler.act = [](FCNoteEntry* entry, int) {
        entry->SetDuration(256);
        return true;
    };
    EXPECT_EQ(1, browser.ForEachInRegion(&handler, &region));
    EXPECT_EQ(3u, handler.visits.size());
    EXPECT_EQ(0, host().CallCount("FX_SaveTGF"));
    EXPECT_EQ(0, host().CallCount("FX_DeleteEXENTRY"));
    EXPECT_EQ("N0:1024 R1024:0 N1024:3072", RenderCell(doc(), 1, 1, 0));
    EXPECT_EQ(0, host().FramesOutstanding());
}

TEST_F(FCBrowserNoteEntriesTest, NullEntriesAreDeletedOnlyWhenTheBrowserSaysSo) {
    struct Case {
        bool deleteNull;
        const char* after;
    };
    const Case cases[] = {{true, "N0:1024 N1024:3072"}, {false, "N0:1024 R1024:0 N1024:3072"}};
    for (const Case& c : cases) {
        BuildCell(doc(), 1, 1, 0, "N0:1024 R1024:0 N1024:3072");
        const EREGION selection = Region(1, 1, 0, 1, 1, kRegionToMeasureEnd);
        FCMusicRegion region(&selection);
        FCBrowserNoteEntries browser;
        browser.SetDeleteNullEntries(c.deleteNull);
        EntryRecorder handler;
        handler.SetSaveAfterIterate(true);
        browser.ForEachInRegion(&handler, &region);
        EXPECT_EQ(c.after, RenderCell(doc(), 1, 1, 0));
    }
}

TEST_F(FCBrowserNoteEntriesTest, LayerSettingChoosesTheLayersVisited) {
    for (int layer = 0; layer < 4; ++layer) BuildCell(doc(), 2, 2, layer, "N0:4096");
    doc().SetLayerShown(1, false);
    struct Case {
        int setting;
        std::vector<int> layers;
    };
    const Case cases[] = {{0, {0, 2, 3}}, {-1, {0, 1, 2, 3}}, {2, {1}}, {9, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        const EREGION selection = Region(2, 2, 0, 2, 2, kRegionToMeasureEnd);
        FCMusicRegion region(&selection);
        FCBrowserNoteEntries browser;
        browser.SetLayerSetting(c.setting);
        EntryRecorder handler;
        EXPECT_EQ(1, browser.ForEachInRegion(&handler, &region));
        std::vector<int> layers;
        for (const Visit& v : handler.visits) layers.push_back(std::get<2>(v));
        EXPECT_EQ(c.layers, layers);
    }
}

TEST_F(FCBrowserNoteEntriesTest, TheLayersShownAreAskedForOncePerWalk) {
    // Every cell has entries in four layers. The host is asked about layers at the start of
    // each walk, not for each cell, and a later walk sees what changed in between.
    for (int staff = 1; staff <= 3; ++staff) {
        for (int measure = 1; measure <= 3; ++measure) {
            for (int layer = 0; layer < 4; ++layer) {
                BuildCell(doc(), staff, measure, layer, "N0:4096");
            }
        }
    }
    struct Case {
        int hidden;               // the layer index hidden before the walk; -1 none
        std::vector<int> layers;  // visited in each cell
    };
    const Case cases[] = {{1, {0, 2, 3}}, {-1, {0, 1, 2, 3}}, {3, {0, 1, 2}}};
    FCBrowserNoteEntries browser;  // one browser for every walk
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hidden);
        for (int layer = 0; layer < 4; ++layer) doc().SetLayerShown(layer, layer != c.hidden);
        const EREGION selection = Region(1, 1, 0, 3, 3, kRegionToMeasureEnd);
        FCMusicRegion region(&selection);
        EntryRecorder handler;
        host().ResetCounts();
        EXPECT_EQ(9, browser.ForEachInRegion(&handler, &region));
        EXPECT_EQ(1, host().CallCount("FX_GetMaxLayers"));
        EXPECT_EQ(4, host().CallCount("FX_GetShowLayer"));
        std::vector<int> expected;
        for (int cell = 0; cell < 9; ++cell) {
            expected.insert(expected.end(), c.layers.begin(), c.layers.end());
        }
        std::vector<int> layers;
        for (const Visit& v : handler.visits) layers.push_back(std::get<2>(v));
        EXPECT_EQ(expected, layers);
    }
}

TEST_F(FCBrowserNoteEntriesTest, ACellHandedOverDirectlyAsksTheHostItself) {
    // Outside a walk the browser has no layer view of the walk: the cell asks for itself.
    for (int layer = 0; layer < 4; ++layer) BuildCell(doc(), 2, 2, layer, "N0:4096");
    doc().SetLayerShown(2, false);
    const EREGION selection = Region(1, 1, 0, 3, 3, kRegionToMeasureEnd);
    FCMusicRegion region(&selection);
    FCBrowserNoteEntries browser;
    EntryRecorder handler;
    FCCell cell(2, 2);
    EXPECT_TRUE(browser.RegionIterateCellHandler(&cell, &handler, &region));
    std::vector<int> layers;
    for (const Visit& v : handler.visits) layers.push_back(std::get<2>(v));
    EXPECT_EQ((std::vector<int>{0, 1, 3}), layers);
}

TEST_F(FCBrowserNoteEntriesTest, ACellThatDoesNotLoadIsWalkedAsEmpty) {
    BuildCell(doc(), 1, 1, 0, "N0:4096");
    BuildCell(doc(), 2, 1, 0, "N0:4096");
    const EREGION selection = Region(1, 1, 0, 2, 1, kRegionToMeasureEnd);
    FCMusicRegion region(&selection);
    FCBrowserNoteEntries browser;
    EntryRecorder handler;
    handler.SetSaveAfterIterate(true);
    host().FailFrameLoad(2);  // layer 1 of the first cell
    EXPECT_EQ(2, browser.ForEachInRegion(&handler, &region));
    ASSERT_EQ(1u, handler.visits.size());
    EXPECT_EQ(2, std::get<1>(handler.visits[0]));
    EXPECT_EQ(4, host().CallCount("FX_SaveTGF"));  // the second cell's four layers only
    EXPECT_EQ(0, host().FramesOutstanding());
}

}  // namespace

namespace {

// What a handler sees of one entry: where it stands, and whether it is as fresh as an entry
// object made for it would be (its record in its frame, links within its layer, no user
// data, one note object per note).
struct Seen {
    int measure, staff, layer, position;
    bool fresh;
    bool operator==(const Seen& o) const {
        return std::tie(measure, staff, layer, position, fresh) ==
               std::tie(o.measure, o.staff, o.layer, o.position, o.fresh);
    }
};

bool IsFresh(FCNoteEntry* entry) {
    const EXTGF2005a* frame = entry->_GetFrame();
    const int k = entry->_CalcTGFIndex();
    if (frame == nullptr || k < 0 || entry->GetUserData() != nullptr) return false;
    if (entry->GetMeasure() != frame->measure) return false;
    if (entry->GetPrevious() != nullptr &&
        (k == 0 || entry->GetPrevious()->_GetEntryRecord() != &frame->entries[k - 1])) {
        return false;
    }
    if (entry->GetNext() != nullptr ? entry->GetNext()->_GetEntryRecord() != &frame->entries[k + 1]
                                    : k + 1 != frame->entryCount) {
        return false;
    }
    if (entry->GetPrevious() == nullptr && k != 0) return false;
    return entry->GetCount() == frame->entries[k].noteCount;
}

}  // namespace

TEST_F(FCBrowserNoteEntriesTest, EveryCellOfAWalkGetsFreshEntriesOfItsOwn) {
    // Cells of different sizes, layers and chords one after the other; the handler marks every
    // entry it sees with user data and makes the note objects of every other one, and deletes
    // a rest in one cell. No cell sees anything of the cells before it, and each cell's frames
    // are freed before the next is loaded.
    BuildCell(doc(), 1, 1, 0, "N0:1024x2 R1024:1024 N2048:2048");
    BuildCell(doc(), 1, 1, 1, "N0:4096");
    BuildCell(doc(), 2, 1, 0, "R0:4096");
    BuildCell(doc(), 1, 2, 0, "N0:512 R512:512 N1024:512x3 R1536:512 N2048:1024 R3072:1024");
    BuildCell(doc(), 2, 2, 1, "N0:2048 N2048:2048");
    const EREGION selection = Region(1, 1, 0, 2, 2, kRegionToMeasureEnd);
    FCMusicRegion region(&selection);
    FCBrowserNoteEntries browser;
    browser.SetDeleteNullEntries(true);
    int marker = 0;
    int seen = 0;
    std::vector<Seen> visits;
    EntryRecorder handler;
    handler.SetSaveAfterIterate(true);
    handler.act = [&](FCNoteEntry* entry, int) {
        visits.push_back({entry->GetMeasure(), entry->GetStaff(), entry->GetLayerIndex(),
                          entry->GetMeasurePos(), IsFresh(entry)});
        EXPECT_EQ(4, host().FramesOutstanding()) << "the frames of this cell only";
        entry->SetUserData(&marker);
        if (++seen % 2 == 0) entry->GetCount();
        if (entry->GetMeasure() == 2 && entry->GetMeasurePos() == 512) entry->SetDuration(0);
        return true;
    };
    EXPECT_EQ(4, browser.ForEachInRegion(&handler, &region));
    const std::vector<Seen> expected = {
        {1, 1, 0, 0, true},    {1, 1, 0, 1024, true}, {1, 1, 0, 2048, true}, {1, 1, 1, 0, true},
        {1, 2, 0, 0, true},    {2, 1, 0, 0, true},    {2, 1, 0, 512, true},  {2, 1, 0, 1024, true},
        {2, 1, 0, 1536, true}, {2, 1, 0, 2048, true}, {2, 1, 0, 3072, true}, {2, 2, 1, 0, true},
        {2, 2, 1, 2048, true},
    };
    EXPECT_TRUE(expected == visits);
    EXPECT_EQ("N0:512 N1024:512x3 R1536:512 N2048:1024 R3072:1024", RenderCell(doc(), 1, 2, 0));
    EXPECT_EQ(0, host().FramesOutstanding());
}

TEST_F(FCBrowserNoteEntriesTest, AWalkStartedFromAHandlerUsesACellOfItsOwn) {
    BuildCell(doc(), 1, 1, 0, "N0:1024 R1024:1024 N2048:2048");
    BuildCell(doc(), 2, 2, 0, "N0:2048 N2048:2048");
    FCBrowserNoteEntries browser;
    browser.SetDeleteNullEntries(true);
    EntryRecorder inner;
    inner.SetSaveAfterIterate(true);
    inner.act = [](FCNoteEntry* entry, int) {
        entry->SetDuration(static_cast<int16_t>(entry->GetDuration() - 1));
        return true;
    };
    EntryRecorder outer;
    outer.SetSaveAfterIterate(true);
    outer.act = [&](FCNoteEntry* entry, int n) {
        if (n == 1) {
            const EREGION innerSelection = Region(2, 2, 0, 2, 2, kRegionToMeasureEnd);
            FCMusicRegion innerRegion(&innerSelection);
            EXPECT_EQ(1, browser.ForEachInRegion(&inner, &innerRegion));
            // The outer cell and its entries are as they were.
            EXPECT_TRUE(IsFresh(entry));
            EXPECT_EQ(1024, entry->GetNext()->GetMeasurePos());
            entry->GetNext()->SetDuration(0);
        }
        return true;
    };
    const EREGION selection = Region(1, 1, 0, 1, 1, kRegionToMeasureEnd);
    FCMusicRegion region(&selection);
    EXPECT_EQ(1, browser.ForEachInRegion(&outer, &region));
    EXPECT_EQ((std::vector<Visit>{{1, 1, 0, 0}, {1, 1, 0, 1024}, {1, 1, 0, 2048}}), outer.visits);
    EXPECT_EQ((std::vector<Visit>{{2, 2, 0, 0}, {2, 2, 0, 2048}}), inner.visits);
    EXPECT_EQ("N0:1024 N2048:2048", RenderCell(doc(), 1, 1, 0));
    EXPECT_EQ("N0:2047 N2048:2047", RenderCell(doc(), 2, 2, 0));
    EXPECT_EQ(0, host().FramesOutstanding());
    // The browser's own cell serves the next walk as before.
    outer.visits.clear();
    outer.act = nullptr;
    EXPECT_EQ(1, browser.ForEachInRegion(&outer, &region));
    EXPECT_EQ((std::vector<Visit>{{1, 1, 0, 0}, {1, 1, 0, 2048}}), outer.visits);
    EXPECT_EQ(0, host().FramesOutstanding());
}
