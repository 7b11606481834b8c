#pragma once
// A set of small integers (corner slots) that finds its first member in ring order from any slot.

#include <bit>
#include <cstdint>
#include <vector>

namespace shapecore {

class SlotSet {
public:
    void Reset(int slots) {
        words_.assign((static_cast<std::size_t>(slots) + 63) / 64, 0);
        slots_ = slots;
    }
    void Add(int k) { words_[k >> 6] |= std::uint64_t(1) << (k & 63); }
    void Remove(int k) { words_[k >> 6] &= ~(std::uint64_t(1) << (k & 63)); }
    void Set(int k, bool member) { member ? Add(k) : Remove(k); }
    bool Has(int k) const { return (words_[k >> 6] >> (k & 63)) & 1; }
    // The first member at or after `from`, wrapping at the end; -1 when there is none.
    int FirstFrom(int from) const {
        const int first = Scan(from, slots_);
        return first >= 0 ? first : Scan(0, from);
    }
    // The first member in [from, to); -1 when there is none.
    int Scan(int from, int to) const {
        for (int k = from; k < to;) {
            const std::uint64_t word = words_[k >> 6] >> (k & 63);
            if (word) {
                const int found = k + std::countr_zero(word);
                return found < to ? found : -1;
            }
            k = (k | 63) + 1;
        }
        return -1;
    }

private:
    std::vector<std::uint64_t> words_;
    int slots_ = 0;
};

} // namespace shapecore
