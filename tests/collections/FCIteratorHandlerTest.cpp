// The default answers of the iterator handler and its save-after-iterate flag.
#include <gtest/gtest.h>

#include "framework/collections/FCIteratorHandler.h"
#include "framework/collections/__FCIteratorBase.h"

namespace {

// With a plain handler, a walk visits every element, a search finds nothing, and a sort sees every
// pair as equal. Both pre-process calls answer true, and user data starts null.
TEST(FCIteratorHandlerTest, DefaultsVisitEverythingMatchNothingAndCompareEqual) {
    FCIteratorHandler handler;
    __FCBase a;
    __FCBase b;
    EXPECT_STREQ("FCIteratorHandler", handler.ClassName());
    EXPECT_TRUE(handler.IsIdentical(nullptr));
    EXPECT_TRUE(handler.Iterate(&a));
    EXPECT_TRUE(handler.IterateIndex(&a, 3));
    EXPECT_FALSE(handler.Match(&a));
    EXPECT_EQ(0, handler.Compare(&a, &b));
    EXPECT_TRUE(handler.PreProcess());
    EXPECT_TRUE(handler.PreProcessIfExist());
    handler.PostProcess();
    handler.PostProcessIfExist();
    EXPECT_EQ(nullptr, handler.GetUserData());
}

TEST(FCIteratorHandlerTest, SaveAfterIterateStartsClearAndKeepsWhatIsSet) {
    FCIteratorHandler handler;
    // The flag starts false and afterwards reports whatever value was set last.
    EXPECT_FALSE(handler.GetSaveAfterIterate());
    handler.SetSaveAfterIterate(true);
    EXPECT_TRUE(handler.GetSaveAfterIterate());
    handler.SetSaveAfterIterate(false);
    EXPECT_FALSE(handler.GetSaveAfterIterate());
}

// Walkable defines only ForEach and FindFirst, so ClassName falls through to the iterator base's
// own answer.
class Walkable : public __FCIteratorBase {
public:
    int ForEach(FCIteratorHandler*) override { return 0; }
    __FCBase* FindFirst(FCIteratorHandler*) override { return nullptr; }
};

TEST(FCIteratorHandlerTest, IteratorBaseNamesItsClassUnlessOverridden) {
    Walkable walkable;
    EXPECT_STREQ("__FCIteratorBase", walkable.ClassName());
}

}  // namespace
