// The tuplet browser: which tuplets of which entries reach the handler (shown layers only,
// flagged entries inside the region), in what order, what the walk counts, and that nothing
// is saved and every frame is freed.
#include <gtest/gtest.h>

#include <cstring>
#include <tuple>
#include <vector>

#include "framework/browsers/FCBrowserTuplets.h"
#include "framework/collections/FCIteratorHandler.h"
#include "framework/entries/FCNoteEntry.h"
#include "framework/entries/FCTuplet.h"
#include "framework/regions/FCMusicRegion.h"
#include "tests/support/BrowserSupport.h"
#include "tests/support/CellBuilder.h"
#include "tests/support/HostFixture.h"

namespace {

using testsupport::BuildCell;
using testsupport::Region;

// (measure, staff, entry position, tuplet inci, marker) of every tuplet handed to Iterate.
using Visit = std::tuple<int, int, int, int, int>;

class TupletRecorder : public testsupport::VisitRecorder<Visit> {
public:
    Visit Record(__FCBase* object) override {
        auto* tuplet = static_cast<FCTuplet*>(object);
        FCNoteEntry* entry = tuplet->GetNoteEntry();
        return Visit(entry->GetMeasure(), entry->GetStaff(), entry->GetMeasurePos(),
                     tuplet->GetItemInci(), tuplet->_GetTupletRecord()->values10[0]);
    }
};

class FCBrowserTupletsTest : public testsupport::HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        MakeScore(2, 2);
        // Staff 1, measure 1: tuplets on the first (two of them) and third entries; the second
        // entry holds a tuplet record without the flag.
        BuildCell(doc(), 1, 1, 0, "N0:1024t N1024:1024 N2048:1024t N3072:1024");
        Tuplets(1, 1, 0, 0, {11, 12});
        Tuplets(1, 1, 0, 1, {99});
        Tuplets(1, 1, 0, 2, {13});
        // Layer 2 of the same cell, hidden below.
        BuildCell(doc(), 1, 1, 1, "N0:2048t");
        Tuplets(1, 1, 1, 0, {98});
        // Staff 2, measure 2: one tuplet at position 3072.
        BuildCell(doc(), 2, 2, 0, "N0:3072 N3072:1024t");
        Tuplets(2, 2, 0, 1, {21});
        doc().SetLayerShown(1, false);
    }
    // Gives the index-th entry of a cell tuplet records whose first value is the marker.
    void Tuplets(int staff, int measure, int layer, int index, const std::vector<int>& markers) {
        const uint32_t number =
            doc().CellEntries({staff, measure, layer})[static_cast<size_t>(index)].entryNumber;
        for (size_t i = 0; i < markers.size(); ++i) {
            EDTTuplet2005 def;
            std::memset(&def, 0, sizeof def);
            def.values10[0] = static_cast<int16_t>(markers[i]);
            doc().SetEntryTuplet(number, static_cast<int>(i), def);
        }
    }
};

TEST_F(FCBrowserTupletsTest, VisitsTheTupletsOfFlaggedEntriesInsideTheRegion) {
    struct Case {
        const char* name;
        EREGION selection;
        int stopAt;
        int count;
        std::vector<Visit> visits;
    };
    const Case cases[] = {
        {"whole document",
         Region(1, 1, 0, 2, 2, kRegionToMeasureEnd),
         0,
         4,
         {{1, 1, 0, 0, 11}, {1, 1, 0, 1, 12}, {1, 1, 2048, 0, 13}, {2, 2, 3072, 0, 21}}},
        {"positions bound the start and end measures",
         Region(1, 1, 1024, 2, 2, 3071),
         0,
         4,
         {{1, 1, 2048, 0, 13}}},
        {"stopped at the second tuplet of an entry",
         Region(1, 1, 0, 2, 2, kRegionToMeasureEnd),
         2,
         0,
         {{1, 1, 0, 0, 11}, {1, 1, 0, 1, 12}}},
        {"stopped in the last cell",
         Region(1, 1, 0, 2, 2, kRegionToMeasureEnd),
         4,
         3,
         {{1, 1, 0, 0, 11}, {1, 1, 0, 1, 12}, {1, 1, 2048, 0, 13}, {2, 2, 3072, 0, 21}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FCMusicRegion region(&c.selection);
        FCBrowserTuplets browser;
        TupletRecorder handler;
        handler.stopAt = c.stopAt;
        EXPECT_EQ(c.count, browser.ForEachInRegion(&handler, &region));
        EXPECT_EQ(c.visits, handler.visits);
        EXPECT_EQ(0, host().FramesOutstanding());
        EXPECT_EQ(0, host().FramesSaved());
    }
}

TEST_F(FCBrowserTupletsTest, HandsOneObjectAndFindsNothing) {
    FCBrowserTuplets browser;
    EXPECT_STREQ("__FCBrowserBase", browser.ClassName());
    class Same : public FCIteratorHandler {
    public:
        bool Iterate(__FCBase* object) override {
            objects.push_back(object);
            return true;
        }
        std::vector<__FCBase*> objects;
    } handler;
    EXPECT_EQ(4, browser.ForEach(&handler));
    ASSERT_EQ(4u, handler.objects.size());
    EXPECT_EQ(handler.objects.front(), handler.objects.back());
    EXPECT_EQ(nullptr, browser.FindFirst(&handler));
    EXPECT_EQ(4u, handler.objects.size());
}

TEST_F(FCBrowserTupletsTest, ACellWhoseFramesFailToLoadHasNoTuplets) {
    host().FailFrameLoad(1);
    const EREGION selection = Region(1, 1, 0, 1, 1, kRegionToMeasureEnd);
    FCMusicRegion region(&selection);
    FCBrowserTuplets browser;
    TupletRecorder handler;
    EXPECT_EQ(1, browser.ForEachInRegion(&handler, &region));
    EXPECT_TRUE(handler.visits.empty());
}

}  // namespace
