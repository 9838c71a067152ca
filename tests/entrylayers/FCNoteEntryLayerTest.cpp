// Entry layers over reference-host documents: loading a layer of one staff across measures,
// saving (and reloading frames that held new entries), redirected copies, tuplet copies,
// inserting entries, region queries and frame durations, with the host's failures.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/collections/FCIteratorHandler.h"
#include "framework/entries/FCNoteEntryLayer.h"
#include "framework/regions/FCMusicRegion.h"
#include "refhost/RecordStore.h"
#include "tests/support/CellBuilder.h"
#include "tests/support/HostFixture.h"

namespace {

using testsupport::BuildCell;
using testsupport::RenderCell;
using testsupport::RenderFrame;

// Fixture on a fresh host document; SetUp builds the score these tests use, two staves of six
// measures, so a -1 end measure resolves to 6.
class FCNoteEntryLayerTest : public testsupport::HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        MakeScore(2, 6);
    }
    // The layer's entries in layer order, as "measure:notation" items.
    static std::string Render(FCNoteEntryLayer& layer) {
        std::string text;
        for (int i = 0; i < layer.GetCount(); ++i) {
            FCNoteEntry* entry = layer.GetItemAt(i);
            if (!text.empty()) text += " ";
            // Each entry renders alone in the cell notation, prefixed by its measure, for example
            // "3:N0:2048".
            text += std::to_string(entry->GetMeasure()) + ":" +
                    testsupport::RenderEntries(entry->_GetEntryRecord(), 1);
        }
        return text;
    }
    // Every entry's chain links agree with the layer order, and its record lies in its frame.
    static void ExpectConsistent(FCNoteEntryLayer& layer) {
        for (int i = 0; i < layer.GetCount(); ++i) {
            FCNoteEntry* entry = layer.GetItemAt(i);
            // GetItemAt one past the end must answer null, so the last entry's next is checked
            // against null.
            EXPECT_EQ(i > 0 ? layer.GetItemAt(i - 1) : nullptr, entry->GetPrevious()) << i;
            EXPECT_EQ(layer.GetItemAt(i + 1), entry->GetNext()) << i;
            // A negative index would mean the entry's record is not found in its frame.
            EXPECT_GE(entry->_CalcTGFIndex(), 0) << i;
        }
    }
    // Every byte holds the marker, so a copied record's origin shows in a memcmp.
    static EDTTuplet2005 Def(uint8_t marker) {
        EDTTuplet2005 def;
        std::memset(&def, marker, sizeof def);
        return def;
    }
};

// Handler that records each entry it visits and answers false on the falseAt-th visit; with 0 it
// never stops.
class CountingHandler : public FCIteratorHandler {
public:
    explicit CountingHandler(int falseAt = 0) : falseAt_(falseAt) {}
    bool Iterate(__FCBase* object) override {
        seen.push_back(static_cast<FCNoteEntry*>(object));
        return static_cast<int>(seen.size()) != falseAt_;
    }
    std::vector<FCNoteEntry*> seen;

private:
    int falseAt_;
};

// Staff 1 has entries in measures 3 and 5 of layer 0. Measure 4 has only a layer-1 entry and staff
// 2 holds the other, so neither may appear. The layer over measures 3 to 5 holds one frame per
// measure, the empty one included, which makes 3 frames outstanding.
TEST_F(FCNoteEntryLayerTest, LoadChainsTheEntriesOfEveryMeasureInTime) {
    BuildCell(doc(), 1, 3, 0, "N0:2048 R2048:2048");
    BuildCell(doc(), 1, 5, 0, "N0:4096x2");
    BuildCell(doc(), 1, 4, 1, "N0:4096");  // another layer
    BuildCell(doc(), 2, 4, 0, "R0:4096");  // another staff
    {
        FCNoteEntryLayer layer(0, 1, 3, 5);
        EXPECT_STREQ("FCNoteEntryLayer", layer.ClassName());
        EXPECT_EQ(0, layer.GetFrameCount());
        ASSERT_TRUE(layer.Load());
        EXPECT_EQ(3, layer.GetFrameCount());
        EXPECT_EQ(3, host().FramesOutstanding());
        EXPECT_EQ("3:N0:2048 3:R2048:2048 5:N0:4096x2", Render(layer));
        ExpectConsistent(layer);
        // Measure 4 is empty here: measure 5's first entry follows measure 3's last.
        EXPECT_EQ(layer.GetItemAt(1), layer.GetItemAt(2)->GetPrevious());
        EXPECT_EQ(1, layer.GetItemAt(0)->GetStaff());
        // A second load starts afresh.
        ASSERT_TRUE(layer.Load());
        EXPECT_EQ(3, layer.GetCount());
        EXPECT_EQ(3, host().FramesOutstanding());
    }
    // Destroying the layer returns every frame it held to the host.
    EXPECT_EQ(0, host().FramesOutstanding());
}

// The -1 end is resolved in the constructor from the document's measure count, 6 here and 9 after
// SetMeasureCount, while frames wait for Load.
TEST_F(FCNoteEntryLayerTest, EndMeasureMinusOneStandsForTheDocumentsLastMeasure) {
    BuildCell(doc(), 2, 6, 0, "N0:4096");
    FCNoteEntryLayer layer(0, 2, 4, -1);
    EXPECT_EQ(4, layer.GetStartMeasure());
    EXPECT_EQ(6, layer.GetEndMeasure());
    EXPECT_EQ(0, host().CallCount("FX_LoadTGF")) << "nothing loaded by the constructor";
    ASSERT_TRUE(layer.Load());
    EXPECT_EQ(3, layer.GetFrameCount());
    EXPECT_EQ("6:N0:4096", Render(layer));
    doc().SetMeasureCount(9);
    EXPECT_EQ(9, FCNoteEntryLayer(0, 1, 1, -1).GetEndMeasure());
}

TEST_F(FCNoteEntryLayerTest, LoadRefusesAnEmptyRangeAndGivesUpOnAMissingFrame) {
    BuildCell(doc(), 1, 1, 0, "N0:4096");
    // Start 4 after end 3 is refused before any frame is asked for.
    FCNoteEntryLayer backwards(0, 1, 4, 3);
    EXPECT_FALSE(backwards.Load());
    EXPECT_EQ(0, backwards.GetFrameCount());
    EXPECT_EQ(0, host().CallCount("FX_LoadTGF"));

    FCNoteEntryLayer layer(0, 1, 1, 4);
    // The third frame load fails, so the layer gives up the whole load and frees the two frames it
    // had. It is left as if never loaded, and Save, with nothing to write, succeeds.
    host().FailFrameLoad(3);
    EXPECT_FALSE(layer.Load());
    EXPECT_EQ(0, layer.GetCount());
    EXPECT_EQ(0, layer.GetFrameCount());
    EXPECT_EQ(nullptr, layer.GetFrame(0));
    EXPECT_EQ(0, host().FramesOutstanding());
    EXPECT_EQ(0, layer.CalcFrameDuration(1));
    EXPECT_TRUE(layer.Save()) << "nothing to save";
}

// Layer 1 is hidden and visible-only is the default, so Load succeeds and counts three frames but
// takes none from the host and builds no entries.
TEST_F(FCNoteEntryLayerTest, AHiddenLayerLoadsNoFramesWhileOnlyVisibleLayersAreWanted) {
    BuildCell(doc(), 1, 2, 1, "N0:4096");
    doc().SetLayerShown(1, false);
    FCNoteEntryLayer layer(1, 1, 1, 3);
    EXPECT_TRUE(layer.GetVisibleOnly());
    ASSERT_TRUE(layer.Load());
    EXPECT_EQ(3, layer.GetFrameCount());
    EXPECT_EQ(0, layer.GetCount());
    EXPECT_EQ(0, host().FramesOutstanding());
    EXPECT_EQ(0, layer.CalcFrameDuration(2)) << "no frame, no duration";
    // With hidden layers allowed the same range fills: one entry in measure 2, whose 4096 duration
    // is summed from its frame.
    layer.SetVisibleOnly(false);
    ASSERT_TRUE(layer.Load());
    EXPECT_EQ("2:N0:4096", Render(layer));
    EXPECT_EQ(4096, layer.CalcFrameDuration(2));
    EXPECT_EQ(3, host().FramesOutstanding());
    // Only visible layers wanted again: the reload frees every frame of the last load and
    // loads none.
    layer.SetVisibleOnly(true);
    ASSERT_TRUE(layer.Load());
    EXPECT_EQ(0, host().FramesOutstanding());
    EXPECT_EQ(0, layer.GetCount());
    EXPECT_EQ(3, layer.GetFrameCount());
}

// Measure 2 holds 1024 + 2048 = 3072; measure 3 is in range but empty, and measures 1 and 4 lie
// outside.
TEST_F(FCNoteEntryLayerTest, FrameDurationIsZeroBeforeALoadAndOutsideTheRange) {
    BuildCell(doc(), 1, 2, 0, "N0:1024 N1024:2048");
    FCNoteEntryLayer layer(0, 1, 2, 3);
    EXPECT_EQ(0, layer.CalcFrameDuration(2)) << "before Load";
    ASSERT_TRUE(layer.Load());
    EXPECT_EQ(3072, layer.CalcFrameDuration(2));
    EXPECT_EQ(0, layer.CalcFrameDuration(3));
    EXPECT_EQ(0, layer.CalcFrameDuration(1));
    EXPECT_EQ(0, layer.CalcFrameDuration(4));
    EXPECT_EQ(0, layer.CalcFrameDuration(2 + 65536)) << "no 16-bit wrap";
}

TEST_F(FCNoteEntryLayerTest, ALayerEndingAtTheLastMeasureNumberEndsItsLoop) {
    // The range ends at measure 32767, and the load loop must end there after two frames.
    doc().SetMeasureCount(32767);
    BuildCell(doc(), 1, 32767, 0, "N0:4096");
    FCNoteEntryLayer layer(0, 1, 32766, 32767);
    ASSERT_TRUE(layer.Load());
    EXPECT_EQ(2, layer.GetFrameCount());
    EXPECT_EQ("32767:N0:4096", Render(layer));
    EXPECT_EQ(2, host().FramesOutstanding());
    // A copy of two measures cannot start at the last measure.
    EXPECT_FALSE(layer._LoadRedir(0, 2, 32767));
    EXPECT_EQ(0, host().FramesOutstanding());
    EXPECT_EQ(32766, layer.GetStartMeasure());
    EXPECT_EQ(1, layer.GetStaff());
}

// Measure 1 has entries at 0, 1024, 2048 and 3072, and measure 2 at 0, 1024 and 2048. A region
// over measures 1 and 2 from position 2048 to 1024 takes measure 1's last two entries and measure
// 2's first two, layer indices 2 to 5. An end position equal to an entry's position includes that
// entry.
TEST_F(FCNoteEntryLayerTest, RegionQueriesSeeOnlyTheEntriesInsideTheRegion) {
    BuildCell(doc(), 1, 1, 0, "N0:1024 N1024:1024 N2048:1024 N3072:1024");
    BuildCell(doc(), 1, 2, 0, "N0:1024 N1024:1024 N2048:2048");
    BuildCell(doc(), 1, 3, 0, "N0:4096");
    FCNoteEntryLayer layer(0, 1, 1, 3);
    ASSERT_TRUE(layer.Load());
    ASSERT_TRUE(doc().SelectMeasures(1, 1, 1, 2));
    FCMusicRegion region;
    ASSERT_TRUE(region.SetCurrentSelection());
    region.SetStartMeasurePos(2048);  // from the third entry of measure 1
    region.SetEndMeasurePos(1024);    // to the second entry of measure 2

    EXPECT_EQ(4, layer.CalcRegionCount(&region));
    EXPECT_EQ(layer.GetItemAt(2), layer.GetRegionItemAt(0, &region));
    EXPECT_EQ(layer.GetItemAt(5), layer.GetRegionItemAt(3, &region));
    EXPECT_EQ(nullptr, layer.GetRegionItemAt(4, &region));
    EXPECT_EQ(nullptr, layer.GetRegionItemAt(-1, &region));

    // ForEachInRegion answers how many visits returned true and stops at the first false; the
    // stopping handler sees three entries, the third returns false, so the count is 2.
    CountingHandler all;
    EXPECT_EQ(4, layer.ForEachInRegion(&all, &region));
    CountingHandler stopping(3);
    EXPECT_EQ(2, layer.ForEachInRegion(&stopping, &region));
    EXPECT_EQ(3u, stopping.seen.size());

    // The list holds new entry objects over the layer's own records, chained only among
    // themselves: the first has no previous and the last no next.
    std::unique_ptr<FCNoteEntries> list(layer.CreateRegionEntries(&region));
    ASSERT_EQ(4, list->GetCount());
    for (int i = 0; i < 4; ++i) {
        FCNoteEntry* clone = list->GetItemAt(i);
        EXPECT_EQ(layer.GetItemAt(2 + i)->_GetEntryRecord(), clone->_GetEntryRecord());
        EXPECT_NE(layer.GetItemAt(2 + i), clone);
        EXPECT_EQ(i > 0 ? list->GetItemAt(i - 1) : nullptr, clone->GetPrevious());
        EXPECT_EQ(list->GetItemAt(i + 1), clone->GetNext());
    }
}

// Measure 1 holds entries at 0, 1024 and 2048. Two entries inserted after the first take frame
// slots 1 and 2, and the later records move to slots 3 and 4 with positions and durations
// unchanged. The layer grows from 4 to 6 entries.
TEST_F(FCNoteEntryLayerTest, InsertedEntriesStandAfterTheEntryAndLaterRecordsAreFollowed) {
    BuildCell(doc(), 1, 1, 0, "N0:1024 N1024:1024 N2048:2048");
    BuildCell(doc(), 1, 2, 0, "R0:4096");
    FCNoteEntryLayer layer(0, 1, 1, 2);
    ASSERT_TRUE(layer.Load());
    FCNoteEntry* given = layer.GetItemAt(0);
    FCNoteEntry* oldNext = layer.GetItemAt(1);
    FCNoteEntry* last = layer.GetItemAt(2);
    FCNoteEntry* first = layer.InsertEntriesAfter(given, 2);
    ASSERT_NE(nullptr, first);
    ASSERT_EQ(6, layer.GetCount());
    EXPECT_EQ(first, given->GetNext());
    EXPECT_EQ(first, layer.GetItemAt(1));
    FCNoteEntry* second = layer.GetItemAt(2);
    EXPECT_EQ(oldNext, second->GetNext());
    EXPECT_EQ(second, oldNext->GetPrevious());
    EXTGF2005a* frame = layer.GetFrame(0);
    EXPECT_EQ(&frame->entries[3], oldNext->_GetEntryRecord());
    EXPECT_EQ(&frame->entries[4], last->_GetEntryRecord());
    EXPECT_EQ(1024, oldNext->GetMeasurePos());
    EXPECT_EQ(2048, last->GetDuration());
    EXPECT_EQ(layer.GetItemAt(5), last->GetNext()) << "measure 2's entry still follows";
    ExpectConsistent(layer);

    // Inserting after the last entry of a measure links the new one to the next measure.
    FCNoteEntry* tail = layer.InsertEntriesAfter(last, 1);
    ASSERT_NE(nullptr, tail);
    ASSERT_EQ(7, layer.GetCount());
    EXPECT_EQ(layer.GetItemAt(6), tail->GetNext());
    EXPECT_EQ(2, layer.GetItemAt(6)->GetMeasure());
    ExpectConsistent(layer);
}

// A frame slack of 1 gives each loaded frame room for one more record.
TEST_F(FCNoteEntryLayerTest, InsertRefusesForeignEntriesBadCountsAndAFrameWithoutRoom) {
    BuildCell(doc(), 1, 1, 0, "N0:2048 N2048:2048");
    host().SetFrameSlack(1);
    FCNoteEntryLayer layer(0, 1, 1, 1);
    ASSERT_TRUE(layer.Load());
    FCNoteEntryLayer other(0, 1, 1, 1);
    ASSERT_TRUE(other.Load());
    // An entry from another layer, a count of 0 or below, or a null entry gives null with nothing
    // inserted.
    EXPECT_EQ(nullptr, layer.InsertEntriesAfter(other.GetItemAt(0), 1));
    EXPECT_EQ(nullptr, layer.InsertEntriesAfter(layer.GetItemAt(0), 0));
    EXPECT_EQ(nullptr, layer.InsertEntriesAfter(layer.GetItemAt(0), -2));
    EXPECT_EQ(nullptr, layer.InsertEntriesAfter(nullptr, 1));
    // Room for one more record only.
    EXPECT_EQ(nullptr, layer.InsertEntriesAfter(layer.GetItemAt(0), 2));
    EXPECT_EQ(2, layer.GetCount());
    EXPECT_EQ("N0:2048 N2048:2048", RenderFrame(layer.GetFrame(0)));
    ExpectConsistent(layer);
    // One record still fits.
    ASSERT_NE(nullptr, layer.InsertEntriesAfter(layer.GetItemAt(0), 1));
    EXPECT_EQ(3, layer.GetCount());
    ExpectConsistent(layer);
}

TEST_F(FCNoteEntryLayerTest, ARestGivenANoteRecordByCleaningHasItsNoteObject) {
    // Every wrapper that hands a frame back to the host cleans it first, and cleaning gives a
    // rest a note record: the rest's note objects, made before, must follow its record, while
    // the note objects of the other entries stay the very same objects.
    struct Case {
        const char* what;
        // The step to run on the loaded layer; it answers whether the step succeeded.
        bool (*operation)(FCNoteEntryLayer&);
        int slack;  // room the host leaves in a frame for insertions
        bool done;
    };
    const auto save = [](FCNoteEntryLayer& layer) { return layer.Save(); };
    // Uses refhost::Host() because a captureless lambda cannot reach the fixture's host(); the
    // failed save is the first frame save.
    const auto refusedSave = [](FCNoteEntryLayer& layer) {
        refhost::Host().FailFrameSave(1);
        return layer.Save();
    };
    // Inserts after the chord, the second entry, so the rest's record stays at slot 0.
    const auto insert = [](FCNoteEntryLayer& layer) {
        return layer.InsertEntriesAfter(layer.GetItemAt(1), 1) != nullptr;
    };
    const Case cases[] = {
        {"a save", save, refhost::kDefaultFrameSlack, true},
        {"a save the host refuses", refusedSave, refhost::kDefaultFrameSlack, false},
        {"an insertion after the rest", insert, refhost::kDefaultFrameSlack, true},
        {"an insertion the host has no room for", insert, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Resetting the host and rebuilding the score keeps one case's frames and failures out of
        // the next.
        host().Reset();
        MakeScore(2, 6);
        BuildCell(doc(), 1, 1, 0, "R0:2048 N2048:2048x2");
        host().SetFrameSlack(c.slack);
        FCNoteEntryLayer layer(0, 1, 1, 1);
        ASSERT_TRUE(layer.Load());
        FCNoteEntry* rest = layer.GetItemAt(0);
        FCNoteEntry* chord = layer.GetItemAt(1);
        // Asking for the count builds the rest's note objects, none yet, before the operation
        // runs.
        ASSERT_EQ(0, rest->GetCount());  // its (no) note objects are made now
        FCNote* top = chord->GetItemAt(1);
        EXPECT_EQ(c.done, c.operation(layer));
        ASSERT_EQ(rest, layer.GetItemAt(0));
        // Whether the step succeeds or fails, the rest's record now holds one note and its note
        // object points at that note record.
        ASSERT_EQ(1, rest->_GetEntryRecord()->noteCount) << "the wrapper's cleaning";
        ASSERT_EQ(1, rest->GetCount());
        EXPECT_EQ(&rest->_GetEntryRecord()->notes[0], rest->GetItemAt(0)->GetNoteRecord());
        EXPECT_EQ(top, chord->GetItemAt(1)) << "note objects that still match stay";
        // Restores the default slack that the last case sets to 0.
        host().SetFrameSlack(refhost::kDefaultFrameSlack);
    }
}

// With inserted entries left unnumbered, the added entry reads 0 until saved. Save must reload the
// frame that holds it so the entry learns the number the host gave. Measure 2's frame, with no new
// entry, keeps its pointer.
TEST_F(FCNoteEntryLayerTest, SaveReloadsFramesWithNewEntriesSoTheyLearnTheirNumbers) {
    BuildCell(doc(), 1, 1, 0, "N0:4096");
    BuildCell(doc(), 1, 2, 0, "R0:4096");
    host().LeaveInsertedEntriesUnnumbered();
    FCNoteEntryLayer layer(0, 1, 1, 2);
    ASSERT_TRUE(layer.Load());
    FCNoteEntry* whole = layer.GetItemAt(0);
    whole->SetDuration(2048);
    FCNoteEntry* added = layer.InsertEntriesAfter(whole, 1);
    ASSERT_NE(nullptr, added);
    added->SetDuration(2048);
    added->SetMeasurePos(2048);
    EXPECT_EQ(0u, added->GetEntryNumber());
    EXTGF2005a* before = layer.GetFrame(0);
    EXTGF2005a* untouched = layer.GetFrame(1);

    EXPECT_TRUE(layer.Save());
    EXPECT_NE(before, layer.GetFrame(0)) << "the frame with a new entry was reloaded";
    EXPECT_EQ(untouched, layer.GetFrame(1));
    EXPECT_EQ(2, host().FramesOutstanding());
    // The replaced frame was returned to the host, leaving two outstanding.
    EXPECT_FALSE(host().IsFrameOutstanding(before));
    ASSERT_EQ(3, layer.GetCount());
    // The added entry object now points into the reloaded frame and carries the second stored
    // record's number.
    EXPECT_EQ(layer.GetFrame(0), added->_GetFrame());
    EXPECT_NE(0u, added->GetEntryNumber());
    EXPECT_EQ("1:N0:2048 1:R2048:2048 2:R0:4096", Render(layer));
    EXPECT_EQ(+doc().CellEntries({1, 1, 0})[1].entryNumber, added->GetEntryNumber());
    ExpectConsistent(layer);
}

// The first frame save fails while the second succeeds. The failed frame is kept with its unsaved
// records, so nothing is lost, and Save answers false.
TEST_F(FCNoteEntryLayerTest, ARefusedSaveKeepsTheFrameItsEntriesAndTheOtherFramesSaved) {
    BuildCell(doc(), 1, 1, 0, "N0:4096");
    BuildCell(doc(), 1, 2, 0, "N0:4096");
    host().LeaveInsertedEntriesUnnumbered();
    FCNoteEntryLayer layer(0, 1, 1, 2);
    ASSERT_TRUE(layer.Load());
    layer.GetItemAt(0)->SetDuration(2048);
    FCNoteEntry* added = layer.InsertEntriesAfter(layer.GetItemAt(0), 1);
    ASSERT_NE(nullptr, added);
    added->SetDuration(2048);
    added->SetMeasurePos(2048);
    layer.GetItemAt(2)->SetDuration(1024);
    EXTGF2005a* first = layer.GetFrame(0);

    host().FailFrameSave(1);
    EXPECT_FALSE(layer.Save());
    EXPECT_EQ(first, layer.GetFrame(0)) << "not reloaded over the unsaved records";
    ASSERT_EQ(3, layer.GetCount());
    EXPECT_EQ("1:N0:2048 1:R2048:2048 2:N0:1024", Render(layer));
    // The host still holds measure 1's old record.
    EXPECT_EQ("N0:4096", RenderCell(doc(), 1, 1, 0));
    EXPECT_EQ("N0:1024", RenderCell(doc(), 1, 2, 0)) << "the other frame is saved";
    ExpectConsistent(layer);

    // The changes are still there to be saved.
    EXPECT_TRUE(layer.Save());
    // A second save stores measure 1's two records and gives the added entry its number.
    EXPECT_EQ("N0:2048 R2048:2048", RenderCell(doc(), 1, 1, 0));
    EXPECT_NE(0u, added->GetEntryNumber());
}

// A null frame gives null, and a reload the host refuses returns the old frame, still held and
// still used by its entries.
TEST_F(FCNoteEntryLayerTest, AReloadTheHostRefusesKeepsTheOldFrame) {
    BuildCell(doc(), 1, 1, 0, "N0:4096");
    FCNoteEntryLayer layer(0, 1, 1, 1);
    ASSERT_TRUE(layer.Load());
    EXPECT_EQ(nullptr, layer._SilentTGFUpdate(nullptr));
    EXTGF2005a* frame = layer.GetFrame(0);
    host().FailFrameLoad(1);
    EXPECT_EQ(frame, layer._SilentTGFUpdate(frame));
    EXPECT_TRUE(host().IsFrameOutstanding(frame));
    EXPECT_EQ(frame, layer.GetItemAt(0)->_GetFrame());
    EXPECT_EQ(1, host().FramesOutstanding());
}

// The cell is rebuilt with one record after the load. The reload swaps in the fresh frame, frees
// the old one and keeps only entries whose slot the fresh frame has, re-pointed at its records.
TEST_F(FCNoteEntryLayerTest, AReloadDropsEntriesWhoseRecordsTheNewFrameLacks) {
    BuildCell(doc(), 1, 1, 0, "N0:1024 N1024:1024 N2048:2048");
    FCNoteEntryLayer layer(0, 1, 1, 1);
    ASSERT_TRUE(layer.Load());
    // The document now holds fewer records than the loaded frame.
    BuildCell(doc(), 1, 1, 0, "N0:4096");
    EXTGF2005a* old = layer.GetFrame(0);
    EXTGF2005a* fresh = layer._SilentTGFUpdate(old);
    ASSERT_NE(nullptr, fresh);
    EXPECT_EQ(fresh, layer.GetFrame(0));
    EXPECT_FALSE(host().IsFrameOutstanding(old));
    EXPECT_EQ(1, host().FramesOutstanding());
    ASSERT_EQ(1, layer.GetCount());
    EXPECT_EQ(&fresh->entries[0], layer.GetItemAt(0)->_GetEntryRecord());
    EXPECT_EQ(4096, layer.GetItemAt(0)->GetDuration());
    EXPECT_EQ(nullptr, layer.GetItemAt(0)->GetNext());
}

TEST_F(FCNoteEntryLayerTest, CloneEntriesCopiesTheStoredEntriesToAnotherPlace) {
    std::vector<EXENTRY> source;
    ASSERT_TRUE(testsupport::ParseCell("N0:1024x2t N1024:1024 R2048:2048", &source));
    // Marks the first source entry with every entry-detail flag so the copy can be shown to drop
    // them.
    source[0].flags |= kEntryDetailFlagsMask;
    ASSERT_TRUE(doc().SetCellEntries({1, 2, 0}, source));
    BuildCell(doc(), 1, 3, 0, "N0:4096");
    BuildCell(doc(), 2, 5, 1, "R0:4096");
    FCNoteEntryLayer layer(0, 1, 2, 3);
    ASSERT_TRUE(layer.Load());
    layer.GetItemAt(0)->SetDuration(512);  // not saved: not copied

    // Copies measures 2 and 3 of staff 1, layer 0, to layer 1 of staff 2 from measure 4; the end
    // follows from the two-measure span, giving 5.
    std::unique_ptr<FCNoteEntryLayer> clone(layer.CreateCloneEntries(1, 2, 4));
    ASSERT_NE(nullptr, clone);
    EXPECT_EQ(1, clone->GetLayerIndex());
    EXPECT_EQ(2, clone->GetStaff());
    EXPECT_EQ(4, clone->GetStartMeasure());
    EXPECT_EQ(5, clone->GetEndMeasure());
    EXPECT_EQ("4:N0:1024x2 4:N1024:1024 4:R2048:2048 5:N0:4096", Render(*clone));
    // The copies carry no detail flags and have their own entry numbers, and the rendering shows
    // no t marker either.
    EXPECT_EQ(0u, clone->GetItemAt(0)->GetEntryFlags() & kEntryDetailFlagsMask);
    EXPECT_NE(layer.GetItemAt(1)->GetEntryNumber(), clone->GetItemAt(1)->GetEntryNumber());
    EXPECT_EQ(2, clone->GetItemAt(0)->GetStaff());
    ExpectConsistent(*clone);
    EXPECT_EQ(4, host().FramesOutstanding()) << "the source frames were freed";

    // The copies live only in the clone's frames until Save writes them.
    EXPECT_EQ("R0:4096", RenderCell(doc(), 2, 5, 1)) << "nothing stored before the save";
    ASSERT_TRUE(clone->Save());
    EXPECT_EQ("N0:1024x2 N1024:1024 R2048:2048", RenderCell(doc(), 2, 4, 1));
    EXPECT_EQ("N0:4096", RenderCell(doc(), 2, 5, 1));
    // The source cell keeps its records and its t marker.
    EXPECT_EQ("N0:1024x2t N1024:1024 R2048:2048", RenderCell(doc(), 1, 2, 0));
}

// The layer itself is never loaded before it is asked for copies.
TEST_F(FCNoteEntryLayerTest, ARedirectedLoadThatCannotCopyEverythingLoadsNothing) {
    BuildCell(doc(), 1, 1, 0, "N0:1024 N1024:1024 N2048:2048");
    BuildCell(doc(), 1, 2, 0, "N0:4096");
    FCNoteEntryLayer layer(0, 1, 1, 2);

    // The second target frame cannot be had.
    host().FailFrameLoad(3);
    // A frame load fails, so the clone ends with no frames, no entries and nothing held by the
    // host.
    std::unique_ptr<FCNoteEntryLayer> failed(layer.CreateCloneEntries(0, 2, 1));
    EXPECT_EQ(0, failed->GetFrameCount());
    EXPECT_EQ(0, failed->GetCount());
    EXPECT_EQ(1, failed->GetStaff()) << "settings unchanged";
    EXPECT_EQ(0, host().FramesOutstanding());

    // A target without room for three copies.
    host().SetFrameSlack(0);
    BuildCell(doc(), 2, 1, 0, "R0:4096");
    std::unique_ptr<FCNoteEntryLayer> cramped(layer.CreateCloneEntries(0, 2, 1));
    EXPECT_EQ(0, cramped->GetFrameCount());
    EXPECT_EQ(0, host().FramesOutstanding());
    EXPECT_EQ("R0:4096", RenderCell(doc(), 2, 1, 0));
}

// Tuplets go from the entry at each index of the source to the entry at the same index of the
// target. The first source entry has two tuplets, 0x11 at inci 0 and 0x22 at inci 1, so the
// target's first entry receives both and its flag.
TEST_F(FCNoteEntryLayerTest, CloneTupletsCopiesEachEntrysTupletsByPosition) {
    BuildCell(doc(), 1, 1, 0, "N0:341t N341:341 N682:342 R1024:3072");
    BuildCell(doc(), 2, 1, 0, "N0:1024 N1024:1024 N2048:1024 N3072:1024");
    const uint32_t first = doc().CellEntries({1, 1, 0})[0].entryNumber;
    doc().SetEntryTuplet(first, 0, Def(0x11));
    doc().SetEntryTuplet(first, 1, Def(0x22));
    FCNoteEntryLayer source(0, 1, 1, 1);
    ASSERT_TRUE(source.Load());
    FCNoteEntryLayer target(0, 2, 1, 1);
    ASSERT_TRUE(target.Load());
    // The second target entry is flagged by hand; its source entry has no tuplet, so the flag is
    // left as it is.
    target.GetItemAt(1)->_SetEntryFlag(kEntryTupletFlag, true);  // no source tuplet: kept

    EXPECT_TRUE(target.CloneTuplets(&source));
    const uint32_t to = target.GetItemAt(0)->GetEntryNumber();
    ASSERT_EQ(2, doc().EntryTupletCount(to));
    EDTTuplet2005 def;
    ASSERT_TRUE(doc().GetEntryTuplet(to, 1, &def));
    const EDTTuplet2005 expected = Def(0x22);
    EXPECT_EQ(0, std::memcmp(&def, &expected, sizeof def));
    EXPECT_TRUE(target.GetItemAt(0)->IsTuplet());
    EXPECT_TRUE(target.GetItemAt(1)->IsTuplet());
    EXPECT_FALSE(target.GetItemAt(2)->IsTuplet());

    // A flagged source entry without a tuplet record has none to give: the target's flag goes.
    BuildCell(doc(), 1, 3, 0, "N0:4096");
    BuildCell(doc(), 2, 3, 0, "N0:4096t");
    FCNoteEntryLayer bare(0, 1, 3, 3);
    FCNoteEntryLayer flagged(0, 2, 3, 3);
    ASSERT_TRUE(bare.Load());
    ASSERT_TRUE(flagged.Load());
    // The flag is set on a source entry that has no stored tuplet record.
    bare.GetItemAt(0)->_SetEntryFlag(kEntryTupletFlag, true);
    EDTTuplet2005 none;
    ASSERT_FALSE(bare.GetItemAt(0)->_GetTupletDef(0, &none));
    ASSERT_TRUE(flagged.GetItemAt(0)->IsTuplet());
    // With nothing to copy, the target's flag is cleared and the call still answers true.
    EXPECT_TRUE(flagged.CloneTuplets(&bare));
    EXPECT_FALSE(flagged.GetItemAt(0)->IsTuplet());

    // Layers of different sizes: nothing written.
    FCNoteEntryLayer shorter(0, 1, 1, 1);
    BuildCell(doc(), 2, 2, 0, "N0:4096");
    FCNoteEntryLayer two(0, 2, 1, 2);
    ASSERT_TRUE(shorter.Load());
    ASSERT_TRUE(two.Load());
    refhost::RecordStore::Current().ClearCalls();
    EXPECT_FALSE(two.CloneTuplets(&shorter));
    EXPECT_FALSE(two.CloneTuplets(nullptr));
    EXPECT_EQ(0, refhost::RecordStore::Current().CountCalls("FX_SaveEData"));
}

// Both source entries carry a tuplet, 0x33 and 0x44.
TEST_F(FCNoteEntryLayerTest, CloneTupletsAnswersFalseForRefusedSavesAndUnnumberedEntries) {
    BuildCell(doc(), 1, 1, 0, "N0:2048t N2048:2048t");
    const std::vector<EXENTRY> stored = doc().CellEntries({1, 1, 0});
    doc().SetEntryTuplet(stored[0].entryNumber, 0, Def(0x33));
    doc().SetEntryTuplet(stored[1].entryNumber, 0, Def(0x44));
    FCNoteEntryLayer source(0, 1, 1, 1);
    ASSERT_TRUE(source.Load());

    // The host refuses every tuplet save: false, and each target's flag stays as it was, set
    // over the target's own tuplet record, clear over none.
    BuildCell(doc(), 2, 1, 0, "N0:2048t N2048:2048");
    const uint32_t own = doc().CellEntries({2, 1, 0})[0].entryNumber;
    doc().SetEntryTuplet(own, 0, Def(0x55));
    FCNoteEntryLayer refused(0, 2, 1, 1);
    ASSERT_TRUE(refused.Load());
    ASSERT_TRUE(refused.GetItemAt(0)->IsTuplet());
    ASSERT_FALSE(refused.GetItemAt(1)->IsTuplet());
    // Every tuplet save is refused; the first target entry keeps its own single record and its
    // flag, and the second stays unflagged.
    host().Refuse("FX_SaveEData");
    EXPECT_FALSE(refused.CloneTuplets(&source));
    host().Refuse("FX_SaveEData", false);
    EXPECT_TRUE(refused.GetItemAt(0)->IsTuplet()) << "its own tuplet is still stored";
    EXPECT_FALSE(refused.GetItemAt(1)->IsTuplet());
    EXPECT_EQ(1, doc().EntryTupletCount(own));

    // A copy not yet saved whose new entries the host has not numbered: no record goes under
    // entry number 0; once saved, the copy takes the tuplets.
    host().LeaveInsertedEntriesUnnumbered();
    std::unique_ptr<FCNoteEntryLayer> copy(source.CreateCloneEntries(0, 2, 2));
    ASSERT_EQ(2, copy->GetCount());
    EXPECT_EQ(0u, copy->GetItemAt(0)->GetEntryNumber());
    refhost::RecordStore::Current().ClearCalls();
    EXPECT_FALSE(copy->CloneTuplets(&source));
    EXPECT_EQ(0, refhost::RecordStore::Current().CountCalls("FX_SaveEData"));
    EXPECT_EQ(0, doc().EntryTupletCount(0));
    // After the save every copy has a number and the tuplets copy, so the second copy entry gets
    // one tuplet and its flag.
    ASSERT_TRUE(copy->Save());
    EXPECT_NE(0u, copy->GetItemAt(0)->GetEntryNumber());
    EXPECT_TRUE(copy->CloneTuplets(&source));
    EXPECT_EQ(1, doc().EntryTupletCount(copy->GetItemAt(1)->GetEntryNumber()));
    EXPECT_TRUE(copy->GetItemAt(1)->IsTuplet());
}

}  // namespace
