#pragma once
// A resizable set of bits. Up to 64 bits live in the storage word itself; larger arrays own heap words
// that only the library allocates and frees. The inline members handle the small case and call the
// exported *Impl members for the heap case, so those members' storage contracts are part of the
// library's interface.

#include "geometry/shapecore_export.h"

#include <bit>
#include <cstdint>

// Receives the index of every set bit from BitArray::EnumSet.
class BitArrayCallback {
public:
    virtual void OnBit(int index) = 0;

protected:
    ~BitArrayCallback() = default;
};

class SHAPECORE_EXPORT BitArray {
public:
    BitArray() = default;
    // A negative count gives an empty array.
    explicit BitArray(int n) {
        if (n > 64)
            CreateBitArrayImpl(n);
        else if (n > 0)
            numBits = n;
    }
    BitArray(const BitArray& src) {
        if (src.numBits > 64)
            SetBitsFromImpl(src);
        else
            CopySmall(src);
    }
    BitArray(BitArray&& src) noexcept { Swap(src); }
    ~BitArray() {
        if (numBits > 64)
            FreeBitsImpl();
    }
    BitArray& operator=(const BitArray& src);
    BitArray& operator=(BitArray&& src) noexcept {
        Swap(src);
        return *this;
    }

    int GetSize() const { return numBits; }
    // False outside [0, size).
    bool GetNthBit(int i) const {
        if (numBits > 64)
            return GetNthBitImpl(i) != 0;
        return i >= 0 && i < numBits && ((storage.bits >> i) & 1);
    }
    bool operator[](int i) const { return GetNthBit(i); }
    // Indices outside [0, size) are ignored.
    void Set(int i) {
        if (numBits > 64)
            SetImpl(i);
        else if (i >= 0 && i < numBits)
            storage.bits |= std::uint64_t(1) << i;
    }
    void Clear(int i) {
        if (numBits > 64)
            ClearImpl(i);
        else if (i >= 0 && i < numBits)
            storage.bits &= ~(std::uint64_t(1) << i);
    }
    void Set(int i, bool value) { value ? Set(i) : Clear(i); }
    void SetAll() {
        if (numBits > 64) {
            SetAllImpl();
        } else {
            storage.bits = ~std::uint64_t(0);
            ZeroUnusedBitsImpl();
        }
    }
    void ClearAll() {
        if (numBits > 64)
            ClearAllImpl();
        else
            storage.bits = 0;
    }

    int NumberSet() const { return numBits > 64 ? NumberSetImpl() : std::popcount(storage.bits); }
    bool NumberSetAtLeast(int n) const { return NumberSetAtLeastImpl(n); }
    bool NumberSetEqual(int n) const { return NumberSetEqualImpl(n); }
    bool IsEmpty() const { return IsEmptyImpl(); }
    BitArray operator~() const { return OperatorNotImpl(); }
    bool operator==(const BitArray& b) const {
        if (numBits != b.numBits)
            return false;
        return numBits > 64 ? CompareBitsImpl(b) : storage.bits == b.storage.bits;
    }
    bool operator!=(const BitArray& b) const { return !(*this == b); }

    // Without save every bit becomes 0; with it the bits that fit stay. A negative or unchanged size
    // does nothing. A failed allocation leaves the array as it was.
    void SetSize(int n, int save = 0);
    // Combined word by word with src into an array of this array's size; src's bits beyond its own
    // size count as 0.
    BitArray operator&(const BitArray& src) const;
    BitArray operator|(const BitArray& src) const;
    BitArray operator^(const BitArray& src) const;
    BitArray& operator&=(const BitArray& src);
    BitArray& operator|=(const BitArray& src);
    BitArray& operator^=(const BitArray& src);
    void Swap(BitArray& other) noexcept;
    // Calls cb.OnBit for each set bit in rising order; the callback may clear bits still to come.
    void EnumSet(BitArrayCallback& cb);
    // With keepFirst bit 0 stays and bits 1 to size - 1 are reversed.
    void Reverse(bool keepFirst = false);
    // Towards higher indices when direction is nonzero; count is taken modulo the size.
    void Rotate(int direction, int count);
    // Moves bits from first on by count; the bits left behind keep their old values.
    void Shift(int direction, int count, int first = 0);
    // Removes the elements of mult bits each that dset marks; DeleteSet keeps the bits beyond the
    // elements dset covers, DeleteSetAndResize drops them.
    void DeleteSet(BitArray& dset, int mult = 1);
    void DeleteSetAndResize(const BitArray& dset, int mult = 1);
    void Compress() {}
    void Expand() {}

private:
    // Heap layer. Create and SetBitsFrom assume nothing is allocated; the single-bit, SetAll, ClearAll
    // and Compare members assume heap storage; the others handle both cases.
    void CreateBitArrayImpl(int n);
    void SetBitsFromImpl(const BitArray& src);
    void FreeBitsImpl();
    void SetImpl(int i);
    void ClearImpl(int i);
    int GetNthBitImpl(int i) const;
    void SetAllImpl();
    void ClearAllImpl();
    bool CompareBitsImpl(const BitArray& b) const;
    bool IsEmptyImpl() const;
    int NumberSetImpl() const;
    bool NumberSetAtLeastImpl(int n) const;
    bool NumberSetEqualImpl(int n) const;
    BitArray OperatorNotImpl() const;
    void ZeroUnusedBitsImpl();

    void CopySmall(const BitArray& src) {
        storage.bits = src.storage.bits;
        numBits = src.numBits;
    }
    int WordCount() const { return (numBits + 63) / 64; }
    std::uint64_t* Words() { return numBits > 64 ? storage.heap : &storage.bits; }
    const std::uint64_t* Words() const { return numBits > 64 ? storage.heap : &storage.bits; }
    template <class Op>
    BitArray& Combine(const BitArray& src, Op op);
    void DeleteElements(const BitArray& dset, int mult, bool keepTail);

    union Storage {
        std::uint64_t bits;  // up to 64 bits
        std::uint64_t* heap; // more: ceil(size / 64) words
    } storage{0};
    std::int32_t numBits = 0;
};
