// Running out of memory: every allocation the framework makes on the road of a command may
// fail, and each failure must become a result. A note is never handed out or linked after its
// collection dropped it, no exception reaches the host, and an invocation that runs dry midway
// leaves every cell it did not finish as it was. Allocations fail one at a time, the nth from a
// chosen point, through the replaced operator new of tools/validate/AllocationFaults.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/collections/__FCBlockPool.h"
#include "framework/entries/FCNoteEntryCell.h"
#include "framework/entries/FCNoteEntryLayer.h"
#include "framework/regions/FCMusicRegion.h"
#include "hostapi/FXWrappers.h"
#include "platform/Win32.h"
#include "tests/support/CellBuilder.h"
#include "tests/support/HostFixture.h"
#include "tools/validate/AllocationFaults.h"

namespace {

using testsupport::BuildCell;
using testsupport::RenderCell;

// More attempts than any case below allocates: a sweep that never gets through is a failure.
constexpr long kMaxAttempts = 400;

class OutOfMemoryTest : public testsupport::HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        MakeScore(3, 3);
        // Kept blocks would serve requests without the heap, so no request could fail.
        ReleaseKeptBlocks();
        allocfaults::CountCallersIn(nullptr);
    }
    void TearDown() override {
        allocfaults::Disarm();
        HostFixture::TearDown();
    }
    std::vector<uint8_t> Bytes(const EXENTRY* entry) {
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(entry);
        return std::vector<uint8_t>(bytes, bytes + sizeof(EXENTRY));
    }
};

TEST_F(OutOfMemoryTest, ANewNoteIsNullAndTheRecordUnchangedWhenMemoryRunsOut) {
    BuildCell(doc(), 1, 1, 0, "N0:1024x9 R1024:3072");
    for (long nth = 1;; ++nth) {
        ASSERT_LT(nth, kMaxAttempts);
        FCNoteEntryCell cell(1, 1);
        ASSERT_TRUE(cell.Load());
        FCNoteEntry* entry = cell.GetItemAt(0);
        // The tenth note makes the note collection grow past its first 10 slots.
        const std::vector<uint8_t> before = Bytes(entry->_GetEntryRecord());
        ReleaseKeptBlocks();
        allocfaults::Arm(nth);
        FCNote* note = entry->AddNewNote();
        allocfaults::Disarm();
        if (!allocfaults::Failed()) {
            ASSERT_NE(note, nullptr);
            EXPECT_EQ(10, entry->GetNoteCount());
            EXPECT_EQ(note, entry->GetItemAt(9));
            break;
        }
        SCOPED_TRACE(nth);
        EXPECT_EQ(note, nullptr);
        EXPECT_EQ(9, entry->GetCount());
        EXPECT_EQ(before, Bytes(entry->_GetEntryRecord())) << "no byte of the record changes";
    }
}

TEST_F(OutOfMemoryTest, AMovableRestIsLeftAsItWasWhenItsNoteCannotBeMade) {
    BuildCell(doc(), 1, 1, 0, "R0:4096");
    for (long nth = 1;; ++nth) {
        ASSERT_LT(nth, kMaxAttempts);
        FCNoteEntryCell cell(1, 1);
        ASSERT_TRUE(cell.Load());
        FCNoteEntry* rest = cell.GetItemAt(0);
        const std::vector<uint8_t> before = Bytes(rest->_GetEntryRecord());
        ReleaseKeptBlocks();
        allocfaults::Arm(nth);
        rest->MakeMovableRest();
        allocfaults::Disarm();
        if (!allocfaults::Failed()) {
            EXPECT_EQ(1, rest->GetNoteCount());
            EXPECT_EQ(31, rest->GetItemAt(0)->GetNoteID());
            break;
        }
        SCOPED_TRACE(nth);
        EXPECT_EQ(0, rest->GetCount());
        EXPECT_EQ(before, Bytes(rest->_GetEntryRecord()));
    }
}

TEST_F(OutOfMemoryTest, EntriesAreSetUpWholeOrNotAtAll) {
    // Three layers, more entries than one growth step, chords: many allocations to fail.
    BuildCell(doc(), 1, 1, 0, "N0:256x3 N256:256 N512:256 N768:256 N1024:256 N1280:256 "
                              "N1536:256 N1792:256 N2048:256 N2304:256 N2560:256x2 R2816:1280");
    BuildCell(doc(), 1, 1, 1, "N0:4096x4");
    BuildCell(doc(), 1, 1, 2, "R0:2048 N2048:2048");
    for (long nth = 1;; ++nth) {
        ASSERT_LT(nth, kMaxAttempts);
        FCNoteEntryCell cell(1, 1);
        ASSERT_TRUE(cell.Load());
        cell.ClearAll();
        ReleaseKeptBlocks();
        allocfaults::Arm(nth);
        const bool setUp = cell._SetupEntries();
        allocfaults::Disarm();
        if (!allocfaults::Failed()) {
            ASSERT_TRUE(setUp);
            ASSERT_EQ(15, cell.GetCount());
            break;
        }
        SCOPED_TRACE(nth);
        EXPECT_FALSE(setUp);
        EXPECT_EQ(0, cell.GetCount()) << "no entry object is left half linked";
    }
}

TEST_F(OutOfMemoryTest, LayerEntriesAreSetUpAndInsertedWholeOrNotAtAll) {
    BuildCell(doc(), 1, 1, 0, "N0:1024x2 N1024:1024 N2048:1024 R3072:1024");
    BuildCell(doc(), 1, 2, 0, "N0:2048x3 R2048:2048");
    {
        // The host's first call of a function notes its name; only the framework's own
        // allocations are to fail below.
        FCNoteEntryLayer warmUp(0, 1, 1, 2);
        ASSERT_TRUE(warmUp.Load());
        ASSERT_NE(warmUp.InsertEntriesAfter(warmUp.GetItemAt(0), 1), nullptr);
        FX_DeleteEXENTRY(warmUp.GetFrame(0), 1, 1, kHostVersionWord);
    }
    for (long nth = 1;; ++nth) {
        ASSERT_LT(nth, kMaxAttempts);
        FCNoteEntryLayer layer(0, 1, 1, 2);
        ASSERT_TRUE(layer.Load());
        layer.ClearAll();
        ReleaseKeptBlocks();
        allocfaults::Arm(nth);
        const bool setUp = layer._SetupEntries();
        allocfaults::Disarm();
        if (!allocfaults::Failed()) {
            ASSERT_TRUE(setUp);
            EXPECT_EQ(6, layer.GetCount());
            break;
        }
        SCOPED_TRACE(nth);
        EXPECT_FALSE(setUp);
        EXPECT_EQ(0, layer.GetCount());
    }
    for (long nth = 1;; ++nth) {
        ASSERT_LT(nth, kMaxAttempts);
        FCNoteEntryLayer layer(0, 1, 1, 2);
        ASSERT_TRUE(layer.Load());
        ReleaseKeptBlocks();
        allocfaults::Arm(nth);
        FCNoteEntry* first = layer.InsertEntriesAfter(layer.GetItemAt(1), 2);
        allocfaults::Disarm();
        if (!allocfaults::Failed()) {
            ASSERT_NE(first, nullptr);
            EXPECT_EQ(8, layer.GetCount());
            EXPECT_EQ(first, layer.GetItemAt(1)->GetNext());
            break;
        }
        SCOPED_TRACE(nth);
        // Either the insertion is complete (the failure hit an object made again afterwards)
        // or nothing of it is left: no entry is linked to an object the layer does not hold.
        const int count = first != nullptr ? 8 : 6;
        ASSERT_EQ(count, layer.GetCount());
        EXPECT_EQ(count - 2, layer.GetFrame(0)->entryCount);
        for (int i = 0; i + 1 < count - 2; ++i)
            EXPECT_EQ(layer.GetItemAt(i + 1), layer.GetItemAt(i)->GetNext());
        EXPECT_EQ(first != nullptr ? 0 : 2048, layer.GetItemAt(2)->GetMeasurePos())
            << "entries see their records";
    }
}

TEST_F(OutOfMemoryTest, ARegionsEntryListIsWholeOrNull) {
    BuildCell(doc(), 1, 1, 0, "N0:1024x2 N1024:1024 N2048:1024 R3072:1024");
    BuildCell(doc(), 1, 2, 0, "N0:2048x3 R2048:2048");
    FCNoteEntryLayer layer(0, 1, 1, 2);
    ASSERT_TRUE(layer.Load());
    ASSERT_TRUE(doc().SelectMeasures(1, 1, 1, 2));
    FCMusicRegion region;
    ASSERT_TRUE(region.SetCurrentSelection());
    for (long nth = 1;; ++nth) {
        ASSERT_LT(nth, kMaxAttempts);
        ReleaseKeptBlocks();
        allocfaults::Arm(nth);
        FCNoteEntries* list = layer.CreateRegionEntries(&region);
        allocfaults::Disarm();
        if (!allocfaults::Failed()) {
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(6, list->GetCount());
            delete list;
            break;
        }
        SCOPED_TRACE(nth);
        // A list missing an entry (or holding a null one) would be taken for the region.
        EXPECT_EQ(list, nullptr);
        delete list;
    }
}

TEST_F(OutOfMemoryTest, ARedirectedLoadWithoutMemoryForItsEntriesLoadsNothing) {
    BuildCell(doc(), 1, 1, 0, "N0:1024x2 N1024:1024 N2048:1024 R3072:1024");
    BuildCell(doc(), 1, 2, 0, "N0:2048x3 R2048:2048");
    {
        // The host's first call of a function notes its name: those allocations are made
        // here, before any is counted.
        FCNoteEntryLayer warmUp(0, 1, 1, 2);
        ASSERT_TRUE(warmUp._LoadRedir(0, 2, 1));
    }
    long total = 0;
    {
        FCNoteEntryLayer layer(0, 1, 1, 2);
        ReleaseKeptBlocks();
        allocfaults::Arm(0);
        ASSERT_TRUE(layer._LoadRedir(0, 2, 1));
        total = allocfaults::Counted();
        allocfaults::Disarm();
        ASSERT_EQ(6, layer.GetCount());
    }
    // The last allocation of a redirected load is one of its entry setup's: every frame is
    // loaded and copied by then.
    FCNoteEntryLayer layer(0, 1, 1, 2);
    ReleaseKeptBlocks();
    allocfaults::Arm(total);
    const bool loaded = layer._LoadRedir(0, 2, 1);
    allocfaults::Disarm();
    ASSERT_TRUE(allocfaults::Failed());
    EXPECT_FALSE(loaded) << "frames held, no entries: not a load";
    EXPECT_EQ(0, layer.GetFrameCount());
    EXPECT_EQ(0, layer.GetCount());
    EXPECT_EQ(0, host().FramesOutstanding());
    EXPECT_EQ(1, layer.GetStaff()) << "settings unchanged";
    EXPECT_EQ(0, layer.GetLayerIndex());
    EXPECT_EQ(1, layer.GetStartMeasure());
    EXPECT_EQ(2, layer.GetEndMeasure());
}

// The module file, loaded as a host loads it; only its own allocations fail.
class OutOfMemoryInvocationTest : public OutOfMemoryTest {
protected:
    using InvokeFn = int32_t(FXCALL*)(uint32_t, int32_t, EREGION*, uint32_t);

    void SetUp() override {
        OutOfMemoryTest::SetUp();
        module_ = dlopen(FX_BINARY_DIR "/NoteEnds.so", RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module_, nullptr) << dlerror();
        invoke_ = reinterpret_cast<InvokeFn>(dlsym(module_, "FinaleExtensionInvoke"));
        ASSERT_NE(invoke_, nullptr);
        allocfaults::CountCallersIn(reinterpret_cast<void*>(invoke_));
    }
    void TearDown() override {
        allocfaults::CountCallersIn(nullptr);
        if (module_ != nullptr) dlclose(module_);
        OutOfMemoryTest::TearDown();
    }

    void* module_ = nullptr;
    InvokeFn invoke_ = nullptr;
};

TEST_F(OutOfMemoryInvocationTest, CellsNotFinishedStayAsTheyWereAndNothingReachesTheHost) {
    struct CellCase {
        int staff, measure, layer;
        const char* before;
        const char* after;
    };
    const CellCase cells[] = {
        {1, 1, 0, "N0:384x3 R384:128 N512:100 R612:412 N1024:3072",
         "N0:512x3 N512:512 R1024:0 N1024:3072"},
        {1, 1, 1, "N0:300 R300:3796", "N0:512 R512:3584"},
        {2, 1, 0, "N0:100 R100:924 N1024:100 R1124:2972", "N0:512 R512:512 N1024:512 R1536:2560"},
        {1, 2, 0, "N0:512t N341:512 R683:512 N1024:700 R1724:2372",
         "N0:512t N341:512 R683:512 N1024:1024 R2048:2048"},
        {2, 2, 0, "N0:384~ R384:128 N512:3584", "N0:512~ N512:3584"},
    };
    long fullRunAllocations = 0;
    for (long nth = 1;; ++nth) {
        ASSERT_LT(nth, kMaxAttempts);
        host().Reset();
        MakeScore(3, 3);
        for (const CellCase& c : cells) BuildCell(doc(), c.staff, c.measure, c.layer, c.before);
        EREGION region = doc().WholeDocument();
        allocfaults::Arm(nth);
        const int32_t answer = invoke_(0, 0, &region, 0);
        allocfaults::Disarm();
        SCOPED_TRACE("allocation " + std::to_string(nth) + " failed");
        EXPECT_EQ(1, answer);
        EXPECT_EQ(0, host().FramesOutstanding());
        EXPECT_EQ(0, host().BadFrameCalls());
        EXPECT_TRUE(doc().DuplicateEntryNumbers().empty());
        for (const CellCase& c : cells) {
            // The rest used up is deleted: render the expected cell without null entries.
            std::string after = c.after;
            const std::string null = " R1024:0";
            if (after.find(null) != std::string::npos) after.erase(after.find(null), null.size());
            const std::string now = RenderCell(doc(), c.staff, c.measure, c.layer);
            EXPECT_TRUE(now == c.before || now == after)
                << "cell " << c.staff << "/" << c.measure << "/" << c.layer << " is " << now;
            if (!allocfaults::Failed()) {
                EXPECT_EQ(after, now);
            }
        }
        if (!allocfaults::Failed()) {
            fullRunAllocations = allocfaults::Counted();
            break;
        }
    }
    // The first cell alone asks the heap for 8 blocks: its entry array and 7 entry objects
    // (the command reads no notes, so no note object is made). Later cells mostly reuse them
    // (the cells of the walk themselves live on the stack), so a sweep this long went through
    // every kind of allocation the command makes.
    EXPECT_GE(fullRunAllocations, 8) << "the sweep reached the allocations of a whole cell";
}

}  // namespace
