// The reference host's instrumentation and fault switches: call counts and log, failed loads
// and saves, refused calls and hidden functions.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "refhost/ReferenceHost.h"
#include "tests/refhost/HostCall.h"
#include "tests/support/CellBuilder.h"
#include "tests/support/HostFixture.h"

namespace {

using refhosttest::Block;
using refhosttest::DeleteEntries;
using refhosttest::Find;
using refhosttest::FreeFrame;
using refhosttest::HostCall;
using refhosttest::InsertEntries;
using refhosttest::LoadFrame;
using refhosttest::Low16;
using refhosttest::RegionBlock;
using refhosttest::SaveFrame;
using testsupport::BuildCell;
using testsupport::RenderCell;
using testsupport::RenderFrame;

class FaultTest : public testsupport::HostFixture {
protected:
    // Every test starts with a score whose cell 1/1/0 holds a 1024-long note and a 3072-long rest.
    void SetUp() override {
        HostFixture::SetUp();
        MakeScore(2, 3);
        BuildCell(doc(), 1, 1, 0, "N0:1024 R1024:3072");
    }
};

TEST_F(FaultTest, TheNthLoadFromNowFailsAndAllocatesNothing) {
    // The second load from this point on fails. The failed load leaves no frame outstanding, yet
    // it still counts as a call, so 3 calls give 1 outstanding frame after two loads, before the
    // third.
    host().FailFrameLoad(2);
    EXTGF2005a* first = LoadFrame(1, 1, 0);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(LoadFrame(1, 2, 0), nullptr);
    EXPECT_EQ(host().FramesOutstanding(), 1);
    EXTGF2005a* third = LoadFrame(1, 3, 0);
    EXPECT_NE(third, nullptr) << "only one load fails";
    EXPECT_EQ(host().CallCount("FX_LoadTGF"), 3);
    FreeFrame(first);
    FreeFrame(third);
}

TEST_F(FaultTest, TheNthSaveFromNowFailsAndStoresNothing) {
    // The first save fails and the cell stays as it was. The frame still holds the 2048 change, so
    // the second save stores it.
    host().FailFrameSave(1);
    EXTGF2005a* frame = LoadFrame(1, 1, 0);
    frame->entries[0].duration = 2048;
    EXPECT_EQ(SaveFrame(frame), 0);
    EXPECT_EQ(RenderCell(doc(), 1, 1, 0), "N0:1024 R1024:3072");
    EXPECT_NE(SaveFrame(frame), 0);
    EXPECT_EQ(RenderCell(doc(), 1, 1, 0), "N0:2048 R1024:3072");
    FreeFrame(frame);
}

TEST_F(FaultTest, ARefusedCallAnswersFailureAndChangesNothing) {
    struct Case {
        const char* name;
        std::function<uint32_t(EXTGF2005a*)> call;
    } cases[] = {
        {"FX_LoadTGF",
         [](EXTGF2005a*) { return static_cast<uint32_t>(LoadFrame(1, 2, 0) != nullptr); }},
        {"FX_SaveTGF", [](EXTGF2005a* f) { return static_cast<uint32_t>(SaveFrame(f)); }},
        {"FX_InsertEXENTRY",
         [](EXTGF2005a* f) { return static_cast<uint32_t>(InsertEntries(f, 0, 1)); }},
        {"FX_DeleteEXENTRY",
         [](EXTGF2005a* f) { return static_cast<uint32_t>(DeleteEntries(f, 0, 1)); }},
        {"FX_FreeTGF", [](EXTGF2005a* f) { return FreeFrame(f); }},
        {"FX_SetCurERegion",
         [](EXTGF2005a*) {
             EREGION region = refhost::Host().Current().WholeDocument();
             return HostCall("FX_SetCurERegion", &region, kHostVersionWord);
         }},
        {"FX_CopyCutMusic",
         [](EXTGF2005a*) {
             RegionBlock block = Block(1, 1, 1, 1);
             return HostCall("FX_CopyCutMusic", &block, 2, kHostVersionWord);
         }},
        {"FX_StartFinaleEdit",
         [](EXTGF2005a*) { return HostCall("FX_StartFinaleEdit", "edit", kHostVersionWord); }},
        {"FX_GetMaxLayers",
         [](EXTGF2005a*) { return HostCall("FX_GetMaxLayers", kHostVersionWord); }},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh host with a loaded frame holding an unsaved 512 change.
        // The refused call must then leave the frame, the document, the open frame count, the
        // selection and the edit depth as they were.
        host().Reset();
        MakeScore(2, 3);
        BuildCell(doc(), 1, 1, 0, "N0:1024 R1024:3072");
        EXTGF2005a* frame = LoadFrame(1, 1, 0);
        frame->entries[0].duration = 512;
        host().Refuse(c.name);
        EXPECT_EQ(c.call(frame), 0u) << c.name;
        EXPECT_EQ(RenderFrame(frame), "N0:512 R1024:3072") << c.name;
        EXPECT_EQ(RenderCell(doc(), 1, 1, 0), "N0:1024 R1024:3072") << c.name;
        EXPECT_EQ(host().FramesOutstanding(), 1) << c.name;
        EXPECT_FALSE(doc().HasSelection()) << c.name;
        EXPECT_EQ(host().EditDepth(), 0) << c.name;
        // The refused FX_LoadTGF is the second load, after the one above, so its count is 2.
        EXPECT_EQ(host().CallCount(c.name), c.name == std::string("FX_LoadTGF") ? 2 : 1)
            << "a refused call is counted: " << c.name;
        // The refusal is lifted before FreeFrame, so the frame is freed even in the FX_FreeTGF
        // case.
        host().Refuse(c.name, false);
        FreeFrame(frame);
    }
}

TEST_F(FaultTest, CallsAreCountedAndLoggedWithTheirSlots) {
    host().EnableCallLog(true);
    EXTGF2005a* frame = LoadFrame(1, 1, 0);
    HostCall("FX_GetMaxLayers", kHostVersionWord);
    FreeFrame(frame);
    EXPECT_EQ(host().CallCount("FX_LoadTGF"), 1);
    EXPECT_EQ(host().CallCount("FX_GetMaxLayers"), 1);
    EXPECT_EQ(host().CallCount("FX_FreeTGF"), 1);
    EXPECT_EQ(host().CallCount("FX_SaveTGF"), 0);
    EXPECT_EQ(host().TotalCalls(), 3);
    const std::vector<refhost::CallRecord>& log = host().CallLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].name, "FX_LoadTGF");
    EXPECT_EQ(log[0].args, (std::vector<uint32_t>{0, 1, 1, 0, 1, kHostVersionWord}));
    EXPECT_EQ(log[1].name, "FX_GetMaxLayers");
    // The first slot of FX_FreeTGF holds the frame's address cut to 32 bits.
    EXPECT_EQ(log[2].args[0], static_cast<uint32_t>(reinterpret_cast<uintptr_t>(frame)));
    // ResetCounts sets the call counts back to zero.
    host().ResetCounts();
    EXPECT_EQ(host().CallCount("FX_LoadTGF"), 0);
}

TEST_F(FaultTest, OtherHostPartsShareTheBookkeeping) {
    EXPECT_TRUE(host().BeginCall("FX_Probe", {1, 2}));
    host().Refuse("FX_Probe");
    // A refused BeginCall answers false but still counts, so FX_Probe ends up counted twice.
    EXPECT_FALSE(host().BeginCall("FX_Probe", {3}));
    EXPECT_EQ(host().CallCount("FX_Probe"), 2);
}

TEST_F(FaultTest, HiddenFunctionsAreNotExportedUntilRestoredOrReset) {
    FARPROC before = Find("FX_GetShowLayer");
    ASSERT_NE(before, nullptr);
    host().HideFunction("FX_GetShowLayer");
    EXPECT_EQ(Find("FX_GetShowLayer"), nullptr);
    EXPECT_NE(Find("FX_GetMaxLayers"), nullptr);
    host().HideFunction("FX_GetShowLayer", false);
    // Showing the function again must give back the same address it had before it was hidden.
    EXPECT_EQ(Find("FX_GetShowLayer"), before) << "the address never changes";
    host().HideFunction("FX_SlotToInst");
    // Reset also shows every hidden function again.
    host().Reset();
    EXPECT_NE(Find("FX_SlotToInst"), nullptr);
}

TEST_F(FaultTest, ResetTurnsEverySwitchOff) {
    host().FailFrameLoad(1);
    host().FailFrameSave(1);
    host().Refuse("FX_GetMaxLayers");
    // Reset clears the load and save failures and the refusal. After it the load and save succeed,
    // and FX_GetMaxLayers answers 4.
    host().Reset();
    MakeScore(1, 1);
    EXTGF2005a* frame = LoadFrame(1, 1, 0);
    ASSERT_NE(frame, nullptr);
    EXPECT_NE(SaveFrame(frame), 0);
    EXPECT_EQ(HostCall("FX_GetMaxLayers", kHostVersionWord), 4u);
    FreeFrame(frame);
}

TEST_F(FaultTest, InstallingAgainKeepsEveryAddress) {
    FARPROC load = Find("FX_LoadTGF");
    // Installing again under the same name must keep every address. A second module name must
    // export the same functions at the same addresses.
    host().Install("FINALE.EXE");
    EXPECT_EQ(Find("FX_LoadTGF"), load);
    HMODULE demo = host().Install("FINDEMO.EXE");
    EXPECT_EQ(GetProcAddress(demo, "FX_LoadTGF"), load);
    EXPECT_EQ(GetModuleHandleA("FINALE.EXE") != nullptr, true);
}

}  // namespace
