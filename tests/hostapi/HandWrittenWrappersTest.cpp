// The wrappers with extra steps against the probe host: edit nesting, the dialog item
// wrappers' Windows fallbacks, the chord analysis version and the part name.
#include <gtest/gtest.h>

#include <vector>

#include "tests/hostapi/ProbeHost.h"
#include "tests/hostapi/ProbeSetup.h"

namespace {

// Stands in for Windows' dialog items: item handles are made from the dialog and item, and
// every ShowWindow call is recorded.
class RecordingUi : public platform::UiSink {
public:
    // One recorded Show call: the handle it received and the ShowWindow command it was given.
    struct Shown {
        HWND window;
        int command;
    };

    // The handle is dialog + 0x100 + itemId, so tests can predict it: dialog 0x5000 with item 12
    // gives 0x510C, and with item 7 gives 0x5107.
    HWND DialogItem(HWND dialog, int itemId) override {
        return reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(dialog) + 0x100 +
                                      static_cast<uintptr_t>(itemId));
    }
    // Answers 77 so a test can tell that a wrapper passed Show's answer back as its own result.
    BOOL Show(HWND window, int command) override {
        shown.push_back({window, command});
        return 77;
    }

    std::vector<Shown> shown;
};

class SpecialWrappersTest : public ::testing::Test {
protected:
    // Probes and the edit depth are process-wide, so both are cleared before each test; the
    // recording sink is installed and the sink it replaced is kept for TearDown.
    void SetUp() override {
        probe::ResetProbes();
        FinaleEditDepth = 0;
        previousUi_ = platform::SetUiSink(&ui_);
    }
    // Puts the earlier sink back before ui_ is destroyed with the fixture, and zeroes the depth
    // again for the next test.
    void TearDown() override {
        platform::SetUiSink(previousUi_);
        FinaleEditDepth = 0;
    }

    static int Calls(probe::Id id) { return probe::Probes()[id].calls; }

    RecordingUi ui_;
    platform::UiSink* previousUi_ = nullptr;
};

// At depth 0, End answers 1 and neither End nor Cancel reaches the host or changes the depth.
TEST_F(SpecialWrappersTest, EndingWithoutAnOpenEditAnswersOneAndCallsNothing) {
    EXPECT_EQ(FX_EndFinaleEdit(kHostVersionWord), 1);
    FX_CancelFinaleEdit(kHostVersionWord);
    EXPECT_EQ(Calls(probe::k_FX_EndFinaleEdit), 0);
    EXPECT_EQ(Calls(probe::k_FX_CancelFinaleEdit), 0);
    EXPECT_EQ(FinaleEditDepth, 0);
}

// The host's End answer 0x0000FFFF comes back as -1, its low half read as signed; the second End
// finds depth 0 and answers 1 without a host call.
TEST_F(SpecialWrappersTest, OnlyTheFirstEndAfterOneStartReachesTheHost) {
    probe::Probes()[probe::k_FX_StartFinaleEdit].answer = 0xABCD0001;
    probe::Probes()[probe::k_FX_EndFinaleEdit].answer = 0x0000FFFF;
    EXPECT_EQ(static_cast<uint32_t>(FX_StartFinaleEdit("Undo text", kHostVersionWord)),
              0xABCD0001u);
    EXPECT_EQ(FinaleEditDepth, 1);
    EXPECT_EQ(FX_EndFinaleEdit(kHostVersionWord), -1);  // the host's 16-bit answer
    EXPECT_EQ(Calls(probe::k_FX_EndFinaleEdit), 1);
    EXPECT_EQ(FX_EndFinaleEdit(kHostVersionWord), 1);
    EXPECT_EQ(Calls(probe::k_FX_EndFinaleEdit), 1);
    EXPECT_EQ(FinaleEditDepth, 0);
}

// Two Starts give depth 2. The first Cancel lowers it to 1 and the first End to 0, each with one
// host call; the last Cancel and End find depth 0 and call nothing.
TEST_F(SpecialWrappersTest, NestedEditsEndAndCancelOncePerStartAndNeverGoBelowZero) {
    FX_StartFinaleEdit(nullptr, kHostVersionWord);
    FX_StartFinaleEdit(nullptr, kHostVersionWord);
    EXPECT_EQ(Calls(probe::k_FX_StartFinaleEdit), 2);
    EXPECT_EQ(FinaleEditDepth, 2);
    FX_CancelFinaleEdit(kHostVersionWord);
    EXPECT_EQ(FinaleEditDepth, 1);
    FX_EndFinaleEdit(kHostVersionWord);
    FX_CancelFinaleEdit(kHostVersionWord);
    FX_EndFinaleEdit(kHostVersionWord);
    EXPECT_EQ(Calls(probe::k_FX_CancelFinaleEdit), 1);
    EXPECT_EQ(Calls(probe::k_FX_EndFinaleEdit), 1);
    EXPECT_EQ(FinaleEditDepth, 0);
}

// A depth of -3 is handled as no open edit: End answers 1, nothing reaches the host, and the depth
// stays -3.
TEST_F(SpecialWrappersTest, EndAndCancelTreatANegativeDepthAsNoOpenEdit) {
    FinaleEditDepth = -3;
    EXPECT_EQ(FX_EndFinaleEdit(kHostVersionWord), 1);
    FX_CancelFinaleEdit(kHostVersionWord);
    EXPECT_EQ(FinaleEditDepth, -3);
    EXPECT_EQ(Calls(probe::k_FX_EndFinaleEdit) + Calls(probe::k_FX_CancelFinaleEdit), 0);
}

// One version case, used by both dialog item wrappers; hostCalled says whether the wrapper must
// reach the host rather than Windows.
struct DialogCase {
    const char* what;
    uint32_t version;
    int32_t showFlag;
    bool hostCalled;
    int command;  // of ShowWindow, when Windows does the work
};

// The cases straddle the boundary: 0x0B01FFFF and below use Windows, and 0x0B020000 and above use
// the host. Only the flag's low 16 bits count, so 0x00010000 (low half 0) hides, and -5 (low half
// 0xFFFB) shows.
const DialogCase kDialogCases[] = {
    {"LastOldVersionUsesWindowsToShow", 0x0B01FFFF, 1, false, SW_SHOWNORMAL},
    {"LastOldVersionUsesWindowsToHide", 0x0B01FFFF, 0, false, SW_HIDE},
    {"OneBelowTheLastOldVersionUsesWindows", 0x0B01FFFE, 1, false, SW_SHOWNORMAL},
    {"OldVersionTakesTheFlagsLowHalf", 0x0A000000, 0x00010000, false, SW_HIDE},
    {"OldVersionAnyNonZeroFlagShows", 0x00000000, -5, false, SW_SHOWNORMAL},
    {"FirstNewVersionCallsTheHost", 0x0B020000, 1, true, 0},
    {"CurrentVersionCallsTheHost", 0x0F000200, 0, true, 0},
    {"HighestVersionCallsTheHost", 0xFFFFFFFF, 1, true, 0},
};

class DialogItemTest : public SpecialWrappersTest,
                       public ::testing::WithParamInterface<DialogCase> {};

// On the host path Windows is not touched, the probe default comes back and slot 3 holds the
// version unchanged. On the Windows path there is one Show call on item 12's handle, and its 77 is
// the result.
TEST_P(DialogItemTest, ShowHideUsesTheHostOnlyAboveVersion0B01FFFF) {
    const DialogCase& c = GetParam();
    const HWND dialog = reinterpret_cast<HWND>(0x5000);
    const int32_t result = FX_ShowHideDlgItem(dialog, 12, c.showFlag, c.version);
    EXPECT_EQ(Calls(probe::k_FX_ShowHideDlgItem), c.hostCalled ? 1 : 0);
    if (c.hostCalled) {
        EXPECT_TRUE(ui_.shown.empty());
        EXPECT_EQ(result, static_cast<int32_t>(probe::kDefaultAnswer));
        EXPECT_EQ(probe::Probes()[probe::k_FX_ShowHideDlgItem].slots[3], c.version);
    } else {
        ASSERT_EQ(ui_.shown.size(), 1u);
        EXPECT_EQ(ui_.shown[0].window, reinterpret_cast<HWND>(0x5000 + 0x100 + 12));
        EXPECT_EQ(ui_.shown[0].command, c.command);
        EXPECT_EQ(result, 77);
    }
}

// The Windows fallback answers the item handle itself, 0x5000 + 0x100 + 7 = 0x5107, and the host
// path answers the probe default; neither path shows anything.
TEST_P(DialogItemTest, GetControlUsesTheHostOnlyAboveVersion0B01FFFF) {
    const DialogCase& c = GetParam();
    const int32_t result = FX_GetDlgCntl(reinterpret_cast<HWND>(0x5000), 7, c.version);
    EXPECT_EQ(Calls(probe::k_FX_GetDlgCntl), c.hostCalled ? 1 : 0);
    EXPECT_EQ(static_cast<uint32_t>(result), c.hostCalled ? probe::kDefaultAnswer : 0x5107u);
    EXPECT_TRUE(ui_.shown.empty());
}

// Each case is named by its what field, so a failure names the version case it covers.
INSTANTIATE_TEST_SUITE_P(Versions, DialogItemTest, ::testing::ValuesIn(kDialogCases),
                         [](const ::testing::TestParamInfo<DialogCase>& info) {
                             return std::string(info.param.what);
                         });

// Versions below 0x0B000000 are sent as 0x0B000000 and all others pass unchanged, so 0x0AFFFFFF
// becomes 0x0B000000 and 0x0B000001 stays. Slots 0 and 2 show that the other arguments are not
// disturbed.
TEST_F(SpecialWrappersTest, ChordAnalysisRaisesVersionsBelow0B000000) {
    struct Case {
        uint32_t given;
        uint32_t sent;
    };
    const Case cases[] = {{0x0A000000, 0x0B000000}, {0x0AFFFFFF, 0x0B000000},
                          {0x00000000, 0x0B000000}, {0x0B000000, 0x0B000000},
                          {0x0F000200, 0x0F000200}, {0xFFFFFFFF, 0xFFFFFFFF},
                          {0x0AFFFFFE, 0x0B000000}, {0x0B000001, 0x0B000001}};
    for (const Case& c : cases) {
        // The reset is repeated for each case so that calls counts only this case and slots holds
        // only its arguments.
        probe::ResetProbes();
        FX_AnalyzeChord(0x11111111, 0x22222222, 0x33333333, c.given);
        const probe::Probe& host = probe::Probes()[probe::k_FX_AnalyzeChord];
        ASSERT_EQ(host.calls, 1);
        EXPECT_EQ(host.slots[3], c.sent) << std::hex << c.given;
        EXPECT_EQ(host.slots[0], 0x11111111u);
        EXPECT_EQ(host.slots[2], 0x33333333u);
    }
}

// FX_GetPartName is withheld from the probe host. Two different part numbers must give the same
// pointer, and it points to a single space.
TEST_F(SpecialWrappersTest, PartNameWithoutTheHostIsOneConstantBlank) {
    ASSERT_TRUE(probe::IsWithheld("FX_GetPartName"));
    const int32_t first = FX_GetPartName(1, kHostVersionWord);
    const int32_t second = FX_GetPartName(-1, kHostVersionWord);
    EXPECT_EQ(first, second);
    EXPECT_STREQ(reinterpret_cast<const char*>(static_cast<uintptr_t>(first)), " ");
}

}  // namespace
