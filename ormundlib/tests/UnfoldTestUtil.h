#pragma once
// Cut meshes for the solver tests (a cut cylinder, a hemisphere, a flat disk, an OFF file cut along
// a seam selection) as the host's import arrays, and the measures of an engine mesh's layout.

#include "ImportFixtures.h"
#include "ormundlib/api/COrmundAPI.h"
#include "ormundlib/islands/CMultiMeshUV.h"
#include "ormundlib/mesh/CTriUV.h"
#include "ormundlib/mesh/CVertexUV.h"
#include "ormundlib/quality/LayoutMeasures.h"

#include <cmath>
#include <fstream>
#include <map>
#include <numeric>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace NOMD::test {

// A triangle mesh cut open: positions, triangles on them, and per corner a texture id (corners
// that share a texture id are joined in UV).
struct SCutMesh {
    std::vector<double> xyz; // 3 per position
    std::vector<int> tris;   // 3 position ids per triangle
    std::vector<int> texIDs; // 3 texture ids per triangle
    std::vector<double> uvw; // 3 per texture id

    SArrays Arrays() const {
        SArrays a;
        a.xyz = xyz;
        a.xyzIDs = tris;
        a.uvwIDs = texIDs;
        a.uvw = uvw;
        a.sizes.assign(tris.size() / 3, 3);
        return a;
    }
    // Texture coordinates from the positions, lifted off the plane so that the island counts as not
    // flat; each texture id a little apart so that no two of them coincide.
    void UVWFromPositions() {
        const int n = texIDs.empty() ? 0 : *std::max_element(texIDs.begin(), texIDs.end()) + 1;
        uvw.assign(3 * std::size_t(n), 0.0);
        for (std::size_t c = 0; c < texIDs.size(); ++c)
            for (int k = 0; k < 3; ++k)
                uvw[3 * std::size_t(texIDs[c]) + std::size_t(k)] =
                    xyz[3 * std::size_t(tris[c]) + std::size_t(k)];
        for (int t = 0; t < n; ++t)
            uvw[3 * std::size_t(t) + 2] += 0.5 + 1e-4 * t;
    }
};

// A cylinder of radius r and height h cut along one generator: nu segments round, nv rows.
inline SCutMesh CutCylinder(unsigned nu, unsigned nv, double r = 1, double h = 2) {
    SCutMesh m;
    for (unsigned j = 0; j <= nv; ++j)
        for (unsigned i = 0; i < nu; ++i) {
            const double a = 2 * M_PI * i / nu;
            m.xyz.insert(m.xyz.end(), {r * std::cos(a), r * std::sin(a), h * j / nv});
        }
    auto pos = [&](unsigned i, unsigned j) { return int(j * nu + i % nu); };
    auto tex = [&](unsigned i, unsigned j) { return int(j * (nu + 1) + i); };
    for (unsigned j = 0; j < nv; ++j)
        for (unsigned i = 0; i < nu; ++i) {
            m.tris.insert(m.tris.end(), {pos(i, j), pos(i + 1, j), pos(i + 1, j + 1), pos(i, j),
                                         pos(i + 1, j + 1), pos(i, j + 1)});
            m.texIDs.insert(m.texIDs.end(), {tex(i, j), tex(i + 1, j), tex(i + 1, j + 1), tex(i, j),
                                             tex(i + 1, j + 1), tex(i, j + 1)});
        }
    m.UVWFromPositions();
    return m;
}

// A polar grid: a pole and nr rings of na points; lifted onto the unit hemisphere, or flat (a disk).
inline SCutMesh PolarDisk(unsigned nr, unsigned na, bool hemisphere) {
    SCutMesh m;
    m.xyz = {0, 0, hemisphere ? 1.0 : 0.0};
    for (unsigned i = 1; i <= nr; ++i)
        for (unsigned j = 0; j < na; ++j) {
            const double phi = M_PI / 2 * i / nr, a = 2 * M_PI * (j + 0.5 * (i % 2)) / na;
            const double r = hemisphere ? std::sin(phi) : double(i) / nr;
            m.xyz.insert(m.xyz.end(), {r * std::cos(a), r * std::sin(a), hemisphere ? std::cos(phi) : 0.0});
        }
    auto at = [&](unsigned i, unsigned j) { return i == 0 ? 0 : int(1 + (i - 1) * na + j % na); };
    for (unsigned j = 0; j < na; ++j)
        m.tris.insert(m.tris.end(), {0, at(1, j), at(1, j + 1)});
    for (unsigned i = 1; i < nr; ++i)
        for (unsigned j = 0; j < na; ++j) {
            // Odd rings are turned by half a step: the diagonals follow.
            const int a = at(i, j), b = at(i, j + 1), c = at(i + 1, j), d = at(i + 1, j + 1);
            if (i % 2)
                m.tris.insert(m.tris.end(), {a, d, b, a, c, d});
            else
                m.tris.insert(m.tris.end(), {a, c, b, b, c, d});
        }
    m.texIDs = m.tris;
    m.UVWFromPositions();
    return m;
}

// An OFF file's triangles cut along the edges of a seam selection (its third line: pairs of vertex
// ids): corners round a vertex share a texture id unless a seam edge separates them.
inline bool LoadCutOff(const std::string& off, const std::string& selection, SCutMesh& m) {
    std::ifstream in(off);
    std::string head;
    unsigned nv = 0, nf = 0, ne = 0;
    if (!(in >> head >> nv >> nf >> ne) || head != "OFF")
        return false;
    m.xyz.resize(3 * std::size_t(nv));
    for (double& c : m.xyz)
        in >> c;
    for (unsigned f = 0; f < nf; ++f) {
        unsigned k = 0;
        int a = 0, b = 0, c = 0;
        in >> k >> a >> b >> c;
        if (k != 3)
            return false;
        m.tris.insert(m.tris.end(), {a, b, c});
    }
    std::ifstream sel(selection);
    std::string lines[3];
    for (std::string& l : lines)
        std::getline(sel, l);
    std::set<std::pair<int, int>> seams;
    std::istringstream edges(lines[2]);
    for (int a = 0, b = 0; edges >> a >> b;)
        seams.insert({std::min(a, b), std::max(a, b)});
    if (seams.empty()) {
        // A selection of cone vertices only: the seam joins them by shortest paths.
        std::istringstream cones(lines[0]);
        std::vector<int> cone;
        for (int v = 0; cones >> v;)
            cone.push_back(v);
        std::vector<std::vector<std::pair<int, double>>> graph(nv);
        for (std::size_t t = 0; t < m.tris.size(); t += 3)
            for (int k = 0; k < 3; ++k) {
                const int a = m.tris[t + std::size_t(k)], b = m.tris[t + std::size_t((k + 1) % 3)];
                const CVector3 pa(m.xyz[3 * std::size_t(a)], m.xyz[3 * std::size_t(a) + 1],
                                  m.xyz[3 * std::size_t(a) + 2]);
                const CVector3 pb(m.xyz[3 * std::size_t(b)], m.xyz[3 * std::size_t(b) + 1],
                                  m.xyz[3 * std::size_t(b) + 2]);
                graph[std::size_t(a)].push_back({b, pa.Dist(pb)});
            }
        for (std::size_t c = 1; c < cone.size(); ++c) {
            std::vector<double> dist(nv, 1e300);
            std::vector<int> from(nv, -1);
            std::set<std::pair<double, int>> queue{{0.0, cone[c - 1]}};
            dist[std::size_t(cone[c - 1])] = 0;
            while (!queue.empty()) {
                const auto [d, v] = *queue.begin();
                queue.erase(queue.begin());
                for (const auto& [w, len] : graph[std::size_t(v)])
                    if (d + len < dist[std::size_t(w)]) {
                        queue.erase({dist[std::size_t(w)], w});
                        dist[std::size_t(w)] = d + len;
                        from[std::size_t(w)] = v;
                        queue.insert({dist[std::size_t(w)], w});
                    }
            }
            for (int v = cone[c]; from[std::size_t(v)] != -1; v = from[std::size_t(v)])
                seams.insert({std::min(v, from[std::size_t(v)]), std::max(v, from[std::size_t(v)])});
        }
    }
    // Union of corners across edges that are not seams.
    const std::size_t corners = m.tris.size();
    std::vector<std::size_t> parent(corners);
    std::iota(parent.begin(), parent.end(), 0);
    auto find = [&](std::size_t x) {
        while (parent[x] != x)
            x = parent[x] = parent[parent[x]];
        return x;
    };
    std::map<std::pair<int, int>, std::vector<std::size_t>> edgeCorners; // edge -> corners of its start
    for (std::size_t t = 0; t < corners / 3; ++t)
        for (int k = 0; k < 3; ++k) {
            const int a = m.tris[3 * t + std::size_t(k)], b = m.tris[3 * t + std::size_t((k + 1) % 3)];
            edgeCorners[{std::min(a, b), std::max(a, b)}].push_back(3 * t + std::size_t(k));
        }
    for (const auto& [edge, list] : edgeCorners) {
        if (list.size() != 2 || seams.count(edge))
            continue;
        // Corner k of one triangle runs a -> b, the other's b -> a: join equal positions.
        const std::size_t c0 = list[0], c1 = list[1];
        const std::size_t n0 = c0 - c0 % 3 + (c0 % 3 + 1) % 3, n1 = c1 - c1 % 3 + (c1 % 3 + 1) % 3;
        parent[find(c0)] = find(n1);
        parent[find(n0)] = find(c1);
    }
    std::map<std::size_t, int> ids;
    m.texIDs.resize(corners);
    for (std::size_t c = 0; c < corners; ++c) {
        const auto [it, added] = ids.insert({find(c), int(ids.size())});
        m.texIDs[c] = it->second;
    }
    m.UVWFromPositions();
    return true;
}

// The measures of the mesh's layout (fill-ins left out).
inline SLayoutMeasures Measure(const CMeshUV& mesh) {
    return MeasureLayout(LayoutOf(mesh));
}

// "ProcessNonFlats" with the guards on, and the given settings.
inline CRef UnfoldParams(int iterations, bool guards = true) {
    CRef p(VT_TABLE, none);
    p->Add("ProcessNonFlats", CRef(true, none));
    p->Add("TriangleFlips", CRef(guards, none));
    p->Add("BorderIntersections", CRef(guards, none));
    p->Add("Iterations", CRef(iterations, none));
    // The overlap guard's margin is in UV units: small against the test meshes.
    p->Add("RoomSpace", CRef(1e-4, none));
    return p;
}

} // namespace NOMD::test
