/*
 * Holds the state behind the global operator new replacements. ShouldFail decides for each
 * allocation whether it counts and whether it is the armed one. The throwing forms throw on that
 * answer and the nothrow forms return null; otherwise they take the block from malloc. Every
 * delete form releases with free, matching Allocate.
 */
#include "tools/validate/AllocationFaults.h"

#include <dlfcn.h>

#include <cstdlib>
#include <new>

namespace allocfaults {

namespace {

bool gCounting = false;
long gFailAt = 0;
long gCounted = 0;
bool gFailed = false;
const void* gObjectBase = nullptr;  // null: every caller counts
bool gInside = false;               // dladdr must not count itself

const void* ObjectBase(const void* address) {
    Dl_info info;
    // dladdr gives the base address of the loaded object that holds address; equal bases mean the
    // same object.
    if (address == nullptr || dladdr(address, &info) == 0) return nullptr;
    return info.dli_fbase;
}

// Whether this allocation, called from `caller`, is to fail.
bool ShouldFail(const void* caller) {
    if (!gCounting || gInside) return false;
    // gInside keeps any allocation made while dladdr runs from counting or failing.
    gInside = true;
    const bool counts = gObjectBase == nullptr || ObjectBase(caller) == gObjectBase;
    gInside = false;
    if (!counts) return false;
    ++gCounted;
    // With gFailAt 0 the allocations are counted without failing. Arm(3) fails only the third
    // counted allocation; later ones succeed while the count goes on.
    if (gFailAt != 0 && gCounted == gFailAt) {
        gFailed = true;
        return true;
    }
    return false;
}

void* Allocate(std::size_t size) noexcept {
    // A zero-size request still gets a block, since malloc(0) may answer null, which the throwing
    // forms would take as a failed allocation.
    return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

void CountCallersIn(const void* address) {
    gObjectBase = address == nullptr ? nullptr : ObjectBase(address);
}

void Arm(long nth) {
    gCounted = 0;
    gFailed = false;
    // A negative nth counts without failing, like 0.
    gFailAt = nth < 0 ? 0 : nth;
    gCounting = true;
}

void Disarm() {
    gCounting = false;
    gFailAt = 0;
}

long Counted() {
    return gCounted;
}

bool Failed() {
    return gFailed;
}

}  // namespace allocfaults

// The replacements. noinline keeps __builtin_return_address(0) the allocating code's address.
__attribute__((noinline)) void* operator new(std::size_t size) {
    if (allocfaults::ShouldFail(__builtin_return_address(0))) throw std::bad_alloc();
    void* block = allocfaults::Allocate(size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}
__attribute__((noinline)) void* operator new[](std::size_t size) {
    if (allocfaults::ShouldFail(__builtin_return_address(0))) throw std::bad_alloc();
    void* block = allocfaults::Allocate(size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}
__attribute__((noinline)) void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (allocfaults::ShouldFail(__builtin_return_address(0))) return nullptr;
    return allocfaults::Allocate(size);
}
__attribute__((noinline)) void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    if (allocfaults::ShouldFail(__builtin_return_address(0))) return nullptr;
    return allocfaults::Allocate(size);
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
