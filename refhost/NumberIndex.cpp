/*
 * Maps each number to its key, keeping numbers within reach of the array in it and putting the
 * rest in the map. Growing the array pulls map entries that now fit into it, so a number is never
 * in both.
 */
#include "refhost/NumberIndex.h"

namespace refhost {

void NumberIndex::Set(uint32_t number, uint64_t key) {
    if (number >= dense_.size()) {
        if (!Near(number)) {
            sparse_[number] = key;
            return;
        }
        Grow(number);
    }
    dense_[number] = key;
}

void NumberIndex::Erase(uint32_t number) {
    if (number < dense_.size()) {
        // A number inside the array is marked kNone, not removed, so the array never shrinks.
        dense_[number] = kNone;
    } else if (!sparse_.empty()) {
        sparse_.erase(number);
    }
}

void NumberIndex::Reserve(uint32_t highest) {
    if (highest >= dense_.size() && Near(highest)) Grow(highest);
}

void NumberIndex::Grow(uint32_t number) {
    // Doubling keeps appends cheap; numbers the map held below the new end move into the array.
    size_t size = dense_.size() * 2;
    if (size <= number) size = size_t{number} + 1;
    dense_.resize(size, kNone);
    for (auto it = sparse_.begin(); it != sparse_.end();) {
        if (it->first < dense_.size()) {
            dense_[it->first] = it->second;
            it = sparse_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace refhost
