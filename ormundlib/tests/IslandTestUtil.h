#pragma once
// Helpers of the tests of the mesh with islands: building from soups and the consistency of the
// islands with the mesh.

#include "MeshTestUtil.h"
#include "ormundlib/islands/CMultiMeshUV.h"

#include <gtest/gtest.h>

#include <sstream>

namespace NOMD::test {

inline void Build(CMultiMeshUV& m, const SSoup& s) {
    CProgress progress;
    m.Build(progress, s.positions, s.polygons);
}

// nx by ny quads without the quads whose lower corner is in [hx0, hx1) x [hy0, hy1).
inline SSoup GridWithHole(unsigned nx, unsigned ny, unsigned hx0, unsigned hx1, unsigned hy0, unsigned hy1) {
    SSoup grid = QuadGrid(nx, ny);
    SSoup s{grid.positions, {}};
    for (unsigned j = 0; j < ny; ++j)
        for (unsigned i = 0; i < nx; ++i)
            if (!(i >= hx0 && i < hx1 && j >= hy0 && j < hy1))
                s.polygons.push_back(grid.polygons[j * nx + i]);
    return s;
}

// An open square tube of four quads between the rims z = 0 and z = 1 (both rims equally long).
inline SSoup SquareTube() {
    SSoup tube;
    const double rim[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    for (unsigned j = 0; j < 2; ++j)
        for (unsigned i = 0; i < 4; ++i)
            tube.positions.emplace_back(rim[i][0], rim[i][1], double(j));
    for (unsigned i = 0; i < 4; ++i)
        tube.polygons.push_back(Loop({i, (i + 1) % 4, 4 + (i + 1) % 4, 4 + i}));
    return tube;
}

inline CSubMesh& Island(CMultiMeshUV& m, unsigned i) {
    CSubMesh* island = m.GetIsland(i);
    if (!island)
        throw CEx("no island " + std::to_string(i));
    return *island;
}

// Every island lists its elements at the positions its maps give, every triangle belongs to
// exactly one island, and the root group lists every island.
inline ::testing::AssertionResult IslandInvariants(CMultiMeshUV& m) {
    std::ostringstream err;
    const unsigned n = m.GetIslandNB();
    if (m.GetIslandTris().size() != n)
        err << m.GetIslandTris().size() << " triangle lists for " << n << " islands\n";
    const auto check = [&](const char* kind, const CMultiMeshUV::IslandPosMap& map, unsigned count,
                           unsigned i, unsigned pos, unsigned id) {
        if (id >= count || id >= map.size())
            err << "island " << i << " lists " << kind << " " << id << " out of range\n";
        else if (map[id].island != i || map[id].pos != pos)
            err << kind << " " << id << " maps to (" << map[id].island << ", " << map[id].pos
                << ") but island " << i << " lists it at " << pos << "\n";
    };
    std::vector<unsigned> owners(m.GetTriNB(), 0);
    for (unsigned i = 0; i < n && i < m.GetIslandTris().size(); ++i) {
        const CSubMesh& island = Island(m, i);
        if (island.GetIslandIndex() != int(i))
            err << "island " << i << " has index " << island.GetIslandIndex() << "\n";
        for (unsigned p = 0; p < island.GetVertNB(); ++p)
            check("vertex", m.GetVertIslandMap(), m.GetVertNB(), i, p, island.GetVertIDs()[p]);
        for (unsigned p = 0; p < island.GetEdgeNB(); ++p)
            check("edge", m.GetEdgeIslandMap(), m.GetEdgeNB(), i, p, island.GetEdgeIDs()[p]);
        for (unsigned p = 0; p < island.GetPolyNB(); ++p)
            check("polygon", m.GetPolyIslandMap(), m.GetPolyNB(), i, p, island.GetPolyIDs()[p]);
        const std::vector<unsigned>& tris = m.GetIslandTris()[i];
        for (unsigned p = 0; p < tris.size(); ++p) {
            check("triangle", m.GetTriIslandMap(), m.GetTriNB(), i, p, tris[p]);
            if (tris[p] < owners.size())
                ++owners[tris[p]];
        }
    }
    for (unsigned t = 0; t < owners.size(); ++t)
        if (owners[t] != 1)
            err << "triangle " << t << " belongs to " << owners[t] << " islands\n";
    const std::vector<int> root = m.GetInts("RootGroup.IslandIDs");
    if (root.size() != n)
        err << "the root group lists " << root.size() << " islands of " << n << "\n";
    for (unsigned i = 0; i < root.size(); ++i)
        if (root[i] != int(i))
            err << "the root group lists " << root[i] << " at " << i << "\n";
    for (const auto* map :
         {&m.GetVertIslandMap(), &m.GetTriIslandMap(), &m.GetEdgeIslandMap(), &m.GetPolyIslandMap()})
        for (const SIslandPos& p : *map)
            if (p.island != kNoID && p.island >= n)
                err << "a map names island " << p.island << " of " << n << "\n";
    const std::string text = err.str();
    return text.empty() ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << text;
}

} // namespace NOMD::test
