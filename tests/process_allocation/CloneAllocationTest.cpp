// A process whose heap can be told to refuse the next array allocation that asks not to
// throw, the way the record classes allocate their heap blocks: a dynamic-size record whose
// clone cannot get a block keeps the record it held. (The global allocation functions are
// replaced for the whole program, so this runs in a process of its own.)
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "framework/core/__FCOther.h"

namespace {
bool refuseNextNothrowArray = false;

void* Take(std::size_t size) {
    void* block = std::malloc(size != 0 ? size : 1);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}
}  // namespace

// Every allocation form goes through malloc and free, so that any new pairs with any delete.
void* operator new(std::size_t size) {
    return Take(size);
}
void* operator new[](std::size_t size) {
    return Take(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size != 0 ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    if (refuseNextNothrowArray) {
        refuseNextNothrowArray = false;
        return nullptr;
    }
    return std::malloc(size != 0 ? size : 1);
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}

namespace {

// A dynamic-size record whose bytes a test sets directly (no host involved).
class Blob : public __FCNoInciOther {
public:
    explicit Blob(const std::vector<uint8_t>& bytes = {}) {
        if (bytes.empty()) return;
        void* block = _AllocateBlock(static_cast<int32_t>(bytes.size()));
        std::memcpy(block, bytes.data(), bytes.size());
        _SetData(block, static_cast<int32_t>(bytes.size()));
    }
    ~Blob() override { Deallocate(); }
    uint32_t Tag() override { return 0x54424C42; }
    bool IsDynamicSize() override { return true; }
    int DataSizeLoad() override { return 0; }
    void* Allocate() override { return nullptr; }
    void Deallocate() override { _ReleaseBlock(GetDataPointer()); }
    __FCBaseData* CreateObject() override { return new Blob(); }

    std::vector<uint8_t> Bytes() const {
        const uint8_t* data = static_cast<const uint8_t*>(GetDataPointer());
        return std::vector<uint8_t>(data, data + GetDataSize());
    }
};

TEST(CloneAllocationTest, CloneThatCannotGetABlockLeavesTheHeldRecordIntact) {
    Blob target({1, 2, 3});
    Blob source({9, 8});
    void* held = target.GetDataPointer();
    refuseNextNothrowArray = true;
    target.CloneMemoryFrom(&source);
    EXPECT_FALSE(refuseNextNothrowArray) << "the clone asked for a block";
    EXPECT_EQ(target.GetDataPointer(), held);
    EXPECT_EQ(target.Bytes(), (std::vector<uint8_t>{1, 2, 3}));

    // With memory to spare the same clone takes the source's bytes.
    target.CloneMemoryFrom(&source);
    EXPECT_EQ(target.Bytes(), (std::vector<uint8_t>{9, 8}));
    EXPECT_NE(target.GetDataPointer(), source.GetDataPointer());
}

TEST(CloneAllocationTest, CreateCloneWithoutMemoryGivesAnObjectWithoutARecord) {
    Blob source({5, 6, 7});
    refuseNextNothrowArray = true;
    __FCBaseData* clone = source.CreateClone();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetDataSize(), 0);
    EXPECT_EQ(clone->GetDataPointer(), nullptr);
    EXPECT_EQ(source.Bytes(), (std::vector<uint8_t>{5, 6, 7}));
    delete clone;
}

}  // namespace
