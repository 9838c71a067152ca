// Entry cells: which layers a load takes, failed loads, saving, links between entries, null
// entry deletion, region items and the closest-position search, seen through the frames and
// the reference host's document.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/regions/FCMusicRegion.h"
#include "hostapi/FXWrappers.h"
#include "tests/entries/EntryTestSupport.h"

namespace {

using entrytest::EntryFixture;
using testsupport::BuildCell;
using testsupport::RenderCell;

class FCNoteEntryCellTest : public EntryFixture {
protected:
    // Layer i of staff 1, measure 1 holds one note lasting (i + 1) * 256.
    void FillLayers(int layers) {
        for (int layer = 0; layer < layers; ++layer) {
            BuildCell(doc(), 1, 1, layer, "N0:" + std::to_string((layer + 1) * 256));
        }
    }
    std::vector<int> LoadedLayers(const FCNoteEntryCell& cell) {
        std::vector<int> layers;
        for (int i = 0; i < cell.GetCount(); ++i)
            layers.push_back(cell.GetItemAt(i)->GetLayerIndex());
        return layers;
    }
};

TEST_F(FCNoteEntryCellTest, LayerSettingChoosesTheLayersLoaded) {
    FillLayers(4);
    doc().SetLayerShown(2, false);
    struct Case {
        int setting;
        std::vector<int> layers;
    };
    const Case cases[] = {
        {0, {0, 1, 3}}, {-1, {0, 1, 2, 3}}, {1, {0}}, {2, {1}}, {4, {3}}, {5, {}},
        {7, {}},        {-2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        FCNoteEntryCell cell(1, 1);
        cell.SetLayerSetting(c.setting);
        EXPECT_TRUE(cell.Load());
        EXPECT_EQ(c.layers, LoadedLayers(cell));
        EXPECT_EQ(static_cast<int>(c.layers.size()), host().FramesOutstanding());
        for (int layer : c.layers) EXPECT_NE(nullptr, cell.GetFrame(layer));
    }
    EXPECT_EQ(0, host().FramesOutstanding());
}

TEST_F(FCNoteEntryCellTest, NewCellIsEmptyAndLoadsTheShownLayers) {
    FCNoteEntryCell cell(1, 1);
    EXPECT_EQ(0, cell.GetCount());
    EXPECT_EQ(0, cell.GetLayerSetting());
    for (int i = 0; i < kMaxLayersPerCell; ++i) EXPECT_EQ(nullptr, cell.GetFrame(i));
    EXPECT_EQ(nullptr, cell.GetFrame(-1));
    EXPECT_EQ(nullptr, cell.GetFrame(kMaxLayersPerCell));
    // Without frames (nothing loaded, or a setting that loads no layer) a save calls nothing.
    host().ResetCounts();
    EXPECT_TRUE(cell.Save());
    cell.SetLayerSetting(7);
    EXPECT_TRUE(cell.Load());
    EXPECT_TRUE(cell.Save());
    EXPECT_EQ(0, host().CallCount("FX_SaveTGF"));
    EXPECT_EQ(0, host().CallCount("FX_LoadTGF"));
}

TEST_F(FCNoteEntryCellTest, FailedLoadOfTheSecondLayerLeavesNoFramesAndNoEntries) {
    FillLayers(4);
    FCNoteEntryCell cell(1, 1);
    cell.SetLayerSetting(-1);
    ASSERT_TRUE(cell.Load());
    host().FailFrameLoad(2);
    EXPECT_FALSE(cell.Load());
    EXPECT_EQ(0, cell.GetCount());
    EXPECT_EQ(0, host().FramesOutstanding());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(nullptr, cell.GetFrame(i));
    host().ResetCounts();
    EXPECT_TRUE(cell.Save());  // nothing to save: no host call
    EXPECT_EQ(0, host().CallCount("FX_SaveTGF"));
}

TEST_F(FCNoteEntryCellTest, ReloadFreesTheOldFramesFirst) {
    FillLayers(2);
    FCNoteEntryCell cell(1, 1);
    ASSERT_TRUE(cell.Load());
    ASSERT_TRUE(cell.Load());
    EXPECT_EQ(4, host().FramesOutstanding());  // four shown layers, two of them empty
    EXPECT_EQ(2, cell.GetCount());
}

TEST_F(FCNoteEntryCellTest, EntriesAreChainedWithinALayerOnly) {
    BuildCell(doc(), 1, 1, 0, "N0:1024 R1024:3072");
    BuildCell(doc(), 1, 1, 1, "R0:2048 N2048:2048");
    FCNoteEntryCell cell(1, 1);
    cell.SetLayerSetting(-1);
    ASSERT_TRUE(cell.Load());
    ASSERT_EQ(4, cell.GetCount());
    EXPECT_EQ(nullptr, cell.GetItemAt(0)->GetPrevious());
    EXPECT_EQ(cell.GetItemAt(1), cell.GetItemAt(0)->GetNext());
    EXPECT_EQ(cell.GetItemAt(0), cell.GetItemAt(1)->GetPrevious());
    EXPECT_EQ(nullptr, cell.GetItemAt(1)->GetNext());
    EXPECT_EQ(nullptr, cell.GetItemAt(2)->GetPrevious());
    EXPECT_EQ(cell.GetItemAt(3), cell.GetItemAt(2)->GetNext());
    EXPECT_EQ(1, cell.GetItemAt(2)->GetLayerIndex());
}

TEST_F(FCNoteEntryCellTest, SaveWritesEveryFrameAndReportsAFailedOne) {
    BuildCell(doc(), 1, 1, 0, "N0:1024 R1024:3072");
    BuildCell(doc(), 1, 1, 1, "N0:4096");
    FCNoteEntryCell cell(1, 1);
    cell.SetLayerSetting(-1);
    ASSERT_TRUE(cell.Load());
    cell.GetItemAt(0)->SetDuration(1536);
    cell.GetItemAt(2)->SetDuration(2048);
    host().FailFrameSave(1);
    EXPECT_FALSE(cell.Save());
    EXPECT_EQ("N0:1024 R1024:3072", RenderCell(doc(), 1, 1, 0));  // the refused save
    EXPECT_EQ("N0:2048", RenderCell(doc(), 1, 1, 1));             // still saved
    EXPECT_EQ(3, cell.GetCount());                                // still loaded
    EXPECT_TRUE(cell.Save());
    EXPECT_EQ("N0:1536 R1024:3072", RenderCell(doc(), 1, 1, 0));
}

TEST_F(FCNoteEntryCellTest, ARestGivenANoteRecordBySavingHasItsNoteObject) {
    // The save cleans every frame, refused or not, and cleaning gives a rest a note record.
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused save" : "save");
        BuildCell(doc(), 1, 1, 0, "N0:1024x2 R1024:3072");
        FCNoteEntryCell cell(1, 1);
        ASSERT_TRUE(cell.Load());
        FCNoteEntry* rest = cell.GetItemAt(1);
        ASSERT_EQ(0, rest->GetCount());  // its (no) note objects are made now
        FCNote* top = cell.GetItemAt(0)->GetItemAt(1);
        if (refused) host().FailFrameSave(1);
        EXPECT_EQ(!refused, cell.Save());
        ASSERT_EQ(1, rest->_GetEntryRecord()->noteCount) << "the wrapper's cleaning";
        ASSERT_EQ(1, rest->GetCount());
        EXPECT_EQ(&rest->_GetEntryRecord()->notes[0], rest->GetItemAt(0)->GetNoteRecord());
        EXPECT_EQ(top, cell.GetItemAt(0)->GetItemAt(1)) << "note objects that still match stay";
    }
}

TEST_F(FCNoteEntryCellTest, DeleteAllNullEntriesRemovesRecordsFromFramesAndCell) {
    struct Case {
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {"R0:0 R0:0 N0:512", "N0:512"},
        {"N0:512 R512:0 N512:512 R1024:0 R1024:0", "N0:512 N512:512"},
        {"R0:0", ""},
        {"N0:512 N512:512", "N0:512 N512:512"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        BuildCell(doc(), 1, 1, 0, c.before);
        BuildCell(doc(), 1, 1, 1, "R0:0 N0:4096");
        FCNoteEntryCell cell(1, 1);
        ASSERT_TRUE(cell.Load());
        cell.DeleteAllNullEntries();
        EXPECT_EQ(c.after, testsupport::RenderFrame(cell.GetFrame(0)));
        EXPECT_EQ("N0:4096", testsupport::RenderFrame(cell.GetFrame(1)));
        // Every remaining entry object points at its record's new place.
        int inLayer0 = 0;
        for (int i = 0; i < cell.GetCount(); ++i) {
            FCNoteEntry* entry = cell.GetItemAt(i);
            EXPECT_NE(0, entry->GetDuration());
            EXPECT_GE(entry->_CalcTGFIndex(), 0);
            if (entry->GetLayerIndex() == 0) ++inLayer0;
        }
        EXPECT_EQ(cell.GetFrame(0)->entryCount, inLayer0);
        ASSERT_TRUE(cell.Save());
        EXPECT_EQ(c.after, RenderCell(doc(), 1, 1, 0));
    }
}

// Checks that the cell's entries are exactly what fresh entry objects for its frames would
// be, in cell order: one per record, each pointing at its record, chained within its layer,
// with no user data and, when `notes` (which makes the note objects), one note object per
// note.
void ExpectFreshEntries(FCNoteEntryCell& cell, int measure, int staff, bool notes) {
    int i = 0;
    for (int layer = 0; layer < kMaxLayersPerCell; ++layer) {
        EXTGF2005a* frame = cell.GetFrame(layer);
        if (frame == nullptr) continue;
        for (int k = 0; k < frame->entryCount; ++k, ++i) {
            SCOPED_TRACE("layer " + std::to_string(layer) + " record " + std::to_string(k));
            FCNoteEntry* entry = cell.GetItemAt(i);
            ASSERT_NE(nullptr, entry);
            EXPECT_EQ(&frame->entries[k], entry->_GetEntryRecord());
            EXPECT_EQ(frame, entry->_GetFrame());
            EXPECT_EQ(measure, entry->GetMeasure());
            EXPECT_EQ(staff, entry->GetStaff());
            EXPECT_EQ(nullptr, entry->GetUserData());
            EXPECT_EQ(nullptr, entry->GetArticulationCache());
            EXPECT_EQ(k > 0 ? cell.GetItemAt(i - 1) : nullptr, entry->GetPrevious());
            EXPECT_EQ(k + 1 < frame->entryCount ? cell.GetItemAt(i + 1) : nullptr,
                      entry->GetNext());
            if (!notes) continue;
            ASSERT_EQ(+frame->entries[k].noteCount, entry->GetCount());
            for (int n = 0; n < entry->GetCount(); ++n) {
                EXPECT_EQ(&frame->entries[k].notes[n], entry->GetItemAt(n)->GetNoteRecord());
            }
        }
    }
    EXPECT_EQ(i, cell.GetCount());
}

// Gives every entry of the cell user data and, with `notes`, every other one its note
// objects, so that a later setup that left anything of them behind would show it.
void MarkEntries(FCNoteEntryCell& cell, void* data, bool notes) {
    for (int i = 0; i < cell.GetCount(); ++i) {
        cell.GetItemAt(i)->SetUserData(data);
        if (notes && i % 2 == 0) cell.GetItemAt(i)->GetCount();
    }
}

TEST_F(FCNoteEntryCellTest, EntriesOfAnEarlierSetupLeaveNothingBehind) {
    // The entry objects a load or a deletion of null entries drops may serve again for the
    // next setup: whatever was done to them, the entries after it are as fresh ones.
    struct Case {
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {"N0:1024x2 R1024:1024 N2048:2048", "N0:4096"},             // fewer records
        {"N0:4096", "N0:1024 R1024:1024 N2048:1024x3 R3072:1024"},  // more records
        {"R0:2048 R2048:2048", "R0:1024 N1024:3072x2"},             // as many
        {"N0:4096", ""},                                            // none
    };
    int marker = 0;
    for (const Case& c : cases) {
        // With note objects made, entries hold something of their own; without, nothing.
        for (const bool notes : {false, true}) {
            SCOPED_TRACE(std::string(c.first) + (notes ? ", notes made" : ""));
            BuildCell(doc(), 2, 3, 0, c.first);
            BuildCell(doc(), 2, 3, 1, "N0:2048 N2048:2048");  // a second chain after the first
            FCNoteEntryCell cell(3, 2);
            ASSERT_TRUE(cell.Load());
            ExpectFreshEntries(cell, 3, 2, false);
            MarkEntries(cell, &marker, notes);
            BuildCell(doc(), 2, 3, 0, c.second);
            ASSERT_TRUE(cell.Load());
            EXPECT_EQ(c.second, testsupport::RenderFrame(cell.GetFrame(0)));
            ExpectFreshEntries(cell, 3, 2, false);
            // Dropped by the deletion of a null entry, then set up again.
            MarkEntries(cell, &marker, notes);
            cell.GetItemAt(cell.GetCount() - 1)->SetDuration(0);
            EXPECT_TRUE(cell.DeleteAllNullEntries());
            EXPECT_EQ("N0:2048", testsupport::RenderFrame(cell.GetFrame(1)));
            ExpectFreshEntries(cell, 3, 2, false);
            // Dropped without a setup, then loaded again.
            MarkEntries(cell, &marker, notes);
            cell.GetItemAt(0)->SetDuration(0);
            EXPECT_TRUE(cell._DeleteNullRecords());
            EXPECT_EQ(0, cell.GetCount());
            ASSERT_TRUE(cell.Load());
            ExpectFreshEntries(cell, 3, 2, true);
        }
    }
    EXPECT_EQ(0, host().FramesOutstanding());
}

// An entry class of a caller's own, of the size of FCNoteEntry: only its class tells it apart.
class CountedEntry : public FCNoteEntry {
public:
    using FCNoteEntry::FCNoteEntry;
    ~CountedEntry() override { ++deleted; }
    static inline int deleted = 0;
};
static_assert(sizeof(CountedEntry) == sizeof(FCNoteEntry), "told apart by its class only");

TEST_F(FCNoteEntryCellTest, AnElementOfADerivedClassGoesThroughItsOwnDestructor) {
    BuildCell(doc(), 1, 1, 0, "N0:2048 R2048:2048");
    CountedEntry::deleted = 0;
    auto addCounted = [](FCNoteEntryCell& cell) {
        cell.Add(new CountedEntry(&cell.GetFrame(0)->entries[0], cell.GetFrame(0), nullptr, 1));
    };
    {
        FCNoteEntryCell cell(1, 1);
        ASSERT_TRUE(cell.Load());
        addCounted(cell);
        // As many records as the cell held objects: none of them is to serve again in place
        // of the derived one.
        BuildCell(doc(), 1, 1, 0, "N0:1024 R1024:1024 N2048:2048");
        ASSERT_TRUE(cell.Load());
        EXPECT_EQ(1, CountedEntry::deleted) << "dropped by a load";
        ExpectFreshEntries(cell, 1, 1, false);

        addCounted(cell);
        cell.GetItemAt(1)->SetDuration(0);
        EXPECT_TRUE(cell.DeleteAllNullEntries());
        EXPECT_EQ(2, CountedEntry::deleted) << "dropped with the entries of a null record";
        ExpectFreshEntries(cell, 1, 1, false);

        // Added while the dropped entries wait for the next setup.
        ASSERT_TRUE(cell.Load());
        cell.GetItemAt(0)->SetDuration(0);
        EXPECT_TRUE(cell._DeleteNullRecords());
        addCounted(cell);
        ASSERT_TRUE(cell.Load());
        EXPECT_EQ(3, CountedEntry::deleted) << "dropped by the load after";
        ExpectFreshEntries(cell, 1, 1, false);

        addCounted(cell);
    }
    EXPECT_EQ(4, CountedEntry::deleted) << "deleted with the cell";
    EXPECT_EQ(0, host().FramesOutstanding());
}

TEST_F(FCNoteEntryCellTest, ALoadAsksForTheLayerCountOnceAndKnowsTheStaffOfItsFrames) {
    // Staff 5 stands in slot 2; entries in three layers. The frames are of the slot the cell
    // found for its own staff: the host is not asked which staff stands there.
    doc().AddStaves(5);
    ASSERT_TRUE(doc().SetStaffOrder(0, {1, 5, 3, 2, 4}));
    BuildCell(doc(), 5, 1, 0, "N0:1024 R1024:3072");
    BuildCell(doc(), 5, 1, 1, "N0:4096");
    BuildCell(doc(), 5, 1, 3, "R0:2048 N2048:2048");
    FCNoteEntryCell cell(1, 5);
    cell.SetLayerSetting(-1);
    host().ResetCounts();
    ASSERT_TRUE(cell.Load());
    EXPECT_EQ(1, host().CallCount("FX_GetMaxLayers"));
    EXPECT_EQ(0, host().CallCount("FX_SlotToInst"));
    EXPECT_EQ(4, host().CallCount("FX_LoadTGF"));
    ASSERT_EQ(5, cell.GetCount());
    for (int i = 0; i < cell.GetCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(5, cell.GetItemAt(i)->GetStaff());
        EXPECT_EQ(1, cell.GetItemAt(i)->GetMeasure());
    }
}

TEST_F(FCNoteEntryCellTest, AFrameInTheLastShownLayerIsKeptSavedAndFreed) {
    // Only the first and the last layer are shown: the frame table has a gap.
    doc().SetLayerShown(1, false);
    doc().SetLayerShown(2, false);
    BuildCell(doc(), 1, 1, 0, "N0:4096");
    BuildCell(doc(), 1, 1, 3, "N0:1024 R1024:0 R1024:3072");
    {
        FCNoteEntryCell cell(1, 1);
        ASSERT_TRUE(cell.Load());
        EXPECT_EQ(nullptr, cell.GetFrame(1));
        EXPECT_EQ(nullptr, cell.GetFrame(2));
        ASSERT_NE(nullptr, cell.GetFrame(3));
        EXPECT_EQ(4, cell.GetCount());
        EXPECT_TRUE(cell.DeleteAllNullEntries());
        EXPECT_EQ(3, cell.GetCount());
        cell.GetItemAt(1)->SetDuration(2048);
        host().ResetCounts();
        EXPECT_TRUE(cell.Save());
        EXPECT_EQ(2, host().CallCount("FX_SaveTGF"));
        EXPECT_EQ(2, host().FramesOutstanding());
    }
    EXPECT_EQ("N0:2048 R1024:3072", RenderCell(doc(), 1, 1, 3));
    EXPECT_EQ(0, host().FramesOutstanding());
    EXPECT_EQ(0, host().BadFrameCalls());
}

TEST_F(FCNoteEntryCellTest, DeletingOnlyTheNullRecordsSetsNoEntriesUp) {
    struct Case {
        const char* before;
        const char* after;
        int entriesLeft;  // entry objects left in the cell
        bool hostDeletes;
        bool answer;
    };
    const Case cases[] = {
        {"N0:512 R512:0 N512:512 R1024:0", "N0:512 N512:512", 0, true, true},
        {"N0:512 N512:512", "N0:512 N512:512", 2, true, true},  // objects kept as they were
        {"N0:512 R512:0", "N0:512 R512:0", 0, false, false},    // the host keeps the record
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        BuildCell(doc(), 1, 1, 0, c.before);
        FCNoteEntryCell cell(1, 1);
        ASSERT_TRUE(cell.Load());
        FCNoteEntry* first = cell.GetItemAt(0);
        host().Refuse("FX_DeleteEXENTRY", !c.hostDeletes);
        host().ResetCounts();
        EXPECT_EQ(c.answer, cell._DeleteNullRecords());
        host().Refuse("FX_DeleteEXENTRY", false);
        EXPECT_EQ(c.after, testsupport::RenderFrame(cell.GetFrame(0)));
        EXPECT_EQ(c.entriesLeft, cell.GetCount());
        if (c.entriesLeft > 0) {
            EXPECT_EQ(first, cell.GetItemAt(0));
        }
        EXPECT_EQ(0, host().CallCount("FX_SlotToInst")) << "no entry is set up again";
    }
}

TEST_F(FCNoteEntryCellTest, RegionItemsAreLimitedOnlyInTheBoundaryMeasures) {
    // Measures 1 to 3; the region starts at 1024 in measure 1 and ends at 2048 in measure 3.
    const char* text = "N0:1024 N1024:1024 N2048:1024 N3072:1024";
    for (int m = 1; m <= 3; ++m) BuildCell(doc(), 1, m, 0, text);
    EREGION selection{};
    selection.start = {0, 1, 1, 1024};
    selection.end = {0, 1, 3, 2048};
    FCMusicRegion region(&selection);
    struct Case {
        int measure;
        std::vector<bool> inside;
    };
    const Case cases[] = {
        {1, {false, true, true, true}},
        {2, {true, true, true, true}},
        {3, {true, true, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.measure);
        FCNoteEntryCell cell(c.measure, 1);
        ASSERT_TRUE(cell.Load());
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(c.inside[i] ? cell.GetItemAt(i) : nullptr, cell.GetRegionItemAt(i, &region));
        }
        EXPECT_EQ(nullptr, cell.GetRegionItemAt(4, &region));
        EXPECT_EQ(nullptr, cell.GetRegionItemAt(-1, &region));
    }
    // No staff test: a staff outside the region still answers its entries.
    BuildCell(doc(), 2, 2, 0, text);
    FCNoteEntryCell other(2, 2);
    ASSERT_TRUE(other.Load());
    EXPECT_EQ(other.GetItemAt(0), other.GetRegionItemAt(0, &region));
}

TEST_F(FCNoteEntryCellTest, ClosestPositionWithinReach) {
    BuildCell(doc(), 1, 1, 0, "N0:1024 N1024:1024");
    FCNoteEntryCell cell(1, 1);
    EXPECT_EQ(nullptr, cell.FindClosestPos(0));  // empty
    ASSERT_TRUE(cell.Load());
    EXPECT_EQ(cell.GetItemAt(0), cell.FindClosestPos(512));  // a tie: the first
    EXPECT_EQ(cell.GetItemAt(1), cell.FindClosestPos(600));
    EXPECT_EQ(cell.GetItemAt(1), cell.FindClosestPos(21023));
    EXPECT_EQ(nullptr, cell.FindClosestPos(21024));  // 20000 away: not closer than the reach
    EXPECT_EQ(cell.GetItemAt(0), cell.FindClosestPos(-19999));
}

TEST_F(FCNoteEntryCellTest, ClosestPositionMeasuresDistancesBeyondThirtyTwoBits) {
    // Differences of 32-bit positions that do not fit 32 bits must not wrap to a near entry.
    struct Case {
        const char* cell;
        long position;
        int expected;  // index of the entry found, -1 for none
    } cases[] = {
        {"N0:1024 N1024:1024", INT32_MIN, -1}, {"N0:1024 N1024:1024", INT32_MIN + 1000, -1},
        {"N2147480000:1024", INT32_MIN, -1},   {"N2147480000:1024", INT32_MAX, 0},
        {"N-2147480000:1024", INT32_MIN, 0},   {"N-2147480000:1024", INT32_MAX, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cell) + " at " + std::to_string(c.position));
        BuildCell(doc(), 1, 1, 0, c.cell);
        FCNoteEntryCell cell(1, 1);
        ASSERT_TRUE(cell.Load());
        FCNoteEntry* expected = c.expected < 0 ? nullptr : cell.GetItemAt(c.expected);
        EXPECT_EQ(expected, cell.FindClosestPos(c.position));
    }
}

TEST_F(FCNoteEntryCellTest, AHostWithMoreLayersThanTheTableServesTheFirstTwenty) {
    doc().SetMaxLayers(25);
    for (int layer = 0; layer < 25; ++layer) BuildCell(doc(), 1, 1, layer, "N0:4096");
    FCNoteEntryCell cell(1, 1);
    cell.SetLayerSetting(-1);
    ASSERT_TRUE(cell.Load());
    EXPECT_EQ(kMaxLayersPerCell, cell.GetCount());
    EXPECT_EQ(kMaxLayersPerCell, host().FramesOutstanding());
    EXPECT_EQ(kMaxLayersPerCell - 1, cell.GetItemAt(kMaxLayersPerCell - 1)->GetLayerIndex());
    EXPECT_TRUE(cell.Save());
}

TEST_F(FCNoteEntryCellTest, ACellServesAtMostTwentyLayersWhateverTheHostHas) {
    for (const int layers : {kMaxLayersPerCell - 1, kMaxLayersPerCell, kMaxLayersPerCell + 1}) {
        SCOPED_TRACE(layers);
        host().Reset();
        MakeScore(1, 1);
        doc().SetMaxLayers(layers);
        for (int layer = 0; layer < layers; ++layer) BuildCell(doc(), 1, 1, layer, "N0:4096");
        FCNoteEntryCell cell(1, 1);
        cell.SetLayerSetting(-1);
        ASSERT_TRUE(cell.Load());
        const int served = layers < kMaxLayersPerCell ? layers : kMaxLayersPerCell;
        EXPECT_EQ(served, cell.GetCount());
        EXPECT_EQ(served, host().FramesOutstanding());
        EXPECT_EQ(served - 1, cell.GetItemAt(served - 1)->GetLayerIndex());
    }
}

TEST_F(FCNoteEntryCellTest, DestructionFreesEveryFrame) {
    FillLayers(4);
    {
        FCNoteEntryCell cell(1, 1);
        cell.SetLayerSetting(-1);
        ASSERT_TRUE(cell.Load());
        EXPECT_EQ(4, host().FramesOutstanding());
    }
    EXPECT_EQ(0, host().FramesOutstanding());
    EXPECT_EQ(0, host().BadFrameCalls());
}

TEST_F(FCNoteEntryCellTest, CopyEntriesGivesTheTargetCopiesWithItsOwnNumbers) {
    std::vector<EXENTRY> source;
    ASSERT_TRUE(testsupport::ParseCell("N0:1024x2t N1024:1024 R2048:2048", &source));
    source[0].flags |= kEntryDetailFlagsMask | kEntryStemUpFlag;
    source[0].flags2 = 0x0021;
    ASSERT_TRUE(doc().SetCellEntries({1, 1, 0}, source));
    BuildCell(doc(), 1, 1, 1, "N0:512 N512:512 N1024:512 N1536:512 R2048:2048");
    FCNoteEntryCell cell(1, 1);
    cell.SetLayerSetting(-1);
    ASSERT_TRUE(cell.Load());
    EXTGF2005a* from = cell.GetFrame(0);
    EXTGF2005a* to = cell.GetFrame(1);
    EXPECT_TRUE(cell._CopyEntries(from, to));
    ASSERT_EQ(3, to->entryCount);
    EXPECT_EQ("N0:1024x2 N1024:1024 R2048:2048", testsupport::RenderFrame(to));
    EXPECT_EQ(0u, to->entries[0].flags & kEntryDetailFlagsMask);
    EXPECT_EQ(kEntryStemUpFlag, to->entries[0].flags & kEntryStemUpFlag);
    EXPECT_EQ(0x0001, +to->entries[0].flags2);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(+from->entries[i].entryNumber, +to->entries[i].entryNumber);
    cell.ClearAll();  // the entry objects of the target are stale now
}

TEST_F(FCNoteEntryCellTest, CopyEntriesIntoAFrameWithoutRoomCopiesNothingAndSaysSo) {
    BuildCell(doc(), 1, 1, 0, "N0:512 N512:512 N1024:512 R1536:2560");
    BuildCell(doc(), 1, 1, 1, "R0:4096");
    // The target's room is its own record: the host cannot make room for four copies.
    host().SetFrameSlack(0);
    FCNoteEntryCell cell(1, 1);
    cell.SetLayerSetting(-1);
    ASSERT_TRUE(cell.Load());
    EXTGF2005a* from = cell.GetFrame(0);
    EXTGF2005a* to = cell.GetFrame(1);
    EXPECT_FALSE(cell._CopyEntries(from, to));
    EXPECT_LE(to->entryCount, 1) << "no record written past the frame's room";
    EXPECT_FALSE(cell._CopyEntries(from, from)) << "a frame is not copied onto itself";
    EXPECT_EQ("N0:512 N512:512 N1024:512 R1536:2560", testsupport::RenderFrame(from));
    EXPECT_FALSE(cell._CopyEntries(nullptr, to));
    EXPECT_FALSE(cell._CopyEntries(from, nullptr));
    cell.ClearAll();
}

}  // namespace
