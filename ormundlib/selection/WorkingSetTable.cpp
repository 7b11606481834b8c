/*
 * Turns the current selection into a table of islands or property sets. The selection is first
 * reduced to a set of triangles, whichever primitive type it is made of; that set is then cut down
 * to one side of the symmetry plane if asked, and the mesh builds the property sets from it.
 * Selected islands without symmetry skip this and are listed whole, as are the islands used when
 * the set ends up empty.
 */
#include "ormundlib/selection/WorkingSetTable.h"

#include "ormundlib/islands/CSubMesh.h"

#include <string>
#include <vector>

namespace NOMD {

namespace {

using namespace MeshFlags;

constexpr unsigned kShownSelected = kVisible | kSelected;

bool Has(unsigned flags, unsigned mask) { return (flags & mask) == mask; }

// Entries are named by position in the list, not by island index: islands 3 and 7 become "0" and
// "1".
CRef IslandTable(const CMultiMeshUV& mesh, const std::vector<unsigned>& islands) {
    CRef table(VT_TABLE, none);
    const CTable& all = mesh.Get("Islands").GetTable();
    for (std::size_t k = 0; k < islands.size(); ++k)
        table->Add(std::to_string(k), all.GetAt(islands[k]));
    return table;
}

// The triangles of every polygon whose elements all pass the test.
template <class Test>
void AddPolysWhere(const CMultiMeshUV& mesh, CMultiMeshUV::TriSet& set, const Test& test) {
    std::vector<unsigned> tris;
    for (unsigned p = 0; p < mesh.GetPolyNB(); ++p) {
        const CPolyUV& poly = mesh.GetPoly(p);
        bool all = true;
        for (unsigned k = 0; k < poly.edges.size() && all; ++k)
            all = test(poly, k);
        if (!all)
            continue;
        poly.GetTriIDs(tris);
        set.insert(tris.begin(), tris.end());
    }
}

} // namespace

CRef CreateWorkingSetTable(CMultiMeshUV& mesh, PRIMTYPES type, bool symmetric) {
    symmetric = symmetric && mesh.Exists("SymPlane.Enabled") && mesh.GetBool("SymPlane.Enabled");
    CMultiMeshUV::TriSet set;
    std::vector<unsigned> islands;
    switch (type) {
    case PRIM_ISLAND:
        mesh.GetIslandIndices(islands, true, true, true);
        if (!symmetric)
            return IslandTable(mesh, islands);
        // Symmetry can cut through an island, so the islands are broken down into triangles that
        // can be filtered one by one.
        for (const unsigned i : islands)
            for (unsigned k = 0; k < mesh.GetIslandTriNB(i); ++k)
                set.insert(mesh.GetIslandTris()[i][k]);
        break;
    case PRIM_TRIANGLE:
        for (unsigned t = 0; t < mesh.GetTriNB(); ++t)
            if (Has(mesh.GetTri(t).flags, kShownSelected))
                set.insert(t);
        break;
    case PRIM_EDGE:
        AddPolysWhere(mesh, set, [&](const CPolyUV& poly, unsigned k) {
            const unsigned f = mesh.GetEdge(poly.edges[k]).flags;
            // A diagonal lies inside a polygon and passes whatever its selection, or it would keep
            // a polygon with all its sides selected from being taken.
            return Has(f, kShownSelected) || (f & kEdgeDiagonal);
        });
        break;
    case PRIM_VERTEX:
        AddPolysWhere(mesh, set, [&](const CPolyUV& poly, unsigned k) {
            const unsigned v = poly.GetVertID(k);
            return v < mesh.GetVertNB() && Has(mesh.GetVert(v).flags, kShownSelected);
        });
        break;
    default: break;
    }
    // This runs before the empty test, so a selection wholly on the other side also leads to the
    // fallback below.
    if (symmetric)
        std::erase_if(set, [&](unsigned t) { return !(mesh.GetTri(t).flags & kTriSymNormalSide); });
    if (!set.empty())
        return mesh.CreatePropSetTable(set);
    mesh.GetIslandIndices(islands, false, true, true);
    return IslandTable(mesh, islands);
}

} // namespace NOMD
