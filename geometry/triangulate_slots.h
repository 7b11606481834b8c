#pragma once
// A set of small integers (corner slots) that finds its first member in ring order from any slot.

#include <bit>
#include <cstdint>
#include <vector>

namespace shapecore {

class SlotSet {
public:
    void Reset(int slots) {
        const std::size_t words = (static_cast<std::size_t>(slots) + 63) / 64;
        words_.assign(words, 0);
        summary_.assign((words + 63) / 64, 0);
        slots_ = slots;
    }
    void Add(int k) {
        words_[k >> 6] |= std::uint64_t(1) << (k & 63);
        summary_[k >> 12] |= std::uint64_t(1) << ((k >> 6) & 63);
    }
    void Remove(int k) {
        std::uint64_t& word = words_[k >> 6];
        word &= ~(std::uint64_t(1) << (k & 63));
        if (!word)
            summary_[k >> 12] &= ~(std::uint64_t(1) << ((k >> 6) & 63));
    }
    void Set(int k, bool member) { member ? Add(k) : Remove(k); }
    bool Has(int k) const { return (words_[k >> 6] >> (k & 63)) & 1; }
    // The first member at or after `from`, wrapping at the end; -1 when there is none.
    int FirstFrom(int from) const {
        const int first = Scan(from, slots_);
        return first >= 0 ? first : Scan(0, from);
    }
    // The first member in [from, to); -1 when there is none.
    int Scan(int from, int to) const {
        if (from >= to)
            return -1;
        int w = from >> 6;
        const std::uint64_t word = words_[w] >> (from & 63);
        if (word) {
            const int found = from + std::countr_zero(word);
            return found < to ? found : -1;
        }
        // The next word holding a member, found through the summary of words.
        const int lastWord = (to - 1) >> 6;
        for (++w; w <= lastWord;) {
            const std::uint64_t busy = summary_[w >> 6] >> (w & 63);
            if (!busy) {
                w = (w | 63) + 1;
                continue;
            }
            w += std::countr_zero(busy);
            if (w > lastWord)
                return -1;
            const int found = (w << 6) + std::countr_zero(words_[w]);
            return found < to ? found : -1;
        }
        return -1;
    }

private:
    std::vector<std::uint64_t> words_;
    std::vector<std::uint64_t> summary_; // bit w: word w holds a member
    int slots_ = 0;
};

} // namespace shapecore
