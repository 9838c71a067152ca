// The free lists behind entry and note objects: blocks are reused, bounded, and all given
// back by ReleaseKeptBlocks, which the module calls before an entry point returns.
#include <gtest/gtest.h>

#include "framework/collections/__FCBlockPool.h"

namespace {

using Pool = __FCBlockPool<52>;  // a size no framework class uses

TEST(FCBlockPoolTest, GivenBlocksAreReusedAndReleasedToTheHeap) {
    void* first = Pool::Take();
    void* second = Pool::Take();
    Pool::Give(first);
    Pool::Give(second);
    Pool::Give(nullptr);
#ifdef FX_BLOCK_POOL_OFF
    EXPECT_EQ(Pool::Kept(), 0);
    ReleaseKeptBlocks();
#else
    EXPECT_EQ(Pool::Kept(), 2);
    void* reused = Pool::Take();
    EXPECT_EQ(reused, second) << "the last block given is the first taken";
    EXPECT_EQ(Pool::Kept(), 1);
    Pool::Give(reused);

    ReleaseKeptBlocks();
    EXPECT_EQ(Pool::Kept(), 0);
#endif
}

}  // namespace
