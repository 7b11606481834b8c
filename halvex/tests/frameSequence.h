#pragma once
// A reproducible sequence of mixed link items (events, data messages, feedback texts), so two
// processes can check each other's stream item by item without shipping the expected values.

#include <cstdint>
#include <string>

namespace halvex_test {

enum class ItemKind { Event, Message, Feedback };

struct LinkItem {
    ItemKind kind = ItemKind::Event;
    int32_t event = 0;
    std::string bytes; // message payload or feedback text

    bool operator==(const LinkItem&) const = default;
};

inline uint64_t splitMix(uint64_t x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

// Item index of the sequence seed. Events are 0..3 (4 never travels); one message in a thousand is
// large enough to span many socket reads.
inline LinkItem linkItem(uint64_t seed, uint64_t index) {
    uint64_t state = splitMix(seed * 0x100000001b3ull + index);
    auto next = [&] { return state = splitMix(state); };
    LinkItem item;
    const uint64_t pick = next() % 4;
    if (pick == 0) {
        item.kind = ItemKind::Event;
        item.event = static_cast<int32_t>(next() % 4);
        return item;
    }
    if (pick == 3) {
        item.kind = ItemKind::Feedback;
        const size_t length = next() % 120;
        for (size_t k = 0; k < length; ++k)
            item.bytes += static_cast<char>(' ' + next() % 95);
        return item;
    }
    item.kind = ItemKind::Message;
    const size_t size = next() % 1000 == 0 ? 64 * 1024 + next() % (256 * 1024) : next() % 300;
    item.bytes.resize(size);
    for (size_t k = 0; k < size; k += 8) {
        const uint64_t word = next();
        for (size_t b = 0; b < 8 && k + b < size; ++b)
            item.bytes[k + b] = static_cast<char>(word >> (8 * b));
    }
    return item;
}

// FNV-1a over item bytes, folded in order.
inline uint64_t foldChecksum(uint64_t sum, const LinkItem& item) {
    sum ^= static_cast<uint64_t>(item.kind) * 31 + static_cast<uint64_t>(item.event);
    sum *= 0x100000001b3ull;
    for (unsigned char c : item.bytes) {
        sum ^= c;
        sum *= 0x100000001b3ull;
    }
    return sum;
}

constexpr uint64_t kChecksumStart = 0xcbf29ce484222325ull;

// Checks a received stream against its sequence as it arrives, keeping nothing but a checksum.
struct SequenceCheck {
    uint64_t seed = 0;
    uint64_t expected = 0;
    uint64_t received = 0;
    uint64_t checksum = kChecksumStart;
    std::string failure;

    bool done() const { return received >= expected; }
    void take(const LinkItem& item) {
        if (item != linkItem(seed, received) && failure.empty())
            failure = "item " + std::to_string(received) + " differs";
        checksum = foldChecksum(checksum, item);
        ++received;
    }
};

inline uint64_t sequenceChecksum(uint64_t seed, uint64_t count) {
    uint64_t sum = kChecksumStart;
    for (uint64_t k = 0; k < count; ++k)
        sum = foldChecksum(sum, linkItem(seed, k));
    return sum;
}

} // namespace halvex_test
