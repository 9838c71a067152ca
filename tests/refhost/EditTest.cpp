// The reference host's edits (start, end, cancel) and the user-interface services it records:
// alerts, fonts, window information, redraws, scrolls and menu items.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "refhost/ReferenceHost.h"
#include "tests/refhost/HostCall.h"
#include "tests/support/CellBuilder.h"
#include "tests/support/HostFixture.h"

namespace {

using refhosttest::FreeFrame;
using refhosttest::HostCall;
using refhosttest::InsertEntries;
using refhosttest::LoadFrame;
using refhosttest::Low16;
using refhosttest::SaveFrame;
using testsupport::BuildCell;
using testsupport::RenderCell;

class EditTest : public testsupport::HostFixture {
protected:
    // Every test starts with cell 1/1/0 holding a 384-long note and a 3712-long rest. Start
    // answers nonzero on success, and End answers only the low 16 bits of the host's result.
    void SetUp() override {
        HostFixture::SetUp();
        MakeScore(2, 2);
        BuildCell(doc(), 1, 1, 0, "N0:384 R384:3712");
    }
    uint32_t Start(const char* text) {
        return HostCall("FX_StartFinaleEdit", text, kHostVersionWord);
    }
    int32_t End() { return Low16(HostCall("FX_EndFinaleEdit", kHostVersionWord)); }
    void Cancel() { HostCall("FX_CancelFinaleEdit", kHostVersionWord); }
};

TEST_F(EditTest, CancelRestoresWhatTheEditChanged) {
    ASSERT_NE(Start("Note Ends"), 0u);
    EXTGF2005a* frame = LoadFrame(1, 1, 0);
    // The note is lengthened to 512 and the rest moved to 512. The rest keeps its 3712 duration,
    // as the render below shows.
    frame->entries[0].duration = 512;
    frame->entries[1].measurePos = 512;
    ASSERT_NE(SaveFrame(frame), 0);
    FreeFrame(frame);
    // Changes made straight to the document during the edit must be undone by Cancel as well as
    // the frame save.
    doc().SetMeasureCount(1);
    doc().AddStaff(5);
    EXPECT_EQ(RenderCell(doc(), 1, 1, 0), "N0:512 R512:3712");

    // Cancel must bring back the cell, the measure count of 2 and the missing staff 5, and must
    // close the edit.
    Cancel();
    EXPECT_EQ(RenderCell(doc(), 1, 1, 0), "N0:384 R384:3712");
    EXPECT_EQ(doc().MeasureCount(), 2);
    EXPECT_FALSE(doc().HasStaff(5));
    EXPECT_EQ(host().EditDepth(), 0);
    EXPECT_EQ(host().EditsCancelled(), 1);
    EXPECT_EQ(host().EditTexts(), std::vector<std::string>{"Note Ends"});
}

TEST_F(EditTest, EndKeepsTheChangesAndOnlyClosesAnOpenEdit) {
    // With no edit open, End answers 0 and counts nothing as ended.
    EXPECT_EQ(End(), 0) << "no edit is open";
    // A null edit text is recorded as an empty string.
    ASSERT_NE(Start(nullptr), 0u);
    BuildCell(doc(), 2, 2, 0, "R0:4096");
    EXPECT_EQ(End(), 1);
    // Nothing is open after End, so this Cancel must not roll back the rest built inside the ended
    // edit.
    Cancel();  // nothing open: nothing restored
    EXPECT_EQ(RenderCell(doc(), 2, 2, 0), "R0:4096");
    EXPECT_EQ(host().EditsEnded(), 1);
    EXPECT_EQ(host().EditsCancelled(), 0);
    EXPECT_EQ(host().EditTexts(), std::vector<std::string>{""});
}

TEST_F(EditTest, NestedEditsCancelToTheirOwnStart) {
    ASSERT_NE(Start("outer"), 0u);
    BuildCell(doc(), 1, 2, 0, "N0:4096");
    ASSERT_NE(Start("inner"), 0u);
    BuildCell(doc(), 1, 2, 0, "R0:4096");
    EXPECT_EQ(host().EditDepth(), 2);
    // The inner Cancel goes back only to where the inner edit started (the note). The outer one
    // then empties the cell.
    Cancel();
    EXPECT_EQ(RenderCell(doc(), 1, 2, 0), "N0:4096");
    Cancel();
    EXPECT_EQ(RenderCell(doc(), 1, 2, 0), "");
}

TEST_F(EditTest, NumbersHandedOutDuringACancelledEditAreNotHandedOutAgain) {
    ASSERT_NE(Start("insert"), 0u);
    EXTGF2005a* frame = LoadFrame(1, 1, 0);
    // InsertEntries inserts one record at index 2 and answers 1. The host gives it an entry number
    // while the edit is open.
    ASSERT_EQ(InsertEntries(frame, 2, 1), 1);
    uint32_t during = frame->entries[2].entryNumber;
    // Cancel rolls back the document but not the number counter, so the number taken during the
    // edit is never reused.
    Cancel();
    EXPECT_GT(doc().NewEntryNumber(), during);
    FreeFrame(frame);
}

TEST_F(EditTest, CancelRestoresTheDocumentWhereTheEditStarted) {
    refhost::Document& first = doc();
    ASSERT_NE(Start("first"), 0u);
    refhost::Document& second = host().OpenDocument();
    second.AddStaves(1);
    second.SetMeasureCount(1);
    // The current document changes in the middle of the edit. Cancel must still restore the first
    // document, where the edit began, and leave the second one alone.
    ASSERT_TRUE(host().SetCurrentDocument(2));
    BuildCell(first, 1, 2, 1, "N0:1024");
    Cancel();
    EXPECT_EQ(RenderCell(first, 1, 2, 1), "");
    EXPECT_EQ(second.MeasureCount(), 1);
}

TEST_F(EditTest, AlertsAreRecorded) {
    EXPECT_EQ(Low16(HostCall("FX_AlertMessage", 0, 0, 0, "Warning to plug-in developer",
                             kHostVersionWord)),
              1);
    // A null message is recorded as an empty string, and the log keeps the order of the calls.
    HostCall("FX_AlertMessage", 0, 0, 0, nullptr, kHostVersionWord);
    EXPECT_EQ(host().Alerts(), (std::vector<std::string>{"Warning to plug-in developer", ""}));
}

TEST_F(EditTest, FontsConvertBetweenNamesAndNumbers) {
    char name[256];
    EXPECT_EQ(Low16(HostCall("FX_FontNumToName", 1, name, kHostVersionWord)), 1);
    EXPECT_STREQ(name, "Times New Roman");
    // Font 77 is not in the table, so the lookup answers 0 and reports no name.
    EXPECT_EQ(Low16(HostCall("FX_FontNumToName", 77, name, kHostVersionWord)), 0);
    EXPECT_EQ(Low16(HostCall("FX_FontNameToNum", "Maestro", kHostVersionWord)), 0);
    EXPECT_EQ(Low16(HostCall("FX_FontNameToNum", "Arial", kHostVersionWord)), 2);
    // A name not yet in the table is appended and gets a number above 4. Asking again returns that
    // same number, and the number converts back to the name.
    int added = Low16(HostCall("FX_FontNameToNum", "Petrucci", kHostVersionWord));
    EXPECT_GT(added, 4) << "a new name joins the table";
    EXPECT_EQ(Low16(HostCall("FX_FontNameToNum", "Petrucci", kHostVersionWord)), added);
    EXPECT_EQ(Low16(HostCall("FX_FontNumToName", added, name, kHostVersionWord)), 1);
    EXPECT_STREQ(name, "Petrucci");
    // An empty name answers 0.
    EXPECT_EQ(Low16(HostCall("FX_FontNameToNum", "", kHostVersionWord)), 0);
    std::string longName(400, 'x');
    int longNumber = Low16(HostCall("FX_FontNameToNum", longName.c_str(), kHostVersionWord));
    // The buffer is filled with 0x7F first, so a name written without its terminator would show up
    // as a longer string. The 400-character name must come back cut to 255 characters plus the
    // terminator.
    std::memset(name, 0x7F, sizeof name);
    ASSERT_EQ(Low16(HostCall("FX_FontNumToName", longNumber, name, kHostVersionWord)), 1);
    EXPECT_EQ(std::strlen(name), 255u) << "names fit the 256-byte arrays";
}

TEST_F(EditTest, WindowInformationFillsTheFieldsTheModuleReads) {
    uint8_t record[300];
    std::memset(record, 0, sizeof record);
    host().Window().pageView = true;
    host().Window().zoom = 150;
    host().Window().page = 3;
    ASSERT_EQ(Low16(HostCall("FX_GetCurrentWindowInfo", record, kHostVersionWord)), 1);
    uint32_t handle;
    int16_t pageView, zoom, page;
    // The fields are read at fixed offsets: handle at 260, page view at 268, zoom at 270 and page
    // at 272. memcpy is used so that no aligned access is needed.
    std::memcpy(&handle, record + 260, 4);
    std::memcpy(&pageView, record + 268, 2);
    std::memcpy(&zoom, record + 270, 2);
    std::memcpy(&page, record + 272, 2);
    EXPECT_EQ(handle, host().Window().handle);
    EXPECT_EQ(pageView, 1);
    EXPECT_EQ(zoom, 150);
    EXPECT_EQ(page, 3);
    // Byte 274 follows the last field and must stay at the zero the record was cleared to.
    EXPECT_EQ(record[274], 0) << "nothing past the record's fields";
    // When no window is available, the call answers 0.
    host().Window().available = false;
    EXPECT_EQ(Low16(HostCall("FX_GetCurrentWindowInfo", record, kHostVersionWord)), 0);
}

TEST_F(EditTest, RedrawsScrollsAndMenuItemsAreRecorded) {
    EREGION whole = doc().WholeDocument();
    EXPECT_EQ(HostCall("FX_RedrawMusic", &whole, kHostVersionWord), 1u);
    EXPECT_EQ(HostCall("FX_ScrollTo", 12, 3, kHostVersionWord), 1u);
    EXPECT_EQ(Low16(HostCall("FX_ExecuteMenuItem", 12106, kHostVersionWord)), 1);
    ASSERT_EQ(host().Redraws().size(), 1u);
    // The redraw log keeps a byte-for-byte copy of the region that was passed in.
    EXPECT_EQ(std::memcmp(&host().Redraws()[0], &whole, sizeof whole), 0);
    EXPECT_EQ(host().Scrolls(), (std::vector<std::pair<int, int>>{{12, 3}}));
    EXPECT_EQ(host().MenuItems(), std::vector<int32_t>{12106});
}

}  // namespace
