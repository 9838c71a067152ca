// Alerts, beeps, window queries and view commands through the reference host: box styles and
// titles, the yes-no answers, the fallback beep, the window record (wholly zeroed before the
// host fills it, defaults when it cannot), the regions handed to the redraw, and the staff
// MoveToMeasure scrolls to.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/text/FCString.h"
#include "framework/ui/FCUI.h"
#include "refhost/ReferenceHost.h"
#include "tests/support/HostFixture.h"

namespace {

// The window record as a host that may describe less than the framework reads: it checks
// that the record it is handed is zero in every byte it could leave out, and with
// `shortRecord` fills in only the window handle. Installed before any window query of this
// program (the binding layer keeps the first address it finds).
bool shortRecord = false;
// Set again by every call that reaches the check, so a test reads the result for its latest window
// query; SetUp clears it and shortRecord, which all tests share.
bool recordWasZeroed = false;

// The record address arrives as a 32-bit slot. The call returns 0 when BeginCall turns it down,
// the address is null or no window is available, and 1 after writing the handle at offset 260 and,
// unless shortRecord is set, the view flag, zoom and page as 16-bit values at 268, 270 and 272.
uint32_t FXCALL WindowInfoHost(uint32_t recordSlot, uint32_t version) {
    if (!refhost::Host().BeginCall("FX_GetCurrentWindowInfo", {recordSlot, version})) return 0;
    auto* record = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(recordSlot));
    const refhost::WindowInfo& window = refhost::Host().Window();
    if (record == nullptr || !window.available) return 0;
    recordWasZeroed = true;
    // All 274 bytes, through the end of the page field, must be zero before anything is written;
    // one nonzero byte leaves the flag false.
    for (int i = 0; i < 274; ++i) recordWasZeroed = recordWasZeroed && record[i] == 0;
    std::memcpy(record + 260, &window.handle, 4);
    // With shortRecord only the handle is written, so bytes 268 to 273 keep whatever the caller
    // put there.
    if (!shortRecord) {
        const uint16_t pageView = window.pageView ? 1 : 0;
        std::memcpy(record + 268, &pageView, 2);
        std::memcpy(record + 270, &window.zoom, 2);
        std::memcpy(record + 272, &window.page, 2);
    }
    return 1;
}

// Global environments are set up before any test runs, which puts this export in place before the
// first window query, as the comment above requires.
class WindowHostEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (!refhost::Host().IsInstalled()) refhost::Host().Install("FINALE.EXE");
        refhost::Host().AddExport("FX_GetCurrentWindowInfo",
                                  reinterpret_cast<void*>(&WindowInfoHost));
    }
};
[[maybe_unused]] const ::testing::Environment* const kWindowHost =
    ::testing::AddGlobalTestEnvironment(new WindowHostEnvironment);

class FCUITest : public testsupport::HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        shortRecord = false;
        recordWasZeroed = false;
        host().Ui().SetActiveWindow(kActive);
    }
    static HWND Handle(uintptr_t value) { return reinterpret_cast<HWND>(value); }
    const HWND kActive = Handle(0x4242);
    FCUI ui;
};

TEST_F(FCUITest, AlertsUseTheirStyleTitleAndTheActiveWindow) {
    struct Case {
        const char* name;
        int (FCUI::*alert)(const char*, const char*);
        const char* title;
        std::string caption;
        UINT style;
    };
    const Case cases[] = {
        {"error", &FCUI::AlertError, nullptr, "Error", 0x10},
        {"error titled", &FCUI::AlertError, "Oops", "Oops", 0x10},
        {"yes-no", &FCUI::AlertYesNo, nullptr, "Error", 4},
        {"neutral", &FCUI::AlertNeutral, nullptr, "", 0},
        {"neutral titled", &FCUI::AlertNeutral, "Note", "Note", 0},
        {"info", &FCUI::AlertInfo, nullptr, "Information", 0x40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing first leaves only this case's box in the list, so its size must be exactly one.
        host().Ui().Clear();
        host().Ui().SetActiveWindow(kActive);
        (ui.*c.alert)("Text", c.title);
        ASSERT_EQ(host().Ui().MessageBoxes().size(), 1u);
        const refhost::MessageBoxCall& box = host().Ui().MessageBoxes()[0];
        EXPECT_EQ(box.owner, kActive);
        EXPECT_EQ(box.text, "Text");
        EXPECT_EQ(box.caption, c.caption);
        EXPECT_EQ(box.type, c.style);
    }
}

TEST_F(FCUITest, AlertAnswersAreTheBoxResultsAndYesNoMapsThem) {
    struct Case {
        int box;
        int yesNo;
    };
    // AlertYesNo returns 0 for yes, 1 for no and 2 for any other answer, including 0 and IDOK;
    // AlertInfo returns the box result unchanged.
    const Case cases[] = {{IDYES, 0}, {IDNO, 1}, {IDCANCEL, 2}, {0, 2}, {IDOK, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        host().Ui().QueueMessageBoxAnswer(c.box);
        EXPECT_EQ(ui.AlertYesNo("Continue?", "Question"), c.yesNo);
        host().Ui().QueueMessageBoxAnswer(c.box);
        EXPECT_EQ(ui.AlertInfo("Done", nullptr), c.box);
    }
}

TEST_F(FCUITest, StringAlertTakesTheByteFormsAndNullStrings) {
    FCString text("Stave missing");
    FCString title("Notes");
    ui.AlertError(&text, &title);
    // A null title falls back to the Error caption and a null text to an empty one; the error
    // style stays.
    ui.AlertError(&text, static_cast<FCString*>(nullptr));
    ui.AlertError(static_cast<FCString*>(nullptr), static_cast<FCString*>(nullptr));
    const auto& boxes = host().Ui().MessageBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, "Stave missing");
    EXPECT_EQ(boxes[0].caption, "Notes");
    EXPECT_EQ(boxes[1].caption, "Error");
    EXPECT_EQ(boxes[2].text, "");
    EXPECT_EQ(boxes[2].type, 0x10u);
}

TEST_F(FCUITest, BeepFallsBackToTheSimpleBeep) {
    ui.Beep();
    EXPECT_EQ(host().Ui().Beeps(), std::vector<UINT>{0x30});
    host().Ui().Clear();
    // With the first beep failing, the recorded calls show a second beep with 0xFFFFFFFF after the
    // 0x30 one.
    host().Ui().FailBeeps(1);
    ui.Beep();
    EXPECT_EQ(host().Ui().Beeps(), (std::vector<UINT>{0x30, 0xFFFFFFFF}));
}

TEST_F(FCUITest, MenuCommandRunsOnlyTheFirstCommand) {
    // Only the host-item command maps to a host menu item, 12106; another value returns false
    // without calling the host, and a refused call returns false too.
    EXPECT_TRUE(ui.MenuCommand(FCUI::MENUCMD_HOSTITEM));
    EXPECT_EQ(host().MenuItems(), std::vector<int32_t>{12106});
    EXPECT_FALSE(ui.MenuCommand(static_cast<FCUI::MENU_COMMANDS>(1)));
    EXPECT_EQ(host().CallCount("FX_ExecuteMenuItem"), 1) << "no call for another command";
    host().Refuse("FX_ExecuteMenuItem");
    EXPECT_FALSE(ui.MenuCommand(FCUI::MENUCMD_HOSTITEM));
}

TEST_F(FCUITest, RedrawAsksForTheWholeDocumentAndHandsOverZeroedRegions) {
    MakeScore(3, 4);
    ui.RedrawDocument();
    ASSERT_EQ(host().Redraws().size(), 1u);
    const EREGION whole = doc().WholeDocument();
    // memcmp compares every byte, padding included, so the region passed on must match the
    // whole-document region byte for byte.
    EXPECT_EQ(std::memcmp(&host().Redraws()[0], &whole, sizeof(EREGION)), 0);

    // A host that fills nothing gets an empty region back, not what the stack held.
    host().Refuse("FX_GetCurERegions");
    ui.RedrawDocument();
    ASSERT_EQ(host().Redraws().size(), 2u);
    const EREGION zero{};
    EXPECT_EQ(std::memcmp(&host().Redraws()[1], &zero, sizeof(EREGION)), 0);
}

TEST_F(FCUITest, WindowQueriesAnswerFromTheRecordOrTheirDefaults) {
    struct Case {
        const char* name;
        bool available;
        bool pageView;
        int16_t zoom;
        int16_t page;
        bool isPageView;
        int32_t currentPage;
        int32_t zoomLevel;
        uintptr_t window;
    };
    // A scroll view reads page 0 even though the record holds 7; with no window the defaults are
    // false, page 0, zoom 100 and a null handle.
    const Case cases[] = {
        {"page view", true, true, 150, 5, true, 5, 150, 0x00010001},
        {"scroll view keeps its page field", true, false, 75, 7, false, 0, 75, 0x00010001},
        {"no window", false, true, 150, 5, false, 0, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        refhost::WindowInfo& window = host().Window();
        window.available = c.available;
        window.pageView = c.pageView;
        window.zoom = c.zoom;
        window.page = c.page;
        EXPECT_EQ(ui.IsPageView(), c.isPageView);
        EXPECT_EQ(ui.GetCurrentPage(), c.currentPage);
        EXPECT_EQ(ui.GetZoomLevel(), c.zoomLevel);
        EXPECT_EQ(ui.GetDocumentWindow(), Handle(c.window));
    }
}

// The short record succeeds, so the unwritten fields read as the zeros put there beforehand: zoom
// 0, not the default 100 of the no-window case.
TEST_F(FCUITest, WindowRecordIsWhollyZeroedSoFieldsTheHostLeavesOutReadAsZero) {
    host().Window().pageView = true;
    host().Window().zoom = 150;
    host().Window().page = 9;
    shortRecord = true;
    EXPECT_EQ(ui.GetDocumentWindow(), Handle(0x00010001));
    EXPECT_TRUE(recordWasZeroed);
    EXPECT_FALSE(ui.IsPageView());
    EXPECT_EQ(ui.GetCurrentPage(), 0);
    EXPECT_EQ(ui.GetZoomLevel(), 0);
    // Each query calls the host again and resets the flag, so this covers the last query too.
    EXPECT_TRUE(recordWasZeroed);
}

TEST_F(FCUITest, MoveToMeasureScrollsToTheStaffGivenOrTheFirstThatExists) {
    // A nonzero staff is used as given, so no staff data is loaded.
    ui.MoveToMeasure(12, 4);
    EXPECT_EQ(host().CallCount("FX_LoadEData"), 0) << "a staff given is not looked up";
    ui.MoveToMeasure(3, 0);  // no staff record at all: no scroll
    // Staff 0 makes it try staves 1 to 101 in turn, one FX_LoadEData call each.
    EXPECT_EQ(host().CallCount("FX_LoadEData"), 101) << "staves 1 to 101 are tried";
    // Staff records come with the document's staves.
    doc().AddStaff(102);
    doc().AddStaff(5);
    doc().AddStaff(3);
    ui.MoveToMeasure(12, 0);
    EXPECT_EQ(host().Scrolls(), (std::vector<std::pair<int, int>>{{12, 4}, {12, 3}}));

    host().Reset();
    doc().AddStaff(102);
    ui.MoveToMeasure(7, 0);
    EXPECT_TRUE(host().Scrolls().empty()) << "staff 102 is beyond the staves tried";
}

}  // namespace
