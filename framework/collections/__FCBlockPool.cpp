#include "framework/collections/__FCBlockPool.h"

namespace {

// One pool per block size in use: entry objects, note objects, small element arrays.
constexpr int kMaxPools = 8;
void (*gReleases[kMaxPools])() noexcept = {};
int gPoolCount = 0;

}  // namespace

bool __FCRegisterBlockPool(void (*release)() noexcept) noexcept {
    if (gPoolCount == kMaxPools) return false;
    gReleases[gPoolCount++] = release;
    return true;
}

void ReleaseKeptBlocks() noexcept {
    for (int i = 0; i < gPoolCount; ++i) gReleases[i]();
}
