// The MIDI expression browser: which records of which cells reach the handler, with what
// position bounds, in what order, and what the walk counts.
#include <gtest/gtest.h>

#include <cstring>
#include <tuple>
#include <vector>

#include "framework/browsers/FCBrowserMidiExpressions.h"
#include "framework/collections/FCIteratorHandler.h"
#include "framework/regions/FCCell.h"
#include "framework/regions/FCMusicRegion.h"
#include "framework/score/FCMidiExpression.h"
#include "refhost/RecordStore.h"
#include "tests/support/BrowserSupport.h"
#include "tests/support/HostFixture.h"

namespace {

using testsupport::Region;

// (staff, measure, inci, position) of every MIDI expression handed to Iterate.
using Visit = std::tuple<int, int, int, int32_t>;

// Keeps the handed objects too, to show whether the browser reuses one working object.
class MidiRecorder : public testsupport::VisitRecorder<Visit> {
public:
    // Reads staff, measure and inci from the record address the expression was loaded from, and
    // the position from the record itself.
    Visit Record(__FCBase* object) override {
        auto* expression = static_cast<FCMidiExpression*>(object);
        const EnigmaAddress& address = expression->GetRecordAddress();
        // Each handed pointer is kept so the tests can tell whether the same object is handed over
        // for different records.
        objects.push_back(object);
        return Visit(address.word1, address.word2, address.inci, expression->GetMeasurePos());
    }
    std::vector<__FCBase*> objects;
};

class FCBrowserMidiExpressionsTest : public testsupport::HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        // The whole region below counts six cells from this score.
        MakeScore(2, 3);
    }
    // Stores MIDI expressions of a cell at these positions, incis 0, 1, ...
    void PutMidi(int staff, int measure, const std::vector<int32_t>& positions) {
        // Incis start at 0 on every call, so each call fills one cell.
        uint16_t inci = 0;
        for (int32_t position : positions) {
            refhost::RecordKey key;
            key.word1 = static_cast<uint16_t>(staff);
            key.word2 = static_cast<uint16_t>(measure);
            key.inci = inci++;
            std::vector<uint8_t> bytes(FCMidiExpression::kRecordSize, 0);
            // The position fills the first four bytes, in the machine's own byte order.
            std::memcpy(bytes.data(), &position, sizeof position);
            // A nonzero byte 9, so the clone's 10-byte comparison covers a byte not left at zero.
            bytes[9] = 0x5A;
            refhost::RecordStore::Current().Put(FCMidiExpression::kTag, key, bytes);
        }
    }
};

TEST_F(FCBrowserMidiExpressionsTest, ClassAndRecordProtocol) {
    FCBrowserMidiExpressions browser;
    EXPECT_STREQ("__FCBrowserBase", browser.ClassName());
    MidiRecorder handler;
    PutMidi(1, 1, {0});
    // FindFirst returns null without calling the handler, even though a record exists.
    EXPECT_EQ(nullptr, browser.FindFirst(&handler));
    EXPECT_TRUE(handler.visits.empty());

    FCCell cell(1, 1);
    FCMidiExpression expression(&cell);
    EXPECT_STREQ("FCMidiExpression", expression.ClassName());
    EXPECT_EQ(0, expression.GetMeasurePos()) << "no record loaded";
    // LoadFirst loads inci 0 of the cell the expression was made for.
    ASSERT_TRUE(expression.LoadFirst());
    EXPECT_EQ(10, expression.GetDataSize());
    // CreateClone returns a raw pointer the caller must delete; the clone has its own 10-byte
    // buffer holding the same bytes.
    __FCBaseData* clone = expression.CreateClone();
    ASSERT_NE(nullptr, clone);
    EXPECT_STREQ("FCMidiExpression", clone->ClassName());
    EXPECT_EQ(10, clone->GetDataSize());
    EXPECT_NE(expression.GetDataPointer(), clone->GetDataPointer());
    EXPECT_EQ(0, std::memcmp(expression.GetDataPointer(), clone->GetDataPointer(), 10));
    delete clone;
}

TEST_F(FCBrowserMidiExpressionsTest, VisitsTheRecordsInsideTheRegionCellByCell) {
    PutMidi(1, 1, {0, 1024, 3072});
    PutMidi(2, 1, {512});
    PutMidi(1, 2, {0, 4000});
    PutMidi(2, 3, {100, 3000});
    struct Case {
        const char* name;
        EREGION selection;
        int stopAt;
        int count;
        std::vector<Visit> visits;
    };
    // Visits go measure by measure and, within a measure, staff by staff. In the bounded case,
    // measure 1 keeps positions from 1024 on (so 3072 too), measure 2 is not bounded (4000 stays),
    // and measure 3 keeps positions up to 100 inclusive, dropping 3000.
    const Case cases[] = {
        {"whole region",
         Region(1, 1, 0, 2, 3, kRegionToMeasureEnd),
         0,
         6,
         {{1, 1, 0, 0},
          {1, 1, 1, 1024},
          {1, 1, 2, 3072},
          {2, 1, 0, 512},
          {1, 2, 0, 0},
          {1, 2, 1, 4000},
          {2, 3, 0, 100},
          {2, 3, 1, 3000}}},
        {"positions bound the first and last measures (inclusive)",
         Region(1, 1, 1024, 2, 3, 100),
         0,
         6,
         {{1, 1, 1, 1024}, {1, 1, 2, 3072}, {1, 2, 0, 0}, {1, 2, 1, 4000}, {2, 3, 0, 100}}},
        {"one staff", Region(2, 1, 0, 2, 2, kRegionToMeasureEnd), 0, 2, {{2, 1, 0, 512}}},
        {"stopped at the second record of the first cell",
         Region(1, 1, 0, 2, 3, kRegionToMeasureEnd),
         2,
         0,
         {{1, 1, 0, 0}, {1, 1, 1, 1024}}},
        {"stopped in the third cell",
         Region(1, 1, 0, 2, 3, kRegionToMeasureEnd),
         5,
         2,
         {{1, 1, 0, 0}, {1, 1, 1, 1024}, {1, 1, 2, 3072}, {2, 1, 0, 512}, {1, 2, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FCMusicRegion region(&c.selection);
        FCBrowserMidiExpressions browser;
        MidiRecorder handler;
        handler.stopAt = c.stopAt;
        // The count is the cells walked to their end: stopping in the first cell gives 0, and
        // stopping at the fifth record, in the third cell, gives 2.
        EXPECT_EQ(c.count, browser.ForEachInRegion(&handler, &region));
        EXPECT_EQ(c.visits, handler.visits);
        EXPECT_EQ(0, host().FramesOutstanding());
    }
}

TEST_F(FCBrowserMidiExpressionsTest, HandsOneObjectReloadedForEveryRecordOfACell) {
    PutMidi(1, 2, {0, 10, 20});
    MidiRecorder handler;
    FCBrowserMidiExpressions browser;
    // ForEach walks every cell of the score, six of them, though only one holds records.
    EXPECT_EQ(6, browser.ForEach(&handler));
    ASSERT_EQ(3u, handler.objects.size());
    // The first and third records reach the handler as one object, reloaded for each record rather
    // than made anew.
    EXPECT_EQ(handler.objects[0], handler.objects[2]);
}

TEST_F(FCBrowserMidiExpressionsTest, ARefusedLoadCountsTheCellAsEmpty) {
    PutMidi(1, 1, {0});
    // The next load fails, so the only cell's record is never read; the cell still counts as
    // walked.
    refhost::RecordStore::Current().Faults().failLoad = 1;
    const EREGION selection = Region(1, 1, 0, 1, 1, kRegionToMeasureEnd);
    FCMusicRegion region(&selection);
    FCBrowserMidiExpressions browser;
    MidiRecorder handler;
    EXPECT_EQ(1, browser.ForEachInRegion(&handler, &region));
    EXPECT_TRUE(handler.visits.empty());
}

}  // namespace
