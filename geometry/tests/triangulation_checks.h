#pragma once
// What a triangulation of a polygon must be: n - 3 diagonals that are diagonals, none twice and none
// crossing another, and for a simple planar polygon triangles that cover it exactly once.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

namespace triangulation_checks {

using Flat = std::vector<std::pair<double, double>>;

// Every pair joins two corners that are not neighbours, no pair repeats, and no two pairs cross.
inline testing::AssertionResult ValidDiagonals(const std::vector<int>& d, int n) {
    if (d.size() != 2 * static_cast<std::size_t>(std::max(n - 3, 0)))
        return testing::AssertionFailure() << d.size() / 2 << " diagonals for " << n << " corners";
    std::vector<std::pair<int, int>> pairs;
    for (std::size_t i = 0; i + 1 < d.size(); i += 2) {
        const int a = d[i], b = d[i + 1];
        if (a < 0 || a >= n || b < 0 || b >= n || a == b || (a + 1) % n == b || (b + 1) % n == a)
            return testing::AssertionFailure() << "pair (" << a << ", " << b << ") is not a diagonal";
        pairs.push_back(std::minmax(a, b));
    }
    std::sort(pairs.begin(), pairs.end());
    if (std::adjacent_find(pairs.begin(), pairs.end()) != pairs.end())
        return testing::AssertionFailure() << "a pair repeats";
    // Non-crossing pairs nest like brackets: walking the corners, every diagonal that starts at a
    // corner ends before any diagonal opened earlier does.
    std::vector<std::vector<int>> ends(static_cast<std::size_t>(n));
    for (const auto& [a, b] : pairs)
        ends[a].push_back(b);
    std::vector<int> open, openEnding(static_cast<std::size_t>(n), 0);
    for (int c = 0; c < n; ++c) {
        while (!open.empty() && open.back() == c) {
            open.pop_back();
            --openEnding[c];
        }
        if (openEnding[c] > 0)
            return testing::AssertionFailure() << "a diagonal ending at " << c << " crosses another";
        auto& e = ends[c];
        std::sort(e.begin(), e.end(), std::greater<int>());
        for (const int b : e) {
            if (!open.empty() && b > open.back())
                return testing::AssertionFailure()
                       << "(" << c << ", " << b << ") crosses a diagonal ending at " << open.back();
            open.push_back(b);
            ++openEnding[b];
        }
    }
    return testing::AssertionSuccess();
}

// Uncrosses a closed chain by reversing runs until no two edges cross: random points joined in random
// order become a simple polygon with deep pockets, far from star-shaped.
inline void Untangle(Flat& p) {
    const int n = static_cast<int>(p.size());
    const auto orient = [](const auto& a, const auto& b, const auto& c) {
        const double v =
            (b.first - a.first) * (c.second - a.second) - (b.second - a.second) * (c.first - a.first);
        return (v > 0) - (v < 0);
    };
    for (bool changed = true; changed;) {
        changed = false;
        for (int i = 0; i < n; ++i)
            for (int j = i + 2; j < n; ++j) {
                if (i == 0 && j == n - 1)
                    continue;
                const auto &a = p[i], &b = p[i + 1], &c = p[j], &d = p[(j + 1) % n];
                if (orient(a, b, c) * orient(a, b, d) < 0 && orient(c, d, a) * orient(c, d, b) < 0) {
                    std::reverse(p.begin() + i + 1, p.begin() + j + 1);
                    changed = true;
                }
            }
    }
}

inline double Cross(const std::pair<double, double>& a, const std::pair<double, double>& b,
                    const std::pair<double, double>& c) {
    return (b.first - a.first) * (c.second - a.second) - (b.second - a.second) * (c.first - a.first);
}

inline double SignedArea(const Flat& p) {
    double s = 0;
    for (std::size_t i = 0; i < p.size(); ++i)
        s += Cross(p[0], p[i], p[(i + 1) % p.size()]);
    return s / 2;
}

// Crossing number of the point against the polygon's edges.
inline bool Inside(const Flat& p, double x, double y) {
    bool inside = false;
    for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
        const auto& [xi, yi] = p[i];
        const auto& [xj, yj] = p[j];
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
            inside = !inside;
    }
    return inside;
}

// The triangles (corner numbers, three a triangle, as GetTriangles gives them) of a simple polygon
// with the corners `flat` in its plane: none turns the other way round, their areas add up to the
// polygon's, and each of a few hundred random points is covered once inside and not at all outside.
inline testing::AssertionResult CoversOnce(const Flat& flat, const std::vector<int>& tri) {
    const double area = SignedArea(flat);
    const double orientation = area < 0 ? -1 : 1;
    double lo[2] = {flat[0].first, flat[0].second}, hi[2] = {lo[0], lo[1]};
    for (const auto& [x, y] : flat) {
        lo[0] = std::min(lo[0], x);
        lo[1] = std::min(lo[1], y);
        hi[0] = std::max(hi[0], x);
        hi[1] = std::max(hi[1], y);
    }
    const double size = std::max(hi[0] - lo[0], hi[1] - lo[1]);
    int reversed = 0;
    double sum = 0;
    for (std::size_t t = 0; t + 2 < tri.size(); t += 3) {
        const double a = orientation * Cross(flat[tri[t]], flat[tri[t + 1]], flat[tri[t + 2]]) / 2;
        sum += std::fabs(a);
        if (a < -1e-13 * size * size)
            ++reversed;
    }
    if (reversed > 0)
        return testing::AssertionFailure() << reversed << " triangles turn the other way round";
    if (std::fabs(sum - std::fabs(area)) > 1e-9 * std::fabs(area))
        return testing::AssertionFailure()
               << "the triangles' areas add up to " << sum << ", the polygon's is " << std::fabs(area) << " ("
               << (sum / std::fabs(area) - 1) * 100 << " % more)";
    std::mt19937 rng(static_cast<unsigned>(flat.size()));
    std::uniform_real_distribution<double> ux(lo[0], hi[0]), uy(lo[1], hi[1]);
    for (int k = 0; k < 256; ++k) {
        const std::pair<double, double> q(ux(rng), uy(rng));
        int covered = 0;
        for (std::size_t t = 0; t + 2 < tri.size(); t += 3) {
            const auto& a = flat[tri[t]];
            const auto& b = flat[tri[t + 1]];
            const auto& c = flat[tri[t + 2]];
            const double s = orientation;
            covered += s * Cross(a, b, q) > 0 && s * Cross(b, c, q) > 0 && s * Cross(c, a, q) > 0;
        }
        const int expected = Inside(flat, q.first, q.second) ? 1 : 0;
        if (covered != expected)
            return testing::AssertionFailure()
                   << "the point (" << q.first << ", " << q.second << ") is covered " << covered << " times, "
                   << expected << " expected";
    }
    return testing::AssertionSuccess();
}

} // namespace triangulation_checks
