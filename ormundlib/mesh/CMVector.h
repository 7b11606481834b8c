#pragma once
// Small vector with N elements inline and the rest on the heap: the id lists of the mesh records,
// sized so that ordinary records need no allocation of their own. Elements 0..N-1 live inline,
// elements N..count-1 in the heap block. The heap block grows geometrically, so that a vertex of very
// high valence is built in linear time, and is freed as soon as the count drops to N or below.

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

namespace NOMD {

template <unsigned N, class T>
class CMVector {
public:
    CMVector() = default;
    CMVector(const CMVector& o) { *this = o; }
    CMVector(CMVector&& o) noexcept
        : inl(o.inl), heap(std::move(o.heap)), count(o.count), capacity(o.capacity) {
        o.count = 0;
        o.capacity = 0;
    }
    CMVector& operator=(const CMVector& o) {
        if (this != &o) {
            Resize(o.count, T());
            std::copy(o.inl.begin(), o.inl.begin() + std::min(o.count, N), inl.begin());
            if (o.count > N)
                std::copy(o.heap.get(), o.heap.get() + (o.count - N), heap.get());
        }
        return *this;
    }
    CMVector& operator=(CMVector&& o) noexcept {
        if (this != &o) {
            inl = o.inl;
            heap = std::move(o.heap);
            count = o.count;
            capacity = o.capacity;
            o.count = 0;
            o.capacity = 0;
        }
        return *this;
    }

    std::uint32_t size() const { return count; }
    bool empty() const { return count == 0; }

    T& operator[](std::uint32_t i) { return i < N ? inl[i] : heap[i - N]; }
    const T& operator[](std::uint32_t i) const { return i < N ? inl[i] : heap[i - N]; }

    // Elements from the old count up to n-1 are set to fill; the first min(count, n) are kept.
    void Resize(std::uint32_t n, const T& fill) {
        if (n == count)
            return;
        if (n <= N) {
            heap.reset();
            capacity = 0;
        } else if (n - N > capacity) {
            const std::uint32_t grown = std::max<std::uint32_t>(n - N, capacity + capacity / 2);
            std::unique_ptr<T[]> bigger(new T[grown]);
            if (count > N)
                std::copy(heap.get(), heap.get() + (count - N), bigger.get());
            heap = std::move(bigger);
            capacity = grown;
        }
        for (std::uint32_t i = count; i < n; ++i)
            (*this)[i] = fill;
        count = n;
    }
    void push_back(const T& v) { Resize(count + 1, v); }
    // Moves the later elements one place down; nothing for i at or past the count.
    void RemoveAt(std::uint32_t i) {
        if (i >= count)
            return;
        for (std::uint32_t j = i + 1; j < count; ++j)
            (*this)[j - 1] = (*this)[j];
        Resize(count - 1, T());
    }
    void clear() { Resize(0, T()); }

    // Position of the first element equal to v, or -1.
    std::uint32_t Find(const T& v) const {
        for (std::uint32_t i = 0; i < count; ++i)
            if ((*this)[i] == v)
                return i;
        return std::uint32_t(-1);
    }
    bool Contains(const T& v) const { return Find(v) != std::uint32_t(-1); }
    // Bytes of the heap block, 0 while every element is inline.
    std::uint64_t HeapBytes() const { return heap ? std::uint64_t(capacity) * sizeof(T) : 0; }

private:
    std::array<T, N> inl{};
    std::unique_ptr<T[]> heap;
    std::uint32_t count = 0;
    std::uint32_t capacity = 0; // of the heap block
};

} // namespace NOMD
