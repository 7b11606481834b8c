#pragma once
// Meshes with non-manifold damage made on purpose, reproducibly: glued duplicate faces, fins of three
// or more faces on an edge, flipped faces, pinched vertices, bow-ties between parts and merged
// polygons of mixed sizes.

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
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
    // Every use of one vertex becomes a use of another, far away in index order. Faces that then hold
    // a vertex twice are left out.
    void PinchVertices(Soup& s, int count) {
        std::vector<int> to(static_cast<std::size_t>(s.vertexCount));
        for (int v = 0; v < s.vertexCount; ++v)
            to[v] = v;
        for (int i = 0; i < count; ++i) {
            const int keep = Pick(s.vertexCount), gone = Pick(s.vertexCount);
            if (to[keep] == keep && to[gone] == gone)
                to[gone] = keep; // chains stay acyclic: both ends map to themselves
        }
        std::vector<std::vector<int>> kept;
        for (auto& p : s.polygons) {
            for (int& v : p)
                while (to[v] != v)
                    v = to[v];
            bool repeated = false;
            for (std::size_t a = 0; a < p.size(); ++a)
                for (std::size_t b = a + 1; b < p.size(); ++b)
                    repeated = repeated || p[a] == p[b];
            if (!repeated)
                kept.push_back(std::move(p));
        }
        s.polygons = std::move(kept);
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
        std::map<std::pair<int, int>, std::vector<std::size_t>> faceOf; // directed edge -> faces
        for (std::size_t f = 0; f < s.polygons.size(); ++f)
            for (std::size_t k = 0; k < s.polygons[f].size(); ++k)
                faceOf[{s.polygons[f][k], s.polygons[f][(k + 1) % s.polygons[f].size()]}].push_back(f);
        std::vector<std::uint8_t> merged(s.polygons.size(), 0);
        for (int i = 0; i < count; ++i) {
            const std::size_t f = static_cast<std::size_t>(Pick(s.polygons.size()));
            auto& p = s.polygons[f];
            if (p.size() != 3 || merged[f])
                continue;
            for (int k = 0; k < 3; ++k) {
                const int a = p[k], b = p[(k + 1) % 3];
                const auto ab = faceOf.find({a, b}), ba = faceOf.find({b, a});
                if (ab->second.size() != 1 || ba == faceOf.end() || ba->second.size() != 1)
                    continue;
                const std::size_t g = ba->second.front();
                const auto& q = s.polygons[g];
                if (g == f || merged[g] || q.size() != 3)
                    continue;
                int tip = -1;
                for (int j = 0; j < 3; ++j)
                    if (q[j] == b)
                        tip = q[(j + 2) % 3]; // q runs b, a, tip
                if (std::find(p.begin(), p.end(), tip) != p.end())
                    continue;
                p.insert(p.begin() + k + 1, tip);
                merged[f] = merged[g] = 1;
                s.polygons[g].clear();
                break;
            }
        }
        s.polygons.erase(std::remove_if(s.polygons.begin(), s.polygons.end(),
                                        [](const std::vector<int>& p) { return p.empty(); }),
                         s.polygons.end());
    }

private:
    std::mt19937 random_;
};

} // namespace topocheck_test
