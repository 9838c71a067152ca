// The reference host against the binding layer: every host function takes exactly the slots
// that the binding's table passes (a stdcall callee pops them: one slot off corrupts the
// caller's stack), and the wrappers reach the host and see its effects.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hostapi/FXWrappers.h"
#include "hostapi/HostFunctionTable.h"
#include "refhost/ReferenceHost.h"
#include "tests/support/CellBuilder.h"
#include "tests/support/HostFixture.h"

namespace {

using testsupport::BuildCell;
using testsupport::RenderCell;
using testsupport::RenderFrame;

// Both strings come from stringizing one line of the host function table.
struct TableLine {
    const char* name;
    const char* slots;  // e.g. "(U,S,S,S,S,V)"
};

// Keeps only the name and the slot list of each table line. #slots stringizes the list together
// with its parentheses.
#define FX_TABLE_LINE_(name, slots, result, lacks, made) {#name, #slots},
const TableLine kTable[] = {FX_HOST_FUNCTIONS(FX_TABLE_LINE_)};
#undef FX_TABLE_LINE_

// 32-bit slots of a table line: one per letter, two for a 64-bit float.
int SlotCount(const char* slots) {
    // Parentheses, commas and letters outside WSUBV count nothing. "(U,S,S,S,S,V)" gives 6, and a
    // list "(F,W)" would give 3.
    int count = 0;
    for (const char* c = slots; *c; ++c) {
        if (*c == 'F')
            count += 2;
        else if (std::strchr("WSUBV", *c))
            ++count;
    }
    return count;
}

// A negative answer marks a table line this host does not provide, and that line is skipped. The
// floor of 30 checked lines stops the test from passing when the lookup answers -1 for everything.
TEST(HostBindingTest, EveryHostFunctionTakesTheSlotsOfTheBindingTable) {
    int checked = 0;
    for (const TableLine& line : kTable) {
        int slots = refhost::HostFunctionSlots(line.name);
        if (slots < 0) continue;  // not a function of this host part
        EXPECT_EQ(slots, SlotCount(line.slots)) << line.name << " " << line.slots;
        ++checked;
    }
    EXPECT_GE(checked, 30);
    EXPECT_EQ(refhost::HostFunctionSlots("FX_NoSuchFunction"), -1);
}

TEST(HostBindingTest, EveryHostFunctionIsALineOfTheBindingTable) {
    const char* exported[] = {
        "FX_GetMaxLayers",
        "FX_GetShowLayer",
        "FX_SlotToInst",
        "FX_InstToSlot",
        "FX_GetMeasureDuration",
        "FX_LoadTGF",
        "FX_SaveTGF",
        "FX_FreeTGF",
        "FX_InsertEXENTRY",
        "FX_DeleteEXENTRY",
        "FX_GetTGFDuration",
        "FX_ReduceEntries",
        "FX_GetCurERegions",
        "FX_SetCurERegion",
        "FX_GetCurrentEnigmaDocument",
        "FX_CopyCutMusic",
        "FX_InsertMergeMusic",
        "FX_DisposeFinClipFileToken",
        "FX_StartFinaleEdit",
        "FX_EndFinaleEdit",
        "FX_CancelFinaleEdit",
        "FX_AlertMessage",
        "FX_FontNumToName",
        "FX_FontNameToNum",
        "FX_GetCurrentWindowInfo",
        "FX_RedrawMusic",
        "FX_ScrollTo",
        "FX_ExecuteMenuItem",
        "FX_GetNextEnigmaDocument",
        "FX_GetPartName",
    };
    // Each name must be a table line, and the host must report at least one slot for it. Every
    // listed call takes at least the version word.
    for (const char* name : exported) {
        bool found = false;
        for (const TableLine& line : kTable) found = found || std::string(line.name) == name;
        EXPECT_TRUE(found) << name;
        EXPECT_GE(refhost::HostFunctionSlots(name), 1) << name;
    }
}

class HostWrapperTest : public testsupport::HostFixture {
protected:
    // The wrapper counters LoadedTGFCounter and FinaleEditDepth are set to zero so that each test
    // starts from known values.
    void SetUp() override {
        HostFixture::SetUp();
        doc().AddStaff(2);
        doc().AddStaff(1);
        doc().SetMeasureCount(2);
        LoadedTGFCounter = 0;
        FinaleEditDepth = 0;
    }
};

// Staves are added as 2 then 1, so instrument 1 sits in slot 2 and slot 1 holds instrument 2. The
// cell has a rest of 1024 and a note of 3072, giving a frame duration of 4096. The inserted entry
// is given a duration of 0 and deleted again before the save.
TEST_F(HostWrapperTest, FramesTravelThroughTheWrappersAndAreCleanedOnSave) {
    BuildCell(doc(), 1, 2, 0, "R0:1024 N1024:3072x2");
    int32_t slot = FX_InstToSlot(1, 0, kHostVersionWord);
    EXPECT_EQ(slot, 2);
    EXPECT_EQ(FX_SlotToInst(1, 0, kHostVersionWord), 2);
    EXTGF2005a* frame = FX_LoadTGF(0, slot, 2, 0, 1, kHostVersionWord);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(LoadedTGFCounter, 1);
    EXPECT_EQ(FX_GetTGFDuration(frame, kHostVersionWord), 4096);
    FX_InsertEXENTRY(frame, 1, 1, kHostVersionWord);
    EXPECT_EQ(frame->entryCount, 3);
    frame->entries[1].duration = 0;
    FX_DeleteEXENTRY(frame, 1, 1, kHostVersionWord);
    EXPECT_NE(FX_SaveTGF(frame, kHostVersionWord), 0);
    std::vector<EXENTRY> stored = doc().CellEntries({1, 2, 0});
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(+stored[0].noteCount, 1) << "the wrapper cleaned the rest before the host stored it";
    EXPECT_EQ(stored[0].flags & kEntryDefaultRestFlag, kEntryDefaultRestFlag);
    FX_FreeTGF(frame, kHostVersionWord);
    EXPECT_EQ(LoadedTGFCounter, 0);
    // Slot 3 does not exist with two staves. The load fails but still raises LoadedTGFCounter,
    // which is reset at the end so the next test starts from zero.
    EXPECT_EQ(FX_LoadTGF(0, 3, 1, 0, 1, kHostVersionWord), nullptr);
    EXPECT_EQ(LoadedTGFCounter, 1) << "a failed load is counted";
    EXPECT_EQ(host().FramesOutstanding(), 0) << "and allocated nothing";
    LoadedTGFCounter = 0;
}

// Only the staff and measure pair that was set reports 3072; the other measure keeps the full
// 4096.
TEST_F(HostWrapperTest, LayersMeasuresAndRegionsReachTheModule) {
    doc().SetMaxLayers(3);
    doc().SetLayerShown(2, false);
    doc().SetStaffMeasureDuration(1, 2, 3072);
    EXPECT_EQ(FX_GetMaxLayers(kHostVersionWord), 3);
    EXPECT_NE(FX_GetShowLayer(1, kHostVersionWord), 0);
    EXPECT_EQ(FX_GetShowLayer(2, kHostVersionWord), 0);
    EXPECT_EQ(FX_GetMeasureDuration(1, 2, kHostVersionWord), 3072);
    EXPECT_EQ(FX_GetMeasureDuration(2, 2, kHostVersionWord), 4096);
    ASSERT_TRUE(doc().SelectMeasures(1, 1, 1, 2));
    uint32_t unused;
    EREGION selection, whole;
    EXPECT_NE(FX_GetCurERegions(&unused, &selection, &whole, kHostVersionWord), 0);
    EXPECT_EQ(+selection.start.slot, 2);
    EXPECT_EQ(+whole.end.slot, 2);
    EXPECT_EQ(FX_GetCurrentEnigmaDocument(kHostVersionWord), 1);
}

TEST_F(HostWrapperTest, AnEditBlockCancelledThroughTheWrappersRestoresTheDocument) {
    BuildCell(doc(), 2, 1, 0, "N0:4096");
    EXPECT_NE(FX_StartFinaleEdit(const_cast<char*>("Edit"), kHostVersionWord), 0);
    BuildCell(doc(), 2, 1, 0, "R0:4096");
    FX_CancelFinaleEdit(kHostVersionWord);
    EXPECT_EQ(RenderCell(doc(), 2, 1, 0), "N0:4096");
    EXPECT_EQ(FinaleEditDepth, 0);
    EXPECT_NE(FX_StartFinaleEdit(const_cast<char*>("Edit"), kHostVersionWord), 0);
    EXPECT_EQ(FX_EndFinaleEdit(kHostVersionWord), 1);
    EXPECT_EQ(host().EditDepth(), 0);
}

// The region block carries the start position at offset 0 and the end position at offset 10. For
// the paste, the target overwrites the first bytes of the same block, and the token is disposed
// once the paste is done.
TEST_F(HostWrapperTest, MusicCopiedThroughTheWrappersPastesElsewhere) {
    BuildCell(doc(), 2, 1, 0, "N0:2048 R2048:2048");
    uint8_t block[28] = {};
    ECELLPOS start{0, 1, 1, 0};
    ECELLPOS end{0, 1, 1, kRegionToMeasureEnd};
    std::memcpy(block, &start, sizeof start);
    std::memcpy(block + 10, &end, sizeof end);
    int32_t token = FX_CopyCutMusic(block, 1, kHostVersionWord);
    ASSERT_NE(token, 0);
    ECELLPOS target{0, 2, 2, 0};
    std::memcpy(block, &target, sizeof target);
    EXPECT_EQ(FX_InsertMergeMusic(token, block, 1, kHostVersionWord), 1);
    EXPECT_EQ(RenderCell(doc(), 1, 2, 0), "N0:2048 R2048:2048");
    EXPECT_EQ(FX_DisposeFinClipFileToken(token, kHostVersionWord), 1);
}

// No other test of this program calls the FX_ExecuteMenuItem wrapper: its first lookup
// happens here, while the function is hidden, and the answer is kept for the process.
TEST_F(HostWrapperTest, AFunctionHiddenAtTheFirstWrapperCallStaysMissingForTheProcess) {
    // Both calls return 0. The host records no call and no menu item, so even the second call,
    // made after the function was shown again, never reached the host.
    host().HideFunction("FX_ExecuteMenuItem");
    EXPECT_EQ(FX_ExecuteMenuItem(12106, kHostVersionWord), 0);
    host().HideFunction("FX_ExecuteMenuItem", false);
    EXPECT_EQ(FX_ExecuteMenuItem(12106, kHostVersionWord), 0);
    EXPECT_EQ(host().CallCount("FX_ExecuteMenuItem"), 0);
    EXPECT_TRUE(host().MenuItems().empty());
    doc().SetMaxLayers(5);
    EXPECT_EQ(FX_GetMaxLayers(kHostVersionWord), 5) << "other functions are not affected";
}

}  // namespace
