// Edit blocks through the reference host: the work runs inside one host edit that is committed
// as one undo step or rolled back, a refused edit runs nothing and leaves the module's edit
// depth as it was, and a null handler opens nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/text/FCString.h"
#include "framework/ui/FCUndoBlock.h"
#include "hostapi/FXWrappers.h"
#include "refhost/ReferenceHost.h"
#include "tests/support/CellBuilder.h"
#include "tests/support/HostFixture.h"

namespace {

using testsupport::BuildCell;
using testsupport::RenderCell;

class WorkHandler : public __FCUndoBlockHandler {
public:
    explicit WorkHandler(std::function<bool()> work) : _work(std::move(work)) {}
    bool ExecuteBlock() override {
        ++calls;
        depthDuringWork = refhost::Host().EditDepth();
        return _work();
    }
    int calls = 0;
    int depthDuringWork = -1;

private:
    std::function<bool()> _work;
};

class FCUndoBlockTest : public testsupport::HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        FinaleEditDepth = 0;
        MakeScore(2, 2);
        BuildCell(doc(), 1, 1, 0, "N0:384 R384:3712");
    }
    void TearDown() override {
        EXPECT_EQ(FinaleEditDepth, 0) << "the module's edit depth";
        EXPECT_EQ(host().EditDepth(), 0) << "edits left open in the host";
        FinaleEditDepth = 0;
        HostFixture::TearDown();
    }
    bool Change() { return BuildCell(doc(), 1, 1, 0, "N0:512 R512:3584"); }
};

TEST_F(FCUndoBlockTest, WorkThatAnswersTrueIsCommittedAsOneUndoStep) {
    const refhost::Document before = doc();
    WorkHandler work([&] { return Change(); });
    FCString text("Align Note Ends");
    FCUndoBlock block;
    EXPECT_TRUE(block.Execute(&work, &text));
    EXPECT_EQ(work.calls, 1);
    EXPECT_EQ(work.depthDuringWork, 1);
    EXPECT_EQ(host().EditsEnded(), 1);
    EXPECT_EQ(host().UndoTexts(), std::vector<std::string>{"Align Note Ends"});
    EXPECT_EQ(RenderCell(doc(), 1, 1, 0), "N0:512 R512:3584");
    ASSERT_TRUE(host().Undo());
    EXPECT_EQ(doc().DescribeDifference(before), "");
}

TEST_F(FCUndoBlockTest, WorkThatAnswersFalseIsRolledBack) {
    const refhost::Document before = doc();
    WorkHandler work([&] {
        Change();
        return false;
    });
    FCUndoBlock block;
    EXPECT_FALSE(block.Execute(&work, nullptr));
    EXPECT_EQ(work.calls, 1);
    EXPECT_EQ(host().EditsCancelled(), 1);
    EXPECT_EQ(host().EditTexts(), std::vector<std::string>{"Plug-in Edit"});
    EXPECT_EQ(doc().DescribeDifference(before), "");
    EXPECT_EQ(host().UndoCount(), 0);
}

TEST_F(FCUndoBlockTest, ARefusedEditRunsNothingAndLeavesTheEditDepthAsItWas) {
    WorkHandler work([&] { return Change(); });
    FCUndoBlock block;
    host().Refuse("FX_StartFinaleEdit");
    EXPECT_FALSE(block.Execute(&work, nullptr));
    EXPECT_EQ(work.calls, 0);
    EXPECT_EQ(FinaleEditDepth, 0);
    EXPECT_EQ(RenderCell(doc(), 1, 1, 0), "N0:384 R384:3712");

    // Inside an edit the caller opened, the refusal must not leave a count that would let the
    // caller's later cancel close its own edit twice or an end close nothing.
    host().Refuse("FX_StartFinaleEdit", false);
    ASSERT_NE(FX_StartFinaleEdit("Outer", kHostVersionWord), 0);
    host().Refuse("FX_StartFinaleEdit");
    EXPECT_FALSE(block.Execute(&work, nullptr));
    EXPECT_EQ(FinaleEditDepth, 1);
    FX_EndFinaleEdit(kHostVersionWord);
    EXPECT_EQ(host().EditsEnded(), 1);
    const long ends = host().CallCount("FX_EndFinaleEdit");
    FX_CancelFinaleEdit(kHostVersionWord);
    EXPECT_EQ(host().CallCount("FX_CancelFinaleEdit"), 0) << "no edit left to cancel";
    EXPECT_EQ(host().CallCount("FX_EndFinaleEdit"), ends);
}

TEST_F(FCUndoBlockTest, ANullHandlerOpensNoEdit) {
    FCUndoBlock block;
    FCString text("Nothing");
    EXPECT_FALSE(block.Execute(nullptr, &text));
    EXPECT_EQ(host().CallCount("FX_StartFinaleEdit"), 0);
    EXPECT_TRUE(host().EditTexts().empty());
}

}  // namespace
