#pragma once
// Ordered sets and maps keyed by a pair of vertex ids. With the unordered flag, (a, b) and (b, a) are
// the same key.

#include <cstdint>
#include <map>
#include <set>

namespace NOMD {

// b * 2^32 + a; unordered keys put the larger id in the high half.
inline std::uint64_t VertexPairKey(std::uint32_t a, std::uint32_t b, bool unordered) {
    if (unordered && a >= b) {
        const std::uint32_t t = a;
        a = b;
        b = t;
    }
    return (std::uint64_t(b) << 32) | a;
}

class CVertexPairSet {
public:
    explicit CVertexPairSet(bool unordered) : unordered(unordered) {}
    // An existing pair stays.
    void Insert(std::uint32_t a, std::uint32_t b) { keys.insert(VertexPairKey(a, b, unordered)); }
    bool Contains(std::uint32_t a, std::uint32_t b) const {
        return keys.count(VertexPairKey(a, b, unordered)) != 0;
    }

private:
    bool unordered;
    std::set<std::uint64_t> keys;
};

class CVertexPairMap {
public:
    using Map = std::map<std::uint64_t, int>;

    explicit CVertexPairMap(bool unordered) : unordered(unordered) {}
    // An existing key keeps its value.
    void Insert(std::uint32_t a, std::uint32_t b, int value) {
        entries.emplace(VertexPairKey(a, b, unordered), value);
    }
    Map::iterator Find(std::uint32_t a, std::uint32_t b) {
        return entries.find(VertexPairKey(a, b, unordered));
    }
    Map::const_iterator Find(std::uint32_t a, std::uint32_t b) const {
        return entries.find(VertexPairKey(a, b, unordered));
    }
    Map::iterator end() { return entries.end(); }
    Map::const_iterator end() const { return entries.end(); }

private:
    bool unordered;
    Map entries;
};

} // namespace NOMD
