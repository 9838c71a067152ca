// The reference host's user-interface sink: message boxes, beeps and windows are recorded and
// answered from a script.
#include <gtest/gtest.h>

#include "platform/Win32.h"
#include "refhost/ReferenceHost.h"
#include "tests/support/HostFixture.h"

namespace {

class HostUiTest : public testsupport::HostFixture {};

// Queued answers are used first in, first out; once the queue is empty MessageBoxA gives the
// default answer, IDOK until SetDefaultMessageBoxAnswer changes it, and a null text or caption is
// recorded as empty.
TEST_F(HostUiTest, MessageBoxesAreRecordedAndAnsweredInTheQueuedOrder) {
    host().Ui().SetActiveWindow(reinterpret_cast<HWND>(0x2000));
    host().Ui().QueueMessageBoxAnswer(IDYES);
    host().Ui().QueueMessageBoxAnswer(IDNO);
    HWND owner = GetActiveWindow();
    EXPECT_EQ(MessageBoxA(owner, "Lengthen?", "Note Ends", MB_YESNO), IDYES);
    EXPECT_EQ(MessageBoxA(owner, "Again?", nullptr, MB_YESNO), IDNO);
    EXPECT_EQ(MessageBoxA(nullptr, nullptr, "", MB_OK), IDOK) << "the default answer";
    host().Ui().SetDefaultMessageBoxAnswer(0);
    EXPECT_EQ(MessageBoxA(nullptr, "x", "y", MB_OK), 0);
    const std::vector<refhost::MessageBoxCall>& boxes = host().Ui().MessageBoxes();
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0].owner, reinterpret_cast<HWND>(0x2000));
    EXPECT_EQ(boxes[0].text, "Lengthen?");
    EXPECT_EQ(boxes[0].caption, "Note Ends");
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_YESNO));
    EXPECT_EQ(boxes[1].caption, "");
    EXPECT_EQ(boxes[2].text, "");
}

// FailBeeps(1) makes the first beep fail with 0; every beep is recorded, failed or not.
TEST_F(HostUiTest, BeepsAreRecordedAndCanFail) {
    host().Ui().FailBeeps(1);
    EXPECT_EQ(MessageBeep(MB_ICONEXCLAMATION), 0);
    EXPECT_EQ(MessageBeep(0xFFFFFFFF), 1);
    EXPECT_EQ(host().Ui().Beeps(), (std::vector<UINT>{MB_ICONEXCLAMATION, 0xFFFFFFFF}));
}

// GetDlgItem gives the same handle for the same dialog and id, and null for a null dialog;
// ShowWindow on null answers 0 but is still recorded.
TEST_F(HostUiTest, DialogItemsAreDistinctAndShowCallsRecorded) {
    HWND dialog = reinterpret_cast<HWND>(0x3000);
    HWND first = GetDlgItem(dialog, 1);
    HWND second = GetDlgItem(dialog, 2);
    EXPECT_NE(first, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(GetDlgItem(dialog, 1), first);
    EXPECT_EQ(GetDlgItem(nullptr, 1), nullptr);
    EXPECT_EQ(ShowWindow(first, SW_HIDE), 1);
    EXPECT_EQ(ShowWindow(nullptr, SW_SHOWNORMAL), 0);
    EXPECT_EQ(host().Ui().Shows(),
              (std::vector<std::pair<HWND, int>>{{first, SW_HIDE}, {nullptr, SW_SHOWNORMAL}}));
}

// Reset empties the queued answers, the active window and the beep record, so the next box gets
// the default IDOK rather than the queued IDCANCEL.
TEST_F(HostUiTest, ResetClearsTheRecordsAndTheScript) {
    host().Ui().QueueMessageBoxAnswer(IDCANCEL);
    host().Ui().SetActiveWindow(reinterpret_cast<HWND>(0x2000));
    MessageBeep(0);
    host().Reset();
    EXPECT_TRUE(host().Ui().Beeps().empty());
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(MessageBoxA(nullptr, "t", "c", MB_OKCANCEL), IDOK);
}

}  // namespace
