#pragma once
// Meshes with non-manifold damage made on purpose, reproducibly: glued duplicate faces, fins of three
// or more faces on an edge, flipped faces, pinched vertices, bow-ties between parts and merged
// polygons of mixed sizes.

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace topocheck_test {

struct Soup {
    std::vector<std::vector<int>> polygons;
    int vertexCount = 0;
};

// A grid of quads over (columns + 1) x (rows + 1) vertices.
inline Soup QuadGrid(int columns, int rows) {
    Soup s;
    s.vertexCount = (columns + 1) * (rows + 1);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const int a = r * (columns + 1) + c;
            s.polygons.push_back({a, a + 1, a + columns + 2, a + columns + 1});
        }
    return s;
}

class Damage {
public:
    explicit Damage(std::uint32_t seed) : random_(seed) {}

    int Pick(std::size_t count) {
        return std::uniform_int_distribution<int>(0, static_cast<int>(count) - 1)(random_);
    }

    // A copy of a face glued onto it, in the same orientation.
    void GlueDuplicates(Soup& s, int count) {
        for (int i = 0; i < count; ++i)
            s.polygons.push_back(s.polygons[Pick(s.polygons.size())]);
    }
    // `fins` extra triangles on one edge of a face, each to a new vertex, alternating orientations.
    void AddFins(Soup& s, int count, int fins) {
        for (int i = 0; i < count; ++i) {
            const auto p = s.polygons[Pick(s.polygons.size())];
            const int k = Pick(p.size()), a = p[k], b = p[(k + 1) % p.size()];
            for (int j = 0; j < fins; ++j) {
                const int tip = s.vertexCount++;
                s.polygons.push_back(j % 2 == 0 ? std::vector<int>{a, b, tip} : std::vector<int>{b, a, tip});
            }
        }
    }
    void FlipFaces(Soup& s, int count) {
        for (int i = 0; i < count; ++i) {
            auto& p = s.polygons[Pick(s.polygons.size())];
            std::reverse(p.begin(), p.end());
        }
    }
    // Every use of one vertex becomes a use of another, far away in index order.
    void PinchVertices(Soup& s, int count) {
        for (int i = 0; i < count; ++i) {
            const int keep = Pick(s.vertexCount), gone = Pick(s.vertexCount);
            if (keep == gone)
                continue;
            for (auto& p : s.polygons) {
                std::replace(p.begin(), p.end(), gone, keep);
                // A face that now holds the vertex twice in a row would be a degenerate corner.
                for (std::size_t k = 0; k < p.size() && p.size() > 3;)
                    if (p[k] == p[(k + 1) % p.size()])
                        p.erase(p.begin() + static_cast<std::ptrdiff_t>(k));
                    else
                        ++k;
            }
            s.polygons.erase(std::remove_if(s.polygons.begin(), s.polygons.end(),
                                            [](const std::vector<int>& p) {
                                                return std::set<int>(p.begin(), p.end()).size() < 3 ||
                                                       std::set<int>(p.begin(), p.end()).size() != p.size();
                                            }),
                             s.polygons.end());
        }
    }
    // A separate tetrahedron that shares one vertex of the mesh.
    void BowTieParts(Soup& s, int count) {
        for (int i = 0; i < count; ++i) {
            const int shared = s.polygons[Pick(s.polygons.size())][0];
            const int a = s.vertexCount, b = a + 1, c = a + 2;
            s.vertexCount += 3;
            s.polygons.push_back({shared, b, a});
            s.polygons.push_back({shared, c, b});
            s.polygons.push_back({shared, a, c});
            s.polygons.push_back({a, b, c});
        }
    }
    // Triangles merged with a neighbour across a manifold edge into quads.
    void MergeTriangles(Soup& s, int count) {
        for (int i = 0; i < count; ++i) {
            const std::size_t f = static_cast<std::size_t>(Pick(s.polygons.size()));
            auto& p = s.polygons[f];
            if (p.size() != 3)
                continue;
            for (std::size_t g = 0; g < s.polygons.size(); ++g) {
                auto& q = s.polygons[g];
                if (g == f || q.size() != 3)
                    continue;
                for (int k = 0; k < 3; ++k) {
                    const int a = p[k], b = p[(k + 1) % 3];
                    for (int j = 0; j < 3; ++j) {
                        if (q[j] == b && q[(j + 1) % 3] == a) {
                            const int tip = q[(j + 2) % 3];
                            if (std::find(p.begin(), p.end(), tip) != p.end())
                                continue;
                            p.insert(p.begin() + k + 1, tip);
                            s.polygons.erase(s.polygons.begin() + static_cast<std::ptrdiff_t>(g));
                            return MergeTriangles(s, count - i - 1);
                        }
                    }
                }
            }
        }
    }

private:
    std::mt19937 random_;
};

} // namespace topocheck_test
