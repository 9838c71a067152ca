// A free list of equal-sized memory blocks for objects the framework makes and deletes by the
// thousand in one walk (entry objects, note objects, the first element arrays of small
// collections). A block given back is kept for the next request, up to a fixed number of
// blocks; the rest go back to the heap. Blocks hold no objects while on the list. Host thread
// only. Under the address sanitizer every block goes straight to and from the heap.
// ReleaseKeptBlocks gives every kept block of every pool back to the heap; the module calls it
// before an entry point returns, so that nothing it allocated outlives the host's call.
#pragma once

#include <cstddef>
#include <new>

#if defined(__SANITIZE_ADDRESS__) && !defined(FX_BLOCK_POOL_OFF)
#define FX_BLOCK_POOL_OFF 1
#endif

// Gives the blocks kept by every pool back to the heap. Host thread only.
void ReleaseKeptBlocks() noexcept;

// Pools put themselves on the list that ReleaseKeptBlocks walks, once, when they first take
// a block from the heap. Answers false when the list is full (the pool then keeps nothing).
bool __FCRegisterBlockPool(void (*release)() noexcept) noexcept;

template <std::size_t BlockSize>
class __FCBlockPool {
public:
    // A block of BlockSize bytes; like operator new, throws std::bad_alloc when the heap has none.
    static void* Take() {
#ifndef FX_BLOCK_POOL_OFF
        if (_free != nullptr) {
            Link* block = _free;
            _free = block->next;
            --_kept;
            return block;
        }
        _Register();
#endif
        return ::operator new(BlockSize);
    }

    // The same, but null when the heap has none.
    static void* TryTake() noexcept {
#ifndef FX_BLOCK_POOL_OFF
        if (_free != nullptr) {
            Link* block = _free;
            _free = block->next;
            --_kept;
            return block;
        }
        _Register();
#endif
        return ::operator new(BlockSize, std::nothrow);
    }

    // Takes back a block from Take (null is ignored).
    static void Give(void* block) noexcept {
        if (block == nullptr) return;
#ifndef FX_BLOCK_POOL_OFF
        // Every block given back came from Take, whose first trip to the heap registered
        // the pool (or found the list full): the fast path needs no check of its own.
        if (_registered > 0 && _kept < kMaxKept) {
            Link* link = static_cast<Link*>(block);
            link->next = _free;
            _free = link;
            ++_kept;
            return;
        }
#endif
        ::operator delete(block);
    }

    // Blocks kept for reuse now.
    static int Kept() noexcept {
        return _kept;
    }

    // Gives every kept block back to the heap.
    static void Release() noexcept {
        while (_free != nullptr) {
            Link* block = _free;
            _free = block->next;
            ::operator delete(block);
        }
        _kept = 0;
    }

private:
    // Puts the pool on the release list before its first block leaves the heap.
    static void _Register() noexcept {
        if (!_registered) _registered = __FCRegisterBlockPool(&Release) ? 1 : -1;
    }

    struct Link {
        Link* next;
    };
    static_assert(BlockSize >= sizeof(Link), "a block holds the list link while kept");

    // Enough for the entries and notes of a large cell, and small enough to matter little.
    static constexpr int kMaxKept = 1024;

    static inline Link* _free = nullptr;
    static inline int _kept = 0;
    static inline int _registered = 0;  // 0 not yet, 1 on the release list, -1 list was full
};
