/*
 * Wraps a std::vector and checks the index on each use of operator[], throwing OutOfRangeException
 * for a bad one. insertAt throws the same exception, while removeAt answers false and changes
 * nothing. Iterators and asArrayPtr go straight to the vector, without a check.
 */
#pragma once
// The host SDK's second array template. Indexing outside the array throws.

#include "platform/zarnutil/exceptions.h"

#include <cstddef>
#include <vector>

namespace ZarnSDK {

// Growing the array can move its items, so references, iterators and pointers taken earlier must
// not be used after append, insertAt or a larger setLength.
template <typename T>
class Array {
public:
    Array() = default;
    explicit Array(size_t initLength, const T& value = T()) : items_(initLength, value) {}

    size_t length() const { return items_.size(); }
    bool isEmpty() const { return items_.empty(); }
    void setLength(size_t n) { items_.resize(n); }
    void removeAll() { items_.clear(); }

    T& operator[](size_t i) { return items_[Checked(i)]; }
    const T& operator[](size_t i) const { return items_[Checked(i)]; }

    Array& append(const T& value) {
        items_.push_back(value);
        return *this;
    }
    Array& insertAt(size_t at, const T& value) {
        // A position equal to the length is allowed and appends: with 3 items, 3 is valid and 4
        // throws.
        if (at > items_.size())
            throw Util::OutOfRangeException();
        items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), value);
        return *this;
    }
    bool removeAt(size_t at) {
        if (at >= items_.size())
            return false;
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(at));
        return true;
    }
    const T* asArrayPtr() const { return items_.data(); }
    T* asArrayPtr() { return items_.data(); }

    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    size_t Checked(size_t i) const {
        if (i >= items_.size())
            throw Util::OutOfRangeException();
        return i;
    }
    std::vector<T> items_;
};

} // namespace ZarnSDK
