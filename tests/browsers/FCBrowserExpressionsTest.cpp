// The expression browser: which expressions of which cells reach the handler (attached to the
// cell's staff, position inside the region), in what order, and what the walk counts.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "framework/browsers/FCBrowserExpressions.h"
#include "framework/collections/FCIteratorHandler.h"
#include "framework/regions/FCMusicRegion.h"
#include "framework/score/FCExpression.h"
#include "tests/expressions/ExpressionTestSupport.h"
#include "tests/support/BrowserSupport.h"
#include "tests/support/HostFixture.h"

namespace {

using expressiontest::PutExpressions;
using expressiontest::PutStaffList;
using testsupport::Region;

// (measure, inci, definition number) of every expression handed to Iterate.
using Visit = std::tuple<int, int, int>;

// Turns each expression the browser hands over into (item number, inci, definition number); the
// VisitRecorder base holds the visits and stopAt.
class ExpressionRecorder : public testsupport::VisitRecorder<Visit> {
public:
    // The cast holds only because this browser hands FCExpression objects to the handler.
    Visit Record(__FCBase* object) override {
        auto* expression = static_cast<FCExpression*>(object);
        return Visit(expression->GetItemNo(), expression->GetItemInci(),
                     expression->GetTextExpressionID());
    }
};

class FCBrowserExpressionsTest : public testsupport::HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        // The whole-document walk below counts nine cells from this score.
        MakeScore(3, 3);
        // Staff 3 is a member of staff list 1, which the browser does not consult.
        PutStaffList(FCStaffListElement::TagOfMode(1), 1, {3});
        PutExpressions(1, {{11, 1, 0, 1, 0}, {12, 2, 0, 0, 1024}, {13, 1, 0, 0, 3000}});
        PutExpressions(2, {{21, 2, 0, 0, 512}});
        PutExpressions(3, {{31, 1, 0, 0, 0}, {32, 2, 0, 0, 2048}, {33, 1, 0, 0, 4000}});
    }
};

TEST_F(FCBrowserExpressionsTest, VisitsTheExpressionsOfEachCellInsideTheRegion) {
    struct Case {
        const char* name;
        EREGION selection;
        int stopAt;
        int count;
        std::vector<Visit> visits;
    };
    const Case cases[] = {
        {"whole document",
         Region(1, 1, 0, 3, 3, kRegionToMeasureEnd),
         0,
         9,
         {{1, 0, 11}, {1, 2, 13}, {1, 1, 12}, {2, 0, 21}, {3, 0, 31}, {3, 2, 33}, {3, 1, 32}}},
        {"positions bound the first and last measures",
         Region(1, 1, 1024, 2, 3, 2048),
         0,
         6,
         {{1, 2, 13}, {1, 1, 12}, {2, 0, 21}, {3, 0, 31}, {3, 1, 32}}},
        {"staff list members are not visited",
         Region(3, 1, 0, 3, 3, kRegionToMeasureEnd),
         0,
         3,
         {}},
        {"stopped at the second expression of a cell",
         Region(1, 1, 0, 3, 3, kRegionToMeasureEnd),
         2,
         0,
         {{1, 0, 11}, {1, 2, 13}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FCMusicRegion region(&c.selection);
        FCBrowserExpressions browser;
        ExpressionRecorder handler;
        handler.stopAt = c.stopAt;
        // The count is the number of cells walked to their end. It is 9 for the whole document, 6
        // for two slots by three measures, 3 for the single slot, and 0 when the handler stops
        // inside the first cell.
        EXPECT_EQ(c.count, browser.ForEachInRegion(&handler, &region));
        EXPECT_EQ(c.visits, handler.visits);
        // Every frame loaded for a cell is freed by the end of each walk, whether stopped or not.
        EXPECT_EQ(0, host().FramesOutstanding());
    }
}

TEST_F(FCBrowserExpressionsTest, FindsNothingAndAnswersTheBaseName) {
    FCBrowserExpressions browser;
    // The browser answers its base's name and finds nothing; FindFirst returns null without
    // calling the handler.
    EXPECT_STREQ("__FCBrowserBase", browser.ClassName());
    ExpressionRecorder handler;
    EXPECT_EQ(nullptr, browser.FindFirst(&handler));
    EXPECT_TRUE(handler.visits.empty());
}

}  // namespace
