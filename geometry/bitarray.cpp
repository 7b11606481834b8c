/*
 * Implements the heap-backed side of a resizable bit set and the operations on whole arrays. The
 * size decides which union member is live: up to 64 bits sit inline in storage.bits, more sit in
 * heap words, so size and storage have to change together. Bits above the size in the last word
 * are kept at zero, which lets comparison, counting and the emptiness test work on whole words.
 * Word-wide operations that could disturb those bits finish with ZeroUnusedBitsImpl, while the
 * ones that move single bits go through the bounds-checked Set and GetNthBit.
 */
#include "geometry/bitarray.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <utility>

namespace {

constexpr int kWordBits = 64;

// Rounds up to whole words, so 64 bits need 1 and 65 need 2. The sum is taken in 64 bits because n
// + 63 would overflow an int near its maximum.
int WordsFor(int n) {
    return n > 0 ? int((std::int64_t(n) + 63) / 64) : 0;
}

// Heap words come from here and go back here only, so plug-ins never free what the library allocated.
std::uint64_t* AllocateWords(int count) {
    std::uint64_t* words = std::allocator<std::uint64_t>().allocate(static_cast<std::size_t>(count));
    // The allocator returns uninitialized memory, and new arrays as well as grown ones rely on
    // their bits starting at 0.
    std::fill_n(words, count, 0);
    return words;
}

// The count must equal the one passed to AllocateWords. Callers derive it from the size, so the
// size may change without reallocation only while the word count stays the same.
void FreeWords(std::uint64_t* words, int count) {
    std::allocator<std::uint64_t>().deallocate(words, static_cast<std::size_t>(count));
}

// The set bits of words [0, n), stopping once the count passes limit. The processor's own count
// instruction where it has one (chosen once), the library's portable count otherwise.
template <class Count>
int CountWordsWith(const std::uint64_t* w, int n, int limit, Count count) {
    int total = 0;
    // The limit is checked between words, so the result can exceed it by up to 64; callers may
    // only conclude that it was passed.
    for (int i = 0; i < n && total <= limit; ++i)
        total += count(w[i]);
    return total;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// To be called only after the processor check in CountWords, since the instruction faults where it
// is not supported.
__attribute__((target("popcnt"))) int CountWordsPopcnt(const std::uint64_t* w, int n, int limit) {
    return CountWordsWith(w, n, limit, [](std::uint64_t v) { return __builtin_popcountll(v); });
}
#endif

int CountWords(const std::uint64_t* w, int n, int limit = std::numeric_limits<int>::max()) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    static const bool hasPopcnt = __builtin_cpu_supports("popcnt");
    if (hasPopcnt)
        return CountWordsPopcnt(w, n, limit);
#endif
    return CountWordsWith(w, n, limit, [](std::uint64_t v) { return std::popcount(v); });
}

} // namespace

// ---- Heap layer

// The size is set only once the words exist, so a failed allocation leaves no size without storage.
void BitArray::CreateBitArrayImpl(int n) {
    storage.heap = AllocateWords(WordsFor(n));
    numBits = n;
}

// Overwrites the storage without freeing it, and reads src.storage.heap directly, so src must hold
// more than 64 bits.
void BitArray::SetBitsFromImpl(const BitArray& src) {
    const int count = src.WordCount();
    std::uint64_t* words = AllocateWords(count);
    std::copy_n(src.storage.heap, count, words);
    storage.heap = words;
    numBits = src.numBits;
}

void BitArray::FreeBitsImpl() {
    // WordCount depends on numBits, so the words are released before the size is reset. Zeroing
    // both fields afterwards leaves a valid empty inline array.
    FreeWords(storage.heap, WordCount());
    storage.bits = 0;
    numBits = 0;
}

void BitArray::SetImpl(int i) {
    if (i >= 0 && i < numBits)
        storage.heap[i / kWordBits] |= std::uint64_t(1) << (i % kWordBits);
}

void BitArray::ClearImpl(int i) {
    if (i >= 0 && i < numBits)
        storage.heap[i / kWordBits] &= ~(std::uint64_t(1) << (i % kWordBits));
}

int BitArray::GetNthBitImpl(int i) const {
    if (i < 0 || i >= numBits)
        return 0;
    return int((storage.heap[i / kWordBits] >> (i % kWordBits)) & 1);
}

void BitArray::SetAllImpl() {
    std::fill_n(storage.heap, WordCount(), ~std::uint64_t(0));
    // The fill also sets the bits above the size; for 70 bits, word 1 must end up as 0x3F.
    ZeroUnusedBitsImpl();
}

void BitArray::ClearAllImpl() {
    std::fill_n(storage.heap, WordCount(), 0);
}

bool BitArray::CompareBitsImpl(const BitArray& b) const {
    if (numBits != b.numBits)
        return false;
    // Comparing whole words is correct only because the unused high bits are zero on both sides.
    return std::memcmp(Words(), b.Words(), std::size_t(WordCount()) * sizeof(std::uint64_t)) == 0;
}

bool BitArray::IsEmptyImpl() const {
    const std::uint64_t* w = Words();
    return std::all_of(w, w + WordCount(), [](std::uint64_t v) { return v == 0; });
}

int BitArray::NumberSetImpl() const {
    return CountWords(Words(), WordCount());
}

bool BitArray::NumberSetAtLeastImpl(int n) const {
    if (numBits == 0 || n < 1)
        return n < 1;
    // A limit of n - 1 ends the scan as soon as n bits have been seen. With n = 3, counting goes
    // on while the total is at most 2.
    return CountWords(Words(), WordCount(), n - 1) >= n;
}

bool BitArray::NumberSetEqualImpl(int n) const {
    if (numBits == 0)
        return n < 1;
    // The limit is n rather than n - 1 because one bit too many has to be seen to tell "equal"
    // from "more".
    return CountWords(Words(), WordCount(), n) == n;
}

BitArray BitArray::OperatorNotImpl() const {
    BitArray r(*this);
    std::uint64_t* w = r.Words();
    for (int i = 0, n = r.WordCount(); i < n; ++i)
        w[i] = ~w[i];
    r.ZeroUnusedBitsImpl();
    return r;
}

void BitArray::ZeroUnusedBitsImpl() {
    if (numBits == 0) {
        storage.bits = 0;
        return;
    }
    const int used = numBits % kWordBits;
    // For 70 bits, used is 6 and the mask 0x3F keeps the low six bits of word 1. A multiple of 64
    // is skipped, as its mask would be 0 and wipe a full last word.
    if (used)
        Words()[WordCount() - 1] &= (std::uint64_t(1) << used) - 1;
}

// ---- Whole-array operations

// New heap words are made before the old ones go, so a failed allocation changes nothing.
BitArray& BitArray::operator=(const BitArray& src) {
    if (&src == this)
        return *this;
    // Equal word counts mean both arrays are inline or both are on the heap, so the existing
    // storage can be reused, as when a 70-bit array receives 100 bits.
    if (WordCount() != src.WordCount()) {
        std::uint64_t* words = nullptr;
        if (src.numBits > 64) {
            words = AllocateWords(src.WordCount());
            std::copy_n(src.storage.heap, src.WordCount(), words);
        }
        // Must run while numBits still describes the old storage. It also resets the array to
        // empty, so an inline source can then be copied through Words().
        if (numBits > 64)
            FreeBitsImpl();
        if (words) {
            storage.heap = words;
            numBits = src.numBits;
            return *this;
        }
    }
    numBits = src.numBits;
    std::copy_n(src.Words(), src.WordCount(), Words());
    if (numBits == 0)
        storage.bits = 0;
    return *this;
}

void BitArray::SetSize(int n, int save) {
    if (n == numBits || n < 0)
        return;
    if (n == 0) {
        if (numBits > 64)
            FreeBitsImpl();
        storage.bits = 0;
        numBits = 0;
        return;
    }
    const int oldWords = WordCount(), newWords = WordsFor(n);
    // Storage is kept only when saving within the same word count, as from 70 to 100 bits. Without
    // save, fresh zeroed storage replaces the old even if the word count matches.
    if (!save || oldWords != newWords) {
        Storage fresh{0};
        if (n > 64)
            fresh.heap = AllocateWords(newWords);
        std::uint64_t* to = n > 64 ? fresh.heap : &fresh.bits;
        if (save)
            std::copy_n(Words(), std::min(oldWords, newWords), to);
        if (numBits > 64)
            FreeWords(storage.heap, oldWords);
        storage = fresh;
    }
    const bool shrank = n < numBits;
    numBits = n;
    // Clears the bits cut off inside the last word; otherwise going from 70 to 66 and back to 70
    // with save would bring them back.
    if (shrank)
        ZeroUnusedBitsImpl();
}

// Applies op to the words both arrays have, then to this array's remaining words against 0, so AND
// clears them while OR and XOR keep them. The final masking matters when src is longer within the
// last shared word: a 10-bit array ORed with a 20-bit one could otherwise gain bits 10 to 19.
template <class Op>
BitArray& BitArray::Combine(const BitArray& src, Op op) {
    std::uint64_t* w = Words();
    const std::uint64_t* s = src.Words();
    const int shared = std::min(WordCount(), src.WordCount());
    for (int i = 0; i < shared; ++i)
        w[i] = op(w[i], s[i]);
    for (int i = shared, n = WordCount(); i < n; ++i)
        w[i] = op(w[i], std::uint64_t(0));
    ZeroUnusedBitsImpl();
    return *this;
}

BitArray& BitArray::operator&=(const BitArray& src) {
    return Combine(src, std::bit_and<>());
}
BitArray& BitArray::operator|=(const BitArray& src) {
    return Combine(src, std::bit_or<>());
}
BitArray& BitArray::operator^=(const BitArray& src) {
    return Combine(src, std::bit_xor<>());
}
BitArray BitArray::operator&(const BitArray& src) const {
    return BitArray(*this) &= src;
}
BitArray BitArray::operator|(const BitArray& src) const {
    return BitArray(*this) |= src;
}
BitArray BitArray::operator^(const BitArray& src) const {
    return BitArray(*this) ^= src;
}

void BitArray::Swap(BitArray& other) noexcept {
    if (&other == this)
        return;
    std::swap(storage, other.storage);
    std::swap(numBits, other.numBits);
}

// The size and the words are read again after every callback, which may change the array.
void BitArray::EnumSet(BitArrayCallback& cb) {
    // Returns 0 for a word past the end, so a callback that shrinks the array cannot cause a read
    // outside its storage.
    auto word = [this](int w) { return w < WordCount() ? Words()[w] : std::uint64_t(0); };
    int i = 0;
    while (i < numBits) {
        const int w = i / kWordBits;
        if (word(w) == 0) {
            // Jumps to the first bit of the next word, so long empty stretches cost one test per
            // 64 bits.
            i = (w + 1) * kWordBits;
            continue;
        }
        for (int b = i % kWordBits; b < kWordBits; ++b) {
            if ((word(w) >> b) & 1)
                cb.OnBit(i);
            if (++i >= numBits)
                return;
        }
    }
}

void BitArray::Reverse(bool keepFirst) {
    for (int j = keepFirst ? 1 : 0, i = numBits - 1; j < i; ++j, --i) {
        const bool a = GetNthBit(j), b = GetNthBit(i);
        Set(j, b);
        Set(i, a);
    }
}

void BitArray::Rotate(int direction, int count) {
    const int n = numBits;
    if (n == 0)
        return;
    // Brings any count, negative ones included, into 0 to n - 1: for n = 10, a count of -3 becomes
    // 7.
    const int k = int(((std::int64_t(count) % n) + n) % n);
    if (k == 0)
        return;
    // The sources come from a copy because writing in place would overwrite bits that are still to
    // be read.
    const BitArray old(*this);
    for (int i = 0; i < n; ++i)
        Set(i, old[direction ? (i - k + n) % n : (i + k) % n]);
}

void BitArray::Shift(int direction, int count, int first) {
    const std::int64_t size = numBits;
    auto get = [this](std::int64_t i) { return i >= 0 && i < numBits && GetNthBit(int(i)); };
    if (direction) {
        // Runs from the top down so each source is read before it is overwritten. With size 10,
        // count 3 and first 2, bit 9 takes bit 6 and so on down to bit 5 taking bit 2; bits 2 to 4
        // stay.
        for (std::int64_t j = size - 1; j >= std::int64_t(first) + count; --j)
            Set(int(j), get(j - count));
    } else {
        // Runs upwards for the same reason, since here each source lies above its target.
        for (std::int64_t b = std::max(first, 0); b + count < size; ++b)
            Set(int(b), get(b + count));
    }
}

// Compacts in place: i reads elements and j, never ahead of i, is where the next kept one goes.
// With 8 bits, mult 2 and element 1 of 3 marked, bits 4 and 5 move to 2 and 3; keepTail then moves
// bits 6 and 7 to 4 and 5, giving size 6.
void BitArray::DeleteElements(const BitArray& dset, int mult, bool keepTail) {
    if (mult < 1)
        return;
    std::int64_t e = dset.numBits;
    // Only elements that fit completely are considered; leftover bits of a partial one count as
    // tail.
    if (numBits < e * mult)
        e = numBits / mult;
    std::int64_t j = 0;
    for (std::int64_t i = 0; i < e; ++i) {
        if (dset[int(i)])
            continue;
        if (j < i)
            for (int b = 0; b < mult; ++b)
                Set(int(j * mult + b), GetNthBit(int(i * mult + b)));
        ++j;
    }
    if (j == e)
        return;
    std::int64_t k = j * mult;
    if (keepTail)
        for (std::int64_t from = e * mult; from < numBits; ++from, ++k)
            Set(int(k), GetNthBit(int(from)));
    SetSize(int(k), 1);
}

void BitArray::DeleteSet(BitArray& dset, int mult) {
    DeleteElements(dset, mult, true);
}
void BitArray::DeleteSetAndResize(const BitArray& dset, int mult) {
    DeleteElements(dset, mult, false);
}
