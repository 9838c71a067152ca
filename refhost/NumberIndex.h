// Where each entry number of a document lives: number -> the key of its cell. The host hands
// out numbers upward from 1, so they are kept in an array indexed by number; a number far
// above every other (a record loaded with a number of its own) goes to a map instead, so that
// one large number does not cost an array of its size. Owned by the document, copied with it.
// Host thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace refhost {

class NumberIndex {
public:
    // The cell key of `number`, or null when it has none.
    const uint64_t* Find(uint32_t number) const {
        if (number < dense_.size()) return dense_[number] == kNone ? nullptr : &dense_[number];
        if (sparse_.empty()) return nullptr;
        auto it = sparse_.find(number);
        return it == sparse_.end() ? nullptr : &it->second;
    }
    void Set(uint32_t number, uint64_t key);
    void Erase(uint32_t number);
    // Makes room for numbers up to `highest` in the array, when that is not far beyond the
    // numbers it holds already.
    void Reserve(uint32_t highest);

private:
    // Marks a number without a cell in the array: no cell key has every bit set (keys hold
    // three 16-bit fields).
    static constexpr uint64_t kNone = ~uint64_t{0};
    // Whether the array may grow to hold `number`: by at most twice its size, plus a margin
    // for a document's first numbers.
    bool Near(uint32_t number) const { return number < 2 * dense_.size() + 4096; }
    void Grow(uint32_t number);

    std::vector<uint64_t> dense_;                    // index number; kNone: no cell
    std::unordered_map<uint32_t, uint64_t> sparse_;  // numbers beyond the array
};

}  // namespace refhost
