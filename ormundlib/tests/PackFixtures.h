#pragma once
// Generated islands for the packing tests and benchmarks: flat pieces made of unit-cell quads
// (rectangles, L shapes, rings with holes, slivers) and triangle-fan stars, each piece with its own
// positions and texture coordinates (so each is an island), scattered in UV and overlapping.

#include "ImportFixtures.h"
#include "ormundlib/math/CVector2.h"

#include <cmath>
#include <map>
#include <numbers>
#include <random>
#include <vector>

namespace NOMD::test {

struct SPieceBuilder {
    SArrays a;
    int base = 0;

    int Vert(double x, double y, double u, double v) {
        for (const double c : {x, y, 0.0})
            a.xyz.push_back(c);
        for (const double c : {u, v, 0.0})
            a.uvw.push_back(c);
        return base++;
    }
    void Poly(std::vector<int> ids) {
        a.sizes.push_back(int(ids.size()));
        for (const int i : ids)
            a.xyzIDs.push_back(i), a.uvwIDs.push_back(i);
    }
    // The cells (i, j) of a piece of cell size s, its UV moved by (du, dv) and turned by a, its 3D
    // placed at (px, 0).
    void Cells(const std::vector<std::pair<int, int>>& cells, double s, double du, double dv, double a,
               double px) {
        std::map<std::pair<int, int>, int> ids;
        const auto id = [&](int i, int j) {
            const auto key = std::make_pair(i, j);
            if (auto it = ids.find(key); it != ids.end())
                return it->second;
            const double x = i * s, y = j * s;
            const int v = Vert(px + x, y, du + std::cos(a) * x - std::sin(a) * y,
                               dv + std::sin(a) * x + std::cos(a) * y);
            ids[key] = v;
            return v;
        };
        for (const auto& [i, j] : cells)
            Poly({id(i, j), id(i + 1, j), id(i + 1, j + 1), id(i, j + 1)});
    }
    // One triangle, its own island: UV corners given, 3D laid flat at (px, 0).
    void Triangle(const CVector2 (&uv)[3], double px) {
        Poly({Vert(px, 0, uv[0].x, uv[0].y), Vert(px + 1, 0, uv[1].x, uv[1].y),
              Vert(px, 1, uv[2].x, uv[2].y)});
    }
    void Star(int points, double r0, double r1, double du, double dv, double px) {
        const int c = Vert(px, 0, du, dv);
        std::vector<int> rim;
        for (int k = 0; k < 2 * points; ++k) {
            const double a = std::numbers::pi * k / points, r = k % 2 ? r0 : r1;
            rim.push_back(
                Vert(px + r * std::cos(a), r * std::sin(a), du + r * std::cos(a), dv + r * std::sin(a)));
        }
        for (std::size_t k = 0; k < rim.size(); ++k)
            Poly({c, rim[k], rim[(k + 1) % rim.size()]});
    }
};

// n pieces of the five kinds, a few large among many small, all scattered over [0, 2]^2 in UV.
inline SArrays GeneratedIslands(int n, unsigned seed) {
    SPieceBuilder b;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> pos(0, 2), turn(0, 2 * std::numbers::pi);
    for (int k = 0; k < n; ++k) {
        const double s = (k % 17 == 0 ? 0.3 : 0.08) * (0.5 + pos(rng) / 2);
        const double du = pos(rng), dv = pos(rng), a = turn(rng), px = 3.0 * k;
        switch (k % 5) {
        case 0:
            b.Cells({{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 0}, {2, 1}}, s, du, dv, a, px); // rectangle
            break;
        case 1:
            b.Cells({{0, 0}, {1, 0}, {2, 0}, {0, 1}, {0, 2}}, s, du, dv, a, px); // L
            break;
        case 2: // ring around a one-cell hole
            b.Cells({{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}, s, du, dv, a, px);
            break;
        case 3:
            b.Star(5, s * 0.6, s * 1.6, du, dv, px);
            break;
        default:
            b.Cells({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}}, s * 0.4, du, dv, a,
                    px); // sliver
        }
    }
    return b.a;
}

// A few large pieces (a grid, a ring, a long strip) beside n one-triangle islands of every kind: tiny
// (down to 1e-5 of the large ones), slivers a hundred times longer than wide, at any angle, nearly
// flat ones; all scattered over the large ones.
inline SArrays TinyTrianglesBesideLargeIslands(int n, unsigned seed) {
    SPieceBuilder b;
    std::vector<std::pair<int, int>> grid, ring, strip;
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) {
            grid.emplace_back(i, j);
            if (i == 0 || j == 0 || i == 5 || j == 5)
                ring.emplace_back(i, j);
        }
    for (int i = 0; i < 30; ++i)
        strip.emplace_back(i, 0);
    b.Cells(grid, 0.1, 0.1, 0.1, 0.3, 0);
    b.Cells(ring, 0.08, 0.3, 0.2, 0, 3);
    b.Cells(strip, 0.03, 0.0, 0.5, 1.2, 6);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> pos(0, 1), turn(0, 2 * std::numbers::pi), expo(-5, -1.5);
    for (int k = 0; k < n; ++k) {
        const double size = std::pow(10.0, expo(rng)), a = turn(rng), x = pos(rng), y = pos(rng);
        double w = size, h = size;
        switch (k % 3) {
        case 1: // sliver
            h = size / 100;
            break;
        case 2: // nearly flat: the third corner almost on the first side
            h = size * 1e-7;
            break;
        default:
            break;
        }
        const CVector2 d(std::cos(a), std::sin(a)), e(-std::sin(a), std::cos(a));
        const CVector2 p(x, y);
        const CVector2 uv[3] = {p, p + d * w, p + d * (w * pos(rng)) + e * h};
        b.Triangle(uv, 3.0 * (k + 3));
    }
    return b.a;
}

} // namespace NOMD::test
