#pragma once
// Meshes as the host hands them to the Import task: flat arrays of polygon sizes, position ids,
// positions, texture ids and texture coordinates, and the parameter tree that carries them.

#include "ormundlib/value/CVal.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace NOMD::test {

struct SArrays {
    std::vector<int> sizes, xyzIDs, uvwIDs;
    std::vector<double> xyz, uvw;
    std::vector<int> triangles; // "Data.TriangleXYZIDs" when not empty
    std::vector<int> unmapped;  // "Data.UnmappedPolyIDs" when not empty

    // {"Data" = {...}} for the Import task.
    CRef Params() const {
        CRef p(VT_TABLE, none);
        p->Add("Data.PolySizes", CRef(sizes, none));
        p->Add("Data.PolyXYZIDs", CRef(xyzIDs, none));
        p->Add("Data.CoordsXYZ", CRef(xyz, none));
        p->Add("Data.PolyUVWIDs", CRef(uvwIDs, none));
        p->Add("Data.CoordsUVW", CRef(uvw, none));
        if (!triangles.empty())
            p->Add("Data.TriangleXYZIDs", CRef(triangles, none));
        if (!unmapped.empty())
            p->Add("Data.UnmappedPolyIDs", CRef(unmapped, none));
        return p;
    }

    // Every quad split along its first diagonal, in position ids.
    void TriangulateQuads() {
        triangles.clear();
        std::size_t c = 0;
        for (const int n : sizes) {
            for (int k = 1; k + 1 < n; ++k)
                for (const int corner : {0, k, k + 1})
                    triangles.push_back(xyzIDs[c + std::size_t(corner)]);
            c += std::size_t(n);
        }
    }
};

// The unit cube, its faces counter-clockwise seen from outside.
inline void CubePositions(SArrays& a) {
    a.xyz = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1};
    a.sizes = {4, 4, 4, 4, 4, 4};
    // front (y = 0), top (z = 1), back (y = 1), bottom (z = 0), left (x = 0), right (x = 1)
    a.xyzIDs = {0, 1, 5, 4, 4, 5, 6, 7, 2, 3, 7, 6, 0, 3, 2, 1, 0, 4, 7, 3, 1, 2, 6, 5};
}

// The cube unfolded as a cross in one island: a column of front, top, back and bottom with left and
// right beside the top. 14 texture coordinates; 5 cube edges inside the island, 7 seams.
inline SArrays Cube14() {
    SArrays a;
    CubePositions(a);
    // Texture coordinate of each (u, v) grid point, in quarter units.
    const int uv[][2] = {{1, 0}, {2, 0}, {1, 1}, {2, 1}, {1, 2}, {2, 2}, {1, 3},
                         {2, 3}, {1, 4}, {2, 4}, {0, 1}, {0, 2}, {3, 1}, {3, 2}};
    for (const auto& p : uv)
        for (const double c : {p[0] / 4.0, p[1] / 4.0, 0.0})
            a.uvw.push_back(c);
    a.uvwIDs = {0, 1, 3, 2, 2, 3, 5, 4, 7, 6, 4, 5, 8, 6, 7, 9, 10, 2, 4, 11, 12, 13, 5, 3};
    return a;
}

// Every face an island of its own: 24 texture coordinates, all 12 cube edges seams.
inline SArrays Cube24() {
    SArrays a;
    CubePositions(a);
    for (int f = 0; f < 6; ++f) {
        const double u = 0.15 * f;
        for (const double c : {u, 0.0, 0.0, u + 0.1, 0.0, 0.0, u + 0.1, 0.1, 0.0, u, 0.1, 0.0})
            a.uvw.push_back(c);
        for (int k = 0; k < 4; ++k)
            a.uvwIDs.push_back(4 * f + k);
    }
    return a;
}

// nx by ny quads in the z = 0 plane, laid out in UV as tiles of t by t quads, each tile with texture
// coordinates of its own, so that the tile borders are seams.
inline SArrays SeamedGrid(int nx, int ny, int t) {
    SArrays a;
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i)
            for (const double c : {double(i), double(j), 0.0})
                a.xyz.push_back(c);
    const int tilesX = (nx + t - 1) / t, tilesY = (ny + t - 1) / t;
    std::vector<int> tileBase(std::size_t(tilesX) * tilesY);
    int uvNB = 0;
    for (int b = 0; b < tilesY; ++b)
        for (int c = 0; c < tilesX; ++c) {
            const int w = std::min(t, nx - c * t), h = std::min(t, ny - b * t);
            tileBase[std::size_t(b) * tilesX + c] = uvNB;
            for (int j = 0; j <= h; ++j)
                for (int i = 0; i <= w; ++i)
                    for (const double v : {(c * (t + 1) + i) / double(nx + tilesX),
                                           (b * (t + 1) + j) / double(ny + tilesY), 0.0})
                        a.uvw.push_back(v);
            uvNB += (w + 1) * (h + 1);
        }
    const auto uvID = [&](int i, int j, int c, int b) {
        const int w = std::min(t, nx - c * t);
        return tileBase[std::size_t(b) * tilesX + c] + (j - b * t) * (w + 1) + (i - c * t);
    };
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            a.sizes.push_back(4);
            const int c = i / t, b = j / t;
            for (const auto& [di, dj] :
                 {std::pair{0, 0}, std::pair{1, 0}, std::pair{1, 1}, std::pair{0, 1}}) {
                a.xyzIDs.push_back((j + dj) * (nx + 1) + i + di);
                a.uvwIDs.push_back(uvID(i + di, j + dj, c, b));
            }
        }
    return a;
}

} // namespace NOMD::test
