/*
 * Wraps a std::vector behind int counts and indices. Element access goes through one bounds check,
 * while Insert and Delete check their own ranges before changing anything; a bad position is
 * reported by throwing TabOutOfRangeException. The iterators are the vector's own, so a call that
 * grows or shrinks the array can invalidate them.
 */
#pragma once
// The host's array template. Indexing outside the array throws.

#include "platform/zarnutil/exceptions.h"

#include <algorithm>
#include <vector>

template <typename T>
class Tab {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    void SetCount(int n) { items_.resize(n > 0 ? static_cast<size_t>(n) : 0); }
    void ZeroCount() { items_.clear(); }
    // Only reserves room: Count() stays as it is, and a smaller n does not shrink the storage.
    void Resize(int n) { items_.reserve(n > 0 ? static_cast<size_t>(n) : 0); }

    T& operator[](int i) { return items_[Checked(i)]; }
    const T& operator[](int i) const { return items_[Checked(i)]; }
    T* Addr(int i) { return &items_[Checked(i)]; }

    // Appends `num` items from `el`; returns the index of the first.
    int Append(int num, const T* el) {
        const int at = Count();
        if (num > 0 && el)
            items_.insert(items_.end(), el, el + num);
        return at;
    }
    int AppendItem(const T& item) { return Append(1, &item); }
    int Insert(int at, int num, const T* el) {
        // A position equal to Count() is accepted and inserts at the end.
        if (at < 0 || at > Count())
            throw ZarnSDK::Util::TabOutOfRangeException();
        if (num > 0 && el)
            items_.insert(items_.begin() + at, el, el + num);
        return at;
    }
    // Removes `num` items from `start`; returns the new count.
    int Delete(int start, int num) {
        // With 3 items, Delete(2, 2) throws because 4 > 3, while Delete(3, 0) removes nothing and
        // returns 3.
        if (start < 0 || num < 0 || start + num > Count())
            throw ZarnSDK::Util::TabOutOfRangeException();
        items_.erase(items_.begin() + start, items_.begin() + start + num);
        return Count();
    }
    template <typename Less>
    void Sort(Less less) {
        std::sort(items_.begin(), items_.end(), less);
    }

    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    size_t Checked(int i) const {
        if (i < 0 || i >= Count())
            throw ZarnSDK::Util::TabOutOfRangeException();
        return static_cast<size_t>(i);
    }
    std::vector<T> items_;
};
