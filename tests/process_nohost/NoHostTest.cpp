// A process with no host module at all: the null module handle is kept, no wrapper asks Windows
// for a function (GetProcAddress with a null module would search the main executable), every
// wrapper answers its default, and those without a defined default (the
// functions assumed present) answer 0 or null and touch nothing.
#include <gtest/gtest.h>

#include <vector>

#include "tests/hostapi/ProbeHost.h"

namespace {

// Records the Windows fallbacks of the dialog item wrappers.
class RecordingUi : public platform::UiSink {
public:
    HWND DialogItem(HWND dialog, int itemId) override {
        items.push_back(itemId);
        return reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(dialog) + 0x10);
    }
    BOOL Show(HWND, int command) override {
        commands.push_back(command);
        return 9;
    }
    std::vector<int> items;
    std::vector<int> commands;
};

class NoHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousUi_ = platform::SetUiSink(&ui_);
        FinaleEditDepth = 0;
        LoadedTGFCounter = 0;
    }
    void TearDown() override {
        platform::SetUiSink(previousUi_);
        FinaleEditDepth = 0;
        LoadedTGFCounter = 0;
    }

    RecordingUi ui_;
    platform::UiSink* previousUi_ = nullptr;
};

// Runs first (tests of one suite run in their order): nothing has been looked up yet.
TEST_F(NoHostTest, EndingWithoutAnOpenEditLooksNothingUp) {
    EXPECT_EQ(FX_EndFinaleEdit(kHostVersionWord), 1);
    FX_CancelFinaleEdit(kHostVersionWord);
    EXPECT_EQ(platform::ProcLookupCount(nullptr), 0);
    EXPECT_EQ(platform::ModuleLookupCount(), 0);
}

TEST_F(NoHostTest, EveryWrapperAnswersItsDefaultWithoutAskingForItsFunction) {
    EXTGF2005a emptyFrame{};
    const uint32_t frameSlot = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&emptyFrame));
    for (const probe::WrapperCase& c : probe::WrapperCases()) {
        std::vector<uint32_t> slots = probe::NeutralSlots(c);
        slots[0] = frameSlot;  // a real frame for the wrappers that clean one
        for (int call = 0; call < 2; ++call) {
            ui_.commands.clear();
            FinaleEditDepth = 1;
            const uint32_t result = probe::CallRaw(c, slots);
            switch (c.lacks) {
                case probe::Lacks::kAnswers:
                    EXPECT_EQ(static_cast<int32_t>(result), c.lacksValue) << c.name;
                    break;
                case probe::Lacks::kAssumedPresent:
                    EXPECT_EQ(result, 0u) << c.name;
                    break;
                case probe::Lacks::kBlankText:
                    EXPECT_STREQ(reinterpret_cast<const char*>(result), " ") << c.name;
                    break;
                case probe::Lacks::kWindowsFallback:
                    // Even at the current version: the host lacks the function.
                    EXPECT_EQ(result,
                              std::string(c.name) == "FX_GetDlgCntl" ? frameSlot + 0x10 : 9u)
                        << c.name;
                    break;
                case probe::Lacks::kNothing:
                case probe::Lacks::kRecord:
                    break;
            }
        }
        EXPECT_EQ(platform::ProcLookupCount(c.name), 0) << c.name;
    }
    EXPECT_EQ(GetFinaleHandle(), nullptr);
    EXPECT_EQ(platform::ModuleLookupCount(), 2);  // "FINALE.EXE", "FINDEMO.EXE": once
}

TEST_F(NoHostTest, TheNullHandleIsKeptAndTheSearchNeverRepeated) {
    EXPECT_EQ(GetFinaleHandle(), nullptr);
    const long searches = platform::ModuleLookupCount();
    EXPECT_EQ(searches, 2);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(GetFinaleHandle(), nullptr);
        EXPECT_EQ(FX_GetMaxLayers(kHostVersionWord), 4);
    }
    EXPECT_EQ(platform::ModuleLookupCount(), searches);
    EXPECT_EQ(platform::ProcLookupCount("FX_GetMaxLayers"), 0);
}

TEST_F(NoHostTest, EditsWithoutTheHostStillCountTheirDepth) {
    EXPECT_EQ(FX_StartFinaleEdit("Undo", kHostVersionWord), 0);
    EXPECT_EQ(FinaleEditDepth, 1);
    EXPECT_EQ(FX_EndFinaleEdit(kHostVersionWord), 0);
    EXPECT_EQ(FinaleEditDepth, 0);
    EXPECT_EQ(FX_EndFinaleEdit(kHostVersionWord), 1);
    FX_StartFinaleEdit("Undo", kHostVersionWord);
    FX_CancelFinaleEdit(kHostVersionWord);
    EXPECT_EQ(FinaleEditDepth, 0);
}

TEST_F(NoHostTest, DialogItemsFallBackToWindowsAtEveryVersion) {
    EXPECT_EQ(FX_ShowHideDlgItem(reinterpret_cast<HWND>(0x700), 5, 0x1234FFFF, 0x0F000200), 9);
    EXPECT_EQ(FX_ShowHideDlgItem(reinterpret_cast<HWND>(0x700), 6, 0x12340000, 0x0F000200), 9);
    EXPECT_EQ(ui_.items, (std::vector<int>{5, 6}));
    EXPECT_EQ(ui_.commands, (std::vector<int>{SW_SHOWNORMAL, SW_HIDE}));
    EXPECT_EQ(FX_GetDlgCntl(reinterpret_cast<HWND>(0x700), 8, 0x0F000200), 0x710);
}

TEST_F(NoHostTest, FramesWithoutTheHostAreNullButStillCounted) {
    EXPECT_EQ(FX_LoadTGF(0, 1, 1, 0, 1, kHostVersionWord), nullptr);
    EXPECT_EQ(LoadedTGFCounter, 1);

    EXENTRY rest{};
    EXTGF2005a frame{};
    frame.entries = &rest;
    frame.entryCount = 1;
    EXPECT_EQ(FX_SaveTGF(&frame, kHostVersionWord), 0);
    EXPECT_EQ(+rest.noteCount, 1);  // cleaned all the same
    EXPECT_EQ(FX_FreeTGF(&frame, kHostVersionWord), 0);
    EXPECT_EQ(LoadedTGFCounter, 0);
}

TEST_F(NoHostTest, PartCallsAnswerTheirNoHostValues) {
    EXPECT_EQ(FX_GetCurrentPartID(kHostVersionWord), -1);
    EXPECT_EQ(FX_GetNextPartID(0, kHostVersionWord), -1);
    EXPECT_EQ(FX_CountParts(kHostVersionWord), -1);
    EXPECT_EQ(FX_GetTextEncoding(kHostVersionWord), -2);
    EXPECT_STREQ(reinterpret_cast<const char*>(FX_GetPartName(0, kHostVersionWord)), " ");
}

}  // namespace
