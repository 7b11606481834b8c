#pragma once
// Generated islands for the packing tests and benchmarks: flat pieces made of unit-cell quads
// (rectangles, L shapes, rings with holes, slivers) and triangle-fan stars, each piece with its own
// positions and texture coordinates (so each is an island), scattered in UV and overlapping.

#include "ImportFixtures.h"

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

} // namespace NOMD::test
