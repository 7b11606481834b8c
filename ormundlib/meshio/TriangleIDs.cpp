/*
 * Finds the texture id of each triangle corner when the triangles are given by position ids alone.
 * A first pass over the polygon sizes works out how long every list must be and throws on a
 * mismatch, so the second pass can index without bounds checks. That pass walks the flat lists
 * polygon by polygon, looks up each triangle corner among its polygon's position ids and copies
 * the texture id at the same place.
 */
#include "ormundlib/meshio/CMeshIO.h"
#include "ormundlib/util/CEx.h"

#include <cstdint>
#include <string>

namespace NOMD {

namespace {

// A polygon of n corners splits into n - 2 triangles: a quad needs 6 triangle corners, a pentagon
// 9, fewer than 3 corners none.
std::uint64_t TriangleCornersOf(int n) {
    return n > 2 ? 3 * std::uint64_t(n - 2) : 0;
}

[[noreturn]] void BadList(const char* list, std::uint64_t given, std::uint64_t needed) {
    throw CEx(std::string("Bad formed ") + list + " list: it holds " + std::to_string(given) +
              " ids but the polygons need " + std::to_string(needed) + ".");
}

} // namespace

std::vector<int> GetTriangleUVWIDs(const std::vector<int>& sizes, const std::vector<int>& xyzIDs,
                                   const std::vector<int>& uvwIDs, const std::vector<int>& triXYZ,
                                   const std::vector<int>& unmapped) {
    std::vector<char> isUnmapped(sizes.size(), 0);
    // Ids outside the polygon range are ignored, and a repeated one changes nothing.
    for (const int p : unmapped)
        if (p >= 0 && std::size_t(p) < sizes.size())
            isUnmapped[std::size_t(p)] = 1;
    // The three lists must fit the polygons before any of them is read.
    std::uint64_t corners = 0, mappedCorners = 0, triCorners = 0, mappedTriCorners = 0;
    for (std::size_t p = 0; p < sizes.size(); ++p) {
        const int n = sizes[p];
        if (n < 0)
            throw CEx("Bad formed PolySizes list: polygon " + std::to_string(p) + " has a negative size.");
        corners += std::uint64_t(n);
        triCorners += TriangleCornersOf(n);
        if (!isUnmapped[p]) {
            mappedCorners += std::uint64_t(n);
            mappedTriCorners += TriangleCornersOf(n);
        }
    }
    if (xyzIDs.size() != corners)
        BadList("PolyXYZIDs", xyzIDs.size(), corners);
    if (uvwIDs.size() != mappedCorners)
        BadList("PolyUVWIDs", uvwIDs.size(), mappedCorners);
    if (triXYZ.size() != triCorners)
        BadList("TriangleXYZIDs", triXYZ.size(), triCorners);

    std::vector<int> out;
    out.reserve(mappedTriCorners);
    std::size_t s = 0, u = 0, t = 0; // position corner, texture corner, triangle corner
    for (std::size_t p = 0; p < sizes.size(); ++p) {
        const std::size_t n = std::size_t(sizes[p]);
        const std::size_t m = std::size_t(TriangleCornersOf(sizes[p]));
        if (!isUnmapped[p]) {
            for (std::size_t c = 0; c < m; ++c) {
                const int g = triXYZ[t + c];
                std::size_t k = 0;
                // With position ids 4, 7, 9, 2 and texture ids 10, 11, 12, 13, triangle corner 9
                // stops at k = 2 and yields 12. If an id repeats within the polygon, its first
                // corner is taken.
                while (k < n && xyzIDs[s + k] != g)
                    ++k;
                if (k == n)
                    throw CEx(
                        "Bad formed PolyXYZIDs and TriangleXYZIDs lists. A vertex ID present in "
                        "triangleXYZIDs is not found again into the corresponding polygon of PolyXYZIDs.");
                out.push_back(uvwIDs[u + k]);
            }
            // Unmapped polygons have no entries in uvwIDs, so u moves for mapped ones only, while
            // s and t move for every polygon.
            u += n;
        }
        s += n;
        t += m;
    }
    return out;
}

} // namespace NOMD
