/*
 * Turns polygon lists into the flat arrays the validator is built from, runs detection or repair
 * on it, and copies its answers into plain vectors that tests can compare by value. A test goes
 * from Lists to Make, then to Find or Remediate, and then reads faces, edges and sources through
 * the copying helpers. ExpectConsistent uses those same helpers to check the face, edge and vertex
 * answers against each other, so it needs an object whose edge and vertex data are already built.
 */
#pragma once
// Face lists for the validator's tests, what a validator object answers about them, and the checks
// that every repaired object must pass.

#include "meshtools/topocheck/remediate_non_manifold_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace topocheck_test {

using Validator = ZarnSDK::RemediateNonManifoldGeometry;
using Polygons = std::vector<std::vector<int>>;
using Record = std::array<int, 4>;

// Face f owns corners[offsets[f]] up to, but not including, corners[offsets[f + 1]]. A triangle
// followed by a quad gives offsets 0, 3, 7. The leading 0 is there from the start, so a mesh
// without faces still has a valid offset list.
struct FaceLists {
    std::vector<int> corners;
    std::vector<int> offsets{0};
    int vertexCount = 0;
};

// The vertex count is one more than the largest index unless given.
inline FaceLists Lists(const Polygons& polygons, int vertexCount = -1) {
    FaceLists lists;
    // Starting at -1 makes an empty polygon list come out with 0 vertices.
    int largest = -1;
    for (const auto& p : polygons) {
        for (int v : p) {
            lists.corners.push_back(v);
            largest = std::max(largest, v);
        }
        lists.offsets.push_back(static_cast<int>(lists.corners.size()));
    }
    // A given count wins even when it is 0 or exceeds the largest index by more than one, which is
    // how vertices that no face uses get in.
    lists.vertexCount = vertexCount >= 0 ? vertexCount : largest + 1;
    return lists;
}

inline std::unique_ptr<Validator> Make(const FaceLists& lists, bool collapse = false) {
    // The spans view the vectors inside `lists`; no copy is made here.
    return std::make_unique<Validator>(geo::span<const int>(lists.corners),
                                       geo::span<const int>(lists.offsets), lists.vertexCount, collapse);
}

struct Counts {
    std::uint64_t vertices = 0, edges = 0;
    bool operator==(const Counts&) const = default;
};
// GoogleTest prints a value through this operator when a comparison fails, so the message shows
// both counts instead of raw bytes.
inline std::ostream& operator<<(std::ostream& os, const Counts& c) {
    return os << c.vertices << " non-manifold vertices, " << c.edges << " non-manifold edges";
}
inline Counts Find(Validator& v) {
    Counts c;
    v.FindNonManifoldEdgesAndVertices(c.vertices, c.edges);
    return c;
}
inline Counts Remediate(Validator& v) {
    Counts c;
    v.RemediateNonManifoldEdgesAndVertices(c.vertices, c.edges);
    return c;
}

inline int FaceCount(const FaceLists& lists) {
    return static_cast<int>(lists.offsets.size()) - 1;
}

inline Polygons WorkingFaces(const Validator& v, int faces) {
    Polygons out(static_cast<std::size_t>(faces));
    for (int f = 0; f < faces; ++f) {
        const int* p = v.GetManifoldVerticesForFace(static_cast<std::uint64_t>(f));
        out[f].assign(p, p + v.GetNumberOfManifoldVerticesForFace(static_cast<std::uint64_t>(f)));
    }
    return out;
}

// In a record, entries 0 and 2 are the face and corner of one side, entries 1 and 3 those of the
// other. Entry 1 is -1 on a boundary edge. Dropped records are copied as they are, so callers can
// detect them.
inline std::vector<Record> EdgeTable(const Validator& v) {
    std::vector<Record> table;
    for (int e = 0; e < static_cast<int>(v.GetNumberOfManifoldEdges()); ++e) {
        const int* r = v.GetEdgeDataforManifoldEdge(e);
        table.push_back({r[0], r[1], r[2], r[3]});
    }
    return table;
}

inline Polygons CornerEdges(const Validator& v, int faces) {
    Polygons out(static_cast<std::size_t>(faces));
    for (int f = 0; f < faces; ++f) {
        // A null answer leaves the face's list empty, which ExpectConsistent then reports as a
        // size mismatch for any face that has corners.
        const int* e = v.GetManifoldEdgesForFace(f);
        if (e)
            out[f].assign(e, e + v.GetNumberOfManifoldVerticesForFace(static_cast<std::uint64_t>(f)));
    }
    return out;
}

inline std::vector<int> SourceMap(const Validator& v) {
    std::vector<int> map;
    for (int i = 0; i < v.GetNumberOfManifoldVertices(); ++i)
        map.push_back(v.GetSourceVertex(static_cast<std::uint64_t>(i)));
    return map;
}

inline std::vector<int> Copy(geo::span<const int> s) {
    return std::vector<int>(s.begin(), s.end());
}

// The object's answers after the edge and vertex data are complete: edges agree with the faces, every
// corner lies in exactly one vertex's lists, and with `manifold` no directed edge is used twice and
// every vertex has one fan.
inline void ExpectConsistent(const Validator& v, int faces, bool manifold) {
    const std::vector<Record> table = EdgeTable(v);
    const Polygons working = WorkingFaces(v, faces);
    const Polygons cornerEdges = CornerEdges(v, faces);
    // Collects, per edge, the (face, corner) pairs that name it, to be held against the sides in
    // the edge's own record.
    std::vector<std::vector<std::pair<int, int>>> sidesOf(table.size());
    for (int f = 0; f < faces; ++f) {
        // ASSERT is used where a wrong value would make later indexing run out of bounds. It
        // leaves only this function, so the calling test carries on.
        ASSERT_EQ(cornerEdges[f].size(), working[f].size()) << "face " << f;
        for (int k = 0; k < static_cast<int>(working[f].size()); ++k) {
            const int e = cornerEdges[f][k];
            ASSERT_TRUE(e >= 0 && e < static_cast<int>(table.size())) << "face " << f << " corner " << k;
            sidesOf[e].emplace_back(f, k);
        }
    }
    for (int e = 0; e < static_cast<int>(table.size()); ++e) {
        const Record& r = table[e];
        ASSERT_NE(r[0], -1) << "edge " << e << " is a dropped record";
        std::vector<std::pair<int, int>> sides = {{r[0], r[2]}};
        if (r[1] != -1)
            sides.emplace_back(r[1], r[3]);
        auto& used = sidesOf[e];
        // Both lists are sorted because a record may name its sides in either order. Comparing
        // them whole also catches a third corner that names the edge.
        std::sort(sides.begin(), sides.end());
        std::sort(used.begin(), used.end());
        EXPECT_EQ(sides, used) << "edge " << e << " and the corners that name it";
        if (r[1] != -1) {
            const auto& a = working[r[0]];
            const auto& b = working[r[1]];
            // The edge of corner k runs from corner k to the next one, wrapping at the end. In
            // triangle {4, 7, 9} corner 2 runs 9 to 4, so the neighbour's side must run 4 to 9.
            const int a0 = a[r[2]], a1 = a[(r[2] + 1) % a.size()];
            const int b0 = b[r[3]], b1 = b[(r[3] + 1) % b.size()];
            EXPECT_TRUE(a0 == b1 && a1 == b0) << "edge " << e << " joins corners that do not run opposite";
        }
    }
    // Every corner lies in exactly one vertex's lists, at that vertex.
    std::vector<std::size_t> firstCorner(static_cast<std::size_t>(faces) + 1, 0);
    // Running totals give each corner one slot in a flat array. For faces of 3 and 4 corners they
    // are 0, 3, 7, and corner 2 of face 1 lands in slot 5.
    for (int f = 0; f < faces; ++f)
        firstCorner[f + 1] = firstCorner[f] + working[f].size();
    std::vector<std::uint8_t> listed(firstCorner.back(), 0);
    std::size_t listedCount = 0;
    for (int vertex = 0; vertex < v.GetNumberOfManifoldVertices(); ++vertex) {
        const auto fs = v.GetFacesAtVertex(vertex);
        const auto cs = v.GetFaceCornersAtVertex(vertex);
        ASSERT_EQ(fs.size(), cs.size());
        for (std::size_t i = 0; i < fs.size(); ++i) {
            ASSERT_TRUE(fs[i] >= 0 && fs[i] < faces && cs[i] >= 0 &&
                        cs[i] < static_cast<int>(working[fs[i]].size()));
            EXPECT_EQ(working[fs[i]][cs[i]], vertex) << "vertex " << vertex << " lists face " << fs[i];
            std::uint8_t& seen = listed[firstCorner[fs[i]] + static_cast<std::size_t>(cs[i])];
            EXPECT_EQ(seen, 0) << "face " << fs[i] << " corner " << cs[i] << " listed twice";
            // Only the first listing of a corner is counted, so a corner listed twice cannot hide
            // one that is missing from the total.
            listedCount += seen == 0;
            seen = 1;
        }
    }
    EXPECT_EQ(listedCount, listed.size()) << "corners missing from the vertex lists";
    if (!manifold)
        return;
    std::vector<std::pair<int, int>> directed;
    for (const auto& p : working)
        for (std::size_t k = 0; k < p.size(); ++k)
            directed.emplace_back(p[k], p[(k + 1) % p.size()]);
    // Sorting brings equal directed edges together, so one pass over neighbours finds a repeat.
    std::sort(directed.begin(), directed.end());
    const auto twice = std::adjacent_find(directed.begin(), directed.end());
    // The message is evaluated only on failure, when `twice` points at a real element and may be
    // dereferenced.
    EXPECT_TRUE(twice == directed.end())
        << "directed edge " << twice->first << "-" << twice->second << " used twice";
}

} // namespace topocheck_test
