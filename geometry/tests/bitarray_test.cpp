/*
 * Exercises a resizable array of bits by comparing its contents with hand-worked lists of indices.
 * Bits builds an array from a list and SetBits turns one back into a list, so an expectation reads
 * as the set of indices that should be on. Many sizes lie around multiples of 64, the word size,
 * because an operation that leaves stray bits above the size in the last word would spoil later
 * counts, comparisons and growth. The tests share no state.
 */
#include "geometry/bitarray.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace {

BitArray Bits(int size, std::initializer_list<int> set) {
    BitArray b(size);
    for (int i : set)
        b.Set(i);
    return b;
}

std::vector<int> SetBits(const BitArray& b) {
    std::vector<int> out;
    for (int i = 0; i < b.GetSize(); ++i)
        if (b[i])
            out.push_back(i);
    return out;
}

using V = std::vector<int>;

} // namespace

static_assert(sizeof(BitArray) == 16);

TEST(BitArray, SixtyFourBitBoundary) {
    BitArray b = Bits(64, {0, 5, 63});
    // The second argument decides what happens to the old bits: 1 keeps them and 0 leaves the
    // resized array clear.
    b.SetSize(65, 1);
    EXPECT_EQ(b.GetSize(), 65);
    EXPECT_EQ(SetBits(b), (V{0, 5, 63}));
    EXPECT_FALSE(b[64]);
    b.Set(64);
    EXPECT_EQ(b.NumberSet(), 4);
    b.SetSize(64, 1);
    EXPECT_EQ(SetBits(b), (V{0, 5, 63}));
    EXPECT_FALSE(b[64]);
    b.SetSize(65, 1);
    EXPECT_FALSE(b[64]); // the bit cut off does not come back

    BitArray grown = Bits(10, {1, 2});
    grown.SetSize(100, 0);
    EXPECT_EQ(grown.GetSize(), 100);
    EXPECT_TRUE(grown.IsEmpty());
    // Asking for the present size changes nothing even with 0, and a negative size is ignored,
    // whereas the constructor turns a negative size into 0.
    BitArray same = Bits(10, {1, 2});
    same.SetSize(10, 0);
    EXPECT_EQ(SetBits(same), (V{1, 2}));
    same.SetSize(-3, 1);
    EXPECT_EQ(same.GetSize(), 10);
    same.SetSize(0);
    EXPECT_EQ(same.GetSize(), 0);
    EXPECT_TRUE(same.IsEmpty());

    // Shrinking within the same word count keeps the bits and clears the ones cut off.
    BitArray shrunk = Bits(100, {0, 69, 70, 99});
    // Sizes 100 and 70 both take two words, so no storage is dropped and bits 70 and 99 must be
    // masked off explicitly. Otherwise growing to 128 would bring them back.
    shrunk.SetSize(70, 1);
    EXPECT_EQ(SetBits(shrunk), (V{0, 69}));
    shrunk.SetSize(128, 1);
    EXPECT_EQ(SetBits(shrunk), (V{0, 69}));
    EXPECT_EQ(BitArray(-5).GetSize(), 0);
}

TEST(BitArray, CountsAndWholeArrayChanges) {
    const BitArray empty;
    EXPECT_TRUE(empty.NumberSetAtLeast(0));
    EXPECT_TRUE(empty.NumberSetEqual(0));
    EXPECT_FALSE(empty.NumberSetAtLeast(1));
    EXPECT_TRUE(empty.IsEmpty());

    for (int size : {1, 63, 64, 65, 70, 128, 129, 1000}) {
        SCOPED_TRACE(size);
        BitArray b(size);
        EXPECT_TRUE(b.IsEmpty());
        b.SetAll();
        EXPECT_EQ(b.NumberSet(), size);
        EXPECT_TRUE(b.NumberSetEqual(size));
        EXPECT_FALSE(b.NumberSetEqual(size - 1));
        EXPECT_TRUE(b.NumberSetAtLeast(size));
        EXPECT_FALSE(b.NumberSetAtLeast(size + 1));
        EXPECT_EQ((~b).NumberSet(), 0);
        // Inverting a clear 65-bit array must count 65, not 128: the 63 spare bits of the second
        // word have to stay clear.
        EXPECT_EQ((~BitArray(size)).NumberSet(), size);
        b.Clear(size - 1);
        b.Clear(size); // outside: ignored
        b.Set(-1);
        EXPECT_EQ(b.NumberSet(), size - 1);
        EXPECT_FALSE(b[size]);
        EXPECT_FALSE(b[-1]);
        b.ClearAll();
        EXPECT_TRUE(b.IsEmpty());
    }
}

TEST(BitArray, CopyAssignCompareAndSwap) {
    const BitArray big = Bits(200, {3, 70, 199});
    const BitArray small = Bits(20, {1, 19});
    BitArray a = small;
    a = big;
    EXPECT_EQ(a, big);
    a = small;
    EXPECT_EQ(a, small);
    EXPECT_EQ(a.GetSize(), 20);
    BitArray c = big;
    c = Bits(150, {149});
    EXPECT_EQ(SetBits(c), (V{149}));
    c = BitArray();
    EXPECT_EQ(c.GetSize(), 0);
    a = a;
    EXPECT_EQ(a, small);

    EXPECT_NE(Bits(200, {3}), Bits(200, {4}));
    EXPECT_NE(Bits(20, {3}), Bits(21, {3}));
    BitArray x = big, y = small;
    x.Swap(y);
    EXPECT_EQ(x, small);
    EXPECT_EQ(y, big);
    BitArray moved = std::move(y);
    EXPECT_EQ(moved, big);
}

TEST(BitArray, BinaryOperatorsIncludingMismatchedSizes) {
    const BitArray a = Bits(130, {0, 64, 129}), b = Bits(130, {0, 65, 129});
    EXPECT_EQ(SetBits(a & b), (V{0, 129}));
    EXPECT_EQ(SetBits(a | b), (V{0, 64, 65, 129}));
    EXPECT_EQ(SetBits(a ^ b), (V{64, 65}));

    // A shorter right-hand side reads only its own words; a longer one cannot leak bits past the size.
    const BitArray shortOne = Bits(10, {0, 64 % 10});
    // Since 64 % 10 is 4, shortOne holds bits 0 and 4. Words it lacks act as zero, so OR keeps bit
    // 64 of a and AND drops it.
    EXPECT_EQ(SetBits(a | shortOne), (V{0, 4, 64, 129}));
    EXPECT_EQ(SetBits(a & shortOne), (V{0}));
    const BitArray longOne = Bits(300, {5, 40, 250});
    BitArray narrow = Bits(30, {1});
    // Bit 40 of longOne falls in the one word that narrow has, yet past its 30 bits, so the result
    // must be trimmed. Bit 250 lies in a word that narrow does not have.
    narrow |= longOne;
    EXPECT_EQ(SetBits(narrow), (V{1, 5}));
    EXPECT_EQ(narrow.NumberSet(), 2);
    narrow ^= longOne;
    EXPECT_EQ(SetBits(narrow), (V{1}));
    narrow &= longOne;
    EXPECT_TRUE(narrow.IsEmpty());
}

TEST(BitArray, ReverseRotateShift) {
    // On five bits, Reverse(false) sends i to 4 - i, while Reverse(true) holds bit 0 and sends i
    // to 5 - i, so 2 becomes 3. Rotate(1, 2) adds 2 modulo 5, taking 4 to 1. Shift leaves the
    // positions it vacates as they were, which is why {0} shifted up by 2 gives {0, 2}.
    struct Case {
        const char* name;
        std::initializer_list<int> start;
        void (*op)(BitArray&);
        V want;
    } cases[] = {
        {"Reverse", {0, 2}, [](BitArray& b) { b.Reverse(false); }, {2, 4}},
        {"Reverse keeping the first", {0, 2}, [](BitArray& b) { b.Reverse(true); }, {0, 3}},
        {"Rotate up", {0, 4}, [](BitArray& b) { b.Rotate(1, 2); }, {1, 2}},
        {"Rotate down", {0, 4}, [](BitArray& b) { b.Rotate(0, 2); }, {2, 3}},
        {"Rotate by the size", {0, 4}, [](BitArray& b) { b.Rotate(1, 5); }, {0, 4}},
        {"Rotate by a negative count", {0, 4}, [](BitArray& b) { b.Rotate(1, -3); }, {1, 2}},
        {"Shift up", {0}, [](BitArray& b) { b.Shift(1, 2, 0); }, {0, 2}},
        {"Shift up, two bits", {0, 2}, [](BitArray& b) { b.Shift(1, 2, 0); }, {0, 2, 4}},
        {"Shift down", {0, 2}, [](BitArray& b) { b.Shift(0, 2, 0); }, {0}},
        {"Shift up from 1", {0, 2}, [](BitArray& b) { b.Shift(1, 1, 1); }, {0, 3}},
    };
    for (const Case& c : cases) {
        BitArray b = Bits(5, c.start);
        c.op(b);
        EXPECT_EQ(SetBits(b), c.want) << c.name;
    }
    BitArray big = Bits(200, {0, 199});
    big.Rotate(1, 1);
    EXPECT_EQ(SetBits(big), (V{0, 1}));
    big.Shift(0, 1000, 0);
    big.Shift(1, -7, -3);
    BitArray none;
    none.Rotate(1, 3);
}

TEST(BitArray, DeleteSets) {
    BitArray b = Bits(6, {0, 1, 4});
    BitArray dset = Bits(3, {1});
    b.DeleteSet(dset, 0); // a zero element size does nothing
    EXPECT_EQ(b.GetSize(), 6);
    // With two bits per element, deleting element 1 removes bits 2 and 3, so bit 4 moves to 2 and
    // the size drops from 6 to 4.
    b.DeleteSet(dset, 2);
    EXPECT_EQ(b.GetSize(), 4);
    EXPECT_EQ(SetBits(b), (V{0, 1, 2}));

    BitArray unchanged = Bits(6, {0, 1, 4});
    BitArray clear(3);
    unchanged.DeleteSet(clear, 2);
    EXPECT_EQ(unchanged, Bits(6, {0, 1, 4}));

    BitArray tail = Bits(10, {1, 3, 7});
    BitArray first = Bits(5, {0});
    BitArray resized = tail;
    // The resizing form keeps just what dset describes: 5 elements less 1 deleted leaves 4 bits,
    // and old bit 7 is lost. DeleteSet, below, keeps the tail beyond dset, so there bit 7 moves to
    // 6.
    resized.DeleteSetAndResize(first, 1);
    EXPECT_EQ(resized.GetSize(), 4);
    EXPECT_EQ(SetBits(resized), (V{0, 2}));
    tail.DeleteSet(first, 1);
    EXPECT_EQ(tail.GetSize(), 9);
    EXPECT_EQ(SetBits(tail), (V{0, 2, 6}));

    // A dset longer than the array counts only the elements that fit.
    BitArray big = Bits(130, {0, 129});
    big.DeleteSetAndResize(Bits(500, {0, 300}), 2);
    EXPECT_EQ(big.GetSize(), 128);
    EXPECT_EQ(SetBits(big), (V{127}));
}

TEST(BitArray, EnumSet) {
    struct Collect : BitArrayCallback {
        std::vector<int> seen;
        BitArray* clearAhead = nullptr;
        void OnBit(int i) override {
            seen.push_back(i);
            if (clearAhead)
                clearAhead->Clear(i + 1);
        }
    };
    BitArray b = Bits(200, {3, 70, 199});
    Collect c;
    b.EnumSet(c);
    EXPECT_EQ(c.seen, (V{3, 70, 199}));

    BitArray run = Bits(70, {4, 5, 6, 66});
    Collect clearing;
    clearing.clearAhead = &run;
    // Visiting 4 clears 5, which must then go unseen: the walk has to consult the live array
    // instead of a word copied earlier.
    run.EnumSet(clearing);
    EXPECT_EQ(clearing.seen, (V{4, 6, 66}));

    // A callback that shrinks the array ends the walk at the new size.
    struct Shrink : BitArrayCallback {
        BitArray* target;
        std::vector<int> seen;
        void OnBit(int i) override {
            seen.push_back(i);
            target->SetSize(10, 1);
        }
    } shrink;
    BitArray s = Bits(300, {2, 5, 250});
    shrink.target = &s;
    s.EnumSet(shrink);
    EXPECT_EQ(shrink.seen, (V{2, 5}));
    BitArray empty;
    empty.EnumSet(c);
}
