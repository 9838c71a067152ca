// A vector that holds its first N elements in itself and moves to the heap only beyond them:
// an imported entry has one note and one element in all but chords, and a large score has
// hundreds of thousands of entries, each of which would otherwise allocate twice. The
// elements stay contiguous; the interface is the part of std::vector the tool uses.
#pragma once

#include <cstddef>
#include <vector>

namespace scorefile {

template <typename T, size_t N>
class InlineVector {
public:
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    T* data() { return size_ <= N ? inline_ : heap_.data(); }
    const T* data() const { return size_ <= N ? inline_ : heap_.data(); }
    T* begin() { return data(); }
    T* end() { return data() + size_; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size_; }

    T& operator[](size_t i) { return data()[i]; }
    const T& operator[](size_t i) const { return data()[i]; }
    T& front() { return data()[0]; }
    const T& front() const { return data()[0]; }
    T& back() { return data()[size_ - 1]; }
    const T& back() const { return data()[size_ - 1]; }

    void push_back(const T& value) {
        if (size_ < N) {
            inline_[size_++] = value;
            return;
        }
        if (size_ == N) heap_.assign(inline_, inline_ + N);  // the inline ones move out first
        heap_.push_back(value);
        ++size_;
    }

private:
    T inline_[N] = {};
    std::vector<T> heap_;  // all elements once there are more than N
    size_t size_ = 0;
};

}  // namespace scorefile
