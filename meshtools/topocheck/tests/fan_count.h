#pragma once
// An independent reading of a polygon soup, by sorting: the uses of directed edges beyond the first,
// and the fans of corners around every vertex (corners joined across edges that exactly two faces use
// in opposite directions).

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

namespace topocheck_test {

struct SoupReading {
    std::uint64_t repeatedHalfEdges = 0;
    std::vector<int> multiFanVertices; // ascending
    std::uint64_t extraFans = 0;       // sum of (fans - 1)
};

inline SoupReading ReadSoup(const std::vector<std::vector<int>>& polygons, int vertexCount) {
    struct HalfEdge {
        std::uint64_t key; // from << 32 | to
        int corner;        // the corner the half-edge starts at
    };
    std::vector<HalfEdge> halfEdges;
    std::vector<int> cornerVertex, nextCorner;
    for (const auto& p : polygons) {
        const int base = static_cast<int>(cornerVertex.size()), n = static_cast<int>(p.size());
        for (int k = 0; k < n; ++k) {
            const int a = p[k], b = p[(k + 1) % n];
            halfEdges.push_back({std::uint64_t(std::uint32_t(a)) << 32 | std::uint32_t(b), base + k});
            cornerVertex.push_back(a);
            nextCorner.push_back(base + (k + 1) % n);
        }
    }
    std::sort(halfEdges.begin(), halfEdges.end(), [](const HalfEdge& x, const HalfEdge& y) {
        return x.key < y.key || (x.key == y.key && x.corner < y.corner);
    });
    SoupReading reading;
    const auto count = [&](std::uint64_t key) {
        const auto range =
            std::equal_range(halfEdges.begin(), halfEdges.end(), HalfEdge{key, 0},
                             [](const HalfEdge& x, const HalfEdge& y) { return x.key < y.key; });
        return std::make_pair(range.first, static_cast<std::size_t>(range.second - range.first));
    };
    std::vector<int> parent(cornerVertex.size());
    std::iota(parent.begin(), parent.end(), 0);
    const auto root = [&](int c) {
        while (parent[c] != c)
            c = parent[c] = parent[parent[c]];
        return c;
    };
    for (std::size_t i = 0; i < halfEdges.size(); ++i) {
        if (i > 0 && halfEdges[i].key == halfEdges[i - 1].key) {
            ++reading.repeatedHalfEdges;
            continue;
        }
        const std::uint64_t key = halfEdges[i].key, reverse = (key << 32) | (key >> 32);
        if (reverse == key || count(key).second != 1)
            continue;
        const auto [opposite, uses] = count(reverse);
        if (uses != 1)
            continue;
        // a -> b starting at corner c, b -> a starting at corner o: c and next(o) lie at a.
        const int c = halfEdges[i].corner, o = opposite->corner;
        parent[root(c)] = root(nextCorner[o]);
    }
    std::vector<int> fans(static_cast<std::size_t>(vertexCount), 0);
    for (int c = 0; c < static_cast<int>(cornerVertex.size()); ++c)
        if (root(c) == c)
            ++fans[cornerVertex[c]];
    for (int v = 0; v < vertexCount; ++v) {
        if (fans[v] > 1) {
            reading.multiFanVertices.push_back(v);
            reading.extraFans += fans[v] - 1;
        }
    }
    return reading;
}

} // namespace topocheck_test
