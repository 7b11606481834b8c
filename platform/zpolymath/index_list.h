/*
 * Holds the numbers in an array inside the object until more than four are needed, then in one
 * heap block that the list owns. data() chooses between the two by whether the block exists, and
 * indexing and iterators go through it, so they work alike for both. Storage grows in reserve,
 * which resize, push_back and assign call before they write. Shrinking or clearing changes only
 * the size and keeps the block. Growth that allocates makes earlier pointers, references and
 * iterators invalid.
 */
#pragma once
// A face's corner (or edge, or map vertex) numbers: up to four kept in the face itself, so that a mesh of
// triangles and quads holds its faces as one flat array of records rather than a heap list per face.
// Used as the std::vector<int> it replaces: indexing, iterating, resizing, assigning and comparing.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <vector>

class MNIndexList {
public:
    using value_type = int;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = int&;
    using const_reference = const int&;
    using iterator = int*;
    using const_iterator = const int*;

    MNIndexList() noexcept = default;
    MNIndexList(std::initializer_list<int> values) { assign(values.begin(), values.end()); }
    MNIndexList(const std::vector<int>& values) { assign(values.begin(), values.end()); }
    template <class It>
    MNIndexList(It first, It last) {
        assign(first, last);
    }
    MNIndexList(const MNIndexList& other) { assign(other.begin(), other.end()); }
    MNIndexList(MNIndexList&& other) noexcept { Take(other); }
    MNIndexList& operator=(const MNIndexList& other) {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    MNIndexList& operator=(MNIndexList&& other) noexcept {
        if (this != &other) {
            // Take fills only inline_ when the other list has no block; an old block left here
            // would keep data() on the old numbers.
            heap_.reset();
            Take(other);
        }
        return *this;
    }
    MNIndexList& operator=(const std::vector<int>& values) {
        assign(values.begin(), values.end());
        return *this;
    }
    MNIndexList& operator=(std::initializer_list<int> values) {
        assign(values.begin(), values.end());
        return *this;
    }
    operator std::vector<int>() const { return std::vector<int>(begin(), end()); }

    size_type size() const { return size_; }
    bool empty() const { return size_ == 0; }
    size_type capacity() const { return heap_ ? capacity_ : kInline; }
    int* data() { return heap_ ? heap_.get() : inline_; }
    const int* data() const { return heap_ ? heap_.get() : inline_; }
    iterator begin() { return data(); }
    iterator end() { return data() + size_; }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + size_; }
    int& operator[](size_type i) { return data()[i]; }
    const int& operator[](size_type i) const { return data()[i]; }
    int& front() { return data()[0]; }
    int& back() { return data()[size_ - 1]; }
    const int& front() const { return data()[0]; }
    const int& back() const { return data()[size_ - 1]; }

    void reserve(size_type n) {
        if (n <= capacity())
            return;
        // The slots past the copied numbers stay uninitialised, so callers must write them before
        // size_ covers them, as resize, push_back and assign do.
        auto grown = std::make_unique_for_overwrite<int[]>(n);
        std::copy(begin(), end(), grown.get());
        heap_ = std::move(grown);
        capacity_ = static_cast<std::uint32_t>(n);
    }
    // New elements are 0, or `value`.
    void resize(size_type n, int value = 0) {
        reserve(n);
        // Filling from the old size also overwrites what an earlier shrink left: five numbers cut
        // to two and resized to four end in two zeros.
        if (n > size_)
            std::fill(data() + size_, data() + n, value);
        size_ = static_cast<std::uint32_t>(n);
    }
    void clear() { size_ = 0; }
    void push_back(int value) {
        // Doubling keeps repeated appends cheap: the fifth number moves a full inline list to a
        // block of 8, the ninth to one of 16.
        if (size_ == capacity())
            reserve(std::max<size_type>(2 * size_, kInline));
        data()[size_++] = value;
    }
    template <class It>
    void assign(It first, It last) {
        const auto n = static_cast<size_type>(std::distance(first, last));
        // Emptied first, so that a reserve that must allocate copies none of the numbers about to
        // be replaced.
        size_ = 0;
        reserve(n);
        std::copy(first, last, data());
        size_ = static_cast<std::uint32_t>(n);
    }
    void assign(std::initializer_list<int> values) { assign(values.begin(), values.end()); }

    friend bool operator==(const MNIndexList& a, const MNIndexList& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend bool operator==(const MNIndexList& a, const std::vector<int>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    static constexpr size_type kInline = 4;

    // Takes the other's numbers and leaves it empty.
    void Take(MNIndexList& other) noexcept {
        size_ = other.size_;
        if (other.heap_) {
            heap_ = std::move(other.heap_);
            capacity_ = other.capacity_;
        } else {
            std::copy(other.inline_, other.inline_ + size_, inline_);
        }
        // Moving the block out left other.heap_ null, so the other list is inline again; its old
        // capacity_ is not read while there is no block.
        other.size_ = 0;
    }

    int inline_[kInline] = {};
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ = 0; // of heap_
    std::unique_ptr<int[]> heap_;
};
