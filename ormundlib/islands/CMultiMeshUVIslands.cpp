/*
 * Splits the mesh's triangles into islands connected across edges that have exactly two triangles,
 * and builds a CSubMesh for each. BuildIslands partitions first, then collects each island's
 * elements, records their positions in the four island maps, and only then lets the island fill
 * its holes, which calls back into AddFillIn. Triangle lists, maps, island table and root IDs
 * share one numbering and are rebuilt or cleared together. The property set methods run a similar
 * partition over a chosen set of triangles and leave the maps alone.
 */
#include "ormundlib/islands/CMultiMeshUV.h"
#include "ormundlib/islands/CSubMeshPropSet.h"

#include <memory>
#include <numeric>
#include <string>
#include <typeinfo>

namespace NOMD {

using namespace MeshFlags;

namespace {

// Grows the map when needed, because fill-ins get their IDs after ResetMaps has sized the maps. ID
// 12 in a map of 10 entries makes it 13 long.
void Place(CMultiMeshUV::IslandPosMap& map, unsigned id, unsigned island, std::size_t pos) {
    if (id >= map.size())
        map.resize(std::size_t(id) + 1);
    map[id] = {island, unsigned(pos)};
}

// The vertices, edges and polygons of a list of triangles, each listed once in discovery order;
// marked elements are skipped and newly listed ones marked.
struct SElementLists {
    std::vector<unsigned> verts, edges, polys;

    // List order follows triangle order: corners (0,1,2) and (2,1,3) give the vertices 0, 1, 2, 3.
    // The caller owns the marks and decides by them whether a later list may repeat an element.
    void Collect(const CMeshUV& mesh, const std::vector<unsigned>& tris, std::vector<char>& vertMarks,
                 std::vector<char>& edgeMarks, std::vector<char>& polyMarks) {
        verts.clear();
        edges.clear();
        polys.clear();
        const auto take = [](std::vector<unsigned>& list, std::vector<char>& marks, unsigned id) {
            // The range test also drops kNoID, the polygon ID of a triangle that belongs to no
            // polygon.
            if (id < marks.size() && !marks[id]) {
                marks[id] = 1;
                list.push_back(id);
            }
        };
        for (const unsigned t : tris)
            for (unsigned c = 0; c < 3; ++c)
                take(verts, vertMarks, mesh.GetTri(t).GetVertID(c));
        for (const unsigned t : tris)
            for (unsigned k = 0; k < 3; ++k)
                take(edges, edgeMarks, mesh.GetTri(t).edges[k]);
        for (const unsigned t : tris)
            take(polys, polyMarks, mesh.GetTri(t).polyID);
    }
};

} // namespace

// Flood fill with an explicit stack, so that a large island cannot exhaust the call stack. Seeds
// are taken in ascending order, which makes the first triangle of each list its lowest ID. With
// triangles 0 and 2 sharing an edge and 1 on its own, the lists are {0, 2} and {1}.
void CMultiMeshUV::PartitionTriangles() {
    const unsigned n = GetTriNB();
    std::vector<char> visited(n, 0);
    std::vector<unsigned> stack;
    std::size_t listNB = 0;
    std::vector<unsigned>* list = nullptr;
    for (unsigned seed = 0;;) {
        if (stack.empty()) {
            while (seed < n && visited[seed])
                ++seed;
            if (seed == n)
                break;
            visited[seed] = 1;
            stack.push_back(seed);
            // Lists from the last partition are reused. The pointer is taken after emplace_back,
            // which may move the lists.
            if (listNB == islandTris.size())
                islandTris.emplace_back();
            list = &islandTris[listNB++];
            CSubMesh::Recycle(*list);
        }
        const unsigned t = stack.back();
        stack.pop_back();
        list->push_back(t);
        for (unsigned k = 0; k < 3; ++k) {
            const CEdgeUV& e = GetEdge(GetTri(t).edges[k]);
            // Border edges and edges with more than two triangles separate islands.
            if (e.GetTriNB() != 2)
                continue;
            for (const unsigned o : {e.GetTriID(0), e.GetTriID(1)})
                if (o != t && !visited[o]) {
                    // Marked when pushed, not when popped: a triangle reachable over two edges
                    // would otherwise be stacked and listed twice.
                    visited[o] = 1;
                    stack.push_back(o);
                    break;
                }
        }
    }
    islandTris.resize(listNB);
}

void CMultiMeshUV::ResetMaps() {
    vertIslandMap.assign(GetVertNB(), SIslandPos());
    triIslandMap.assign(GetTriNB(), SIslandPos());
    edgeIslandMap.assign(GetEdgeNB(), SIslandPos());
    polyIslandMap.assign(GetPolyNB(), SIslandPos());
}

void CMultiMeshUV::ClearIslands() {
    IslandsNode().SetTable().Clear();
    islandTris.clear();
    ResetMaps();
    SetInts("RootGroup.IslandIDs").clear();
}

void CMultiMeshUV::BuildIslands() {
    PartitionTriangles();
    CVal& islandsNode = IslandsNode();
    CTable& islands = islandsNode.SetTable();
    // Islands placed below start their coordinate stamps from this version, which sets them apart
    // from those of the previous build.
    stampSeed.IncrementVersion();
    ResetMaps();
    // One set of marks serves the whole build, so an element reached from two islands goes to the
    // first and has one position in its map.
    std::vector<char> vertMarks(GetVertNB()), edgeMarks(GetEdgeNB()), polyMarks(GetPolyNB());
    SElementLists lists;
    const auto assign = [](std::vector<unsigned>& to, const std::vector<unsigned>& from) {
        CSubMesh::Recycle(to);
        to.assign(from.begin(), from.end());
    };
    // Island i takes the place of the island the table held at i; when nothing else holds that one,
    // it is made anew in the same object, so that a rebuild allocates little.
    const std::size_t oldNB = islands.Size();
    const auto place = [&](unsigned i) -> CSubMesh& {
        std::string name = std::to_string(i);
        if (i >= oldNB) {
            islands.AddNew(std::move(name), CRef(std::make_unique<CSubMesh>(&islandsNode, &stampSeed).release()));
            return static_cast<CSubMesh&>(*islands.GetAt(i));
        }
        CRef& slot = islands.SetAt(i);
        // typeid accepts exactly CSubMesh, since this Renew knows nothing of a derived class's own
        // members. An island with a second holder is replaced, not renewed, so that it does not
        // change under that holder.
        if (slot.IsValid() && slot.UseCount() == 1 && typeid(*slot) == typeid(CSubMesh))
            static_cast<CSubMesh&>(*slot).Renew(&stampSeed);
        else
            slot = CRef(std::make_unique<CSubMesh>(&islandsNode, &stampSeed).release());
        if (islands.GetNameAt(i) != name)
            islands.SetNameAt(i, std::move(name));
        return static_cast<CSubMesh&>(*slot);
    };
    // The mesh pointer, the index and the map entries of island i must be set before Upgrade,
    // which looks up sub IDs through them.
    const auto addIsland = [&](unsigned i) {
        CSubMesh& s = place(i);
        s.mesh = this;
        s.islandIndex = int(i);
        assign(s.vertIDs, lists.verts);
        assign(s.edgeIDs, lists.edges);
        assign(s.polyIDs, lists.polys);
        s.Upgrade();
    };
    const unsigned triIslandNB = unsigned(islandTris.size());
    for (unsigned i = 0; i < triIslandNB; ++i) {
        const std::vector<unsigned>& tris = islandTris[i];
        lists.Collect(*this, tris, vertMarks, edgeMarks, polyMarks);
        // These position loops finish before addIsland, which may append fill-in triangles to the
        // same list through AddFillIn. Regular triangles therefore come first in the list and
        // fill-ins at its end.
        for (std::size_t p = 0; p < tris.size(); ++p)
            triIslandMap[tris[p]] = {i, unsigned(p)};
        for (std::size_t j = 0; j < lists.verts.size(); ++j)
            vertIslandMap[lists.verts[j]] = {i, unsigned(j)};
        for (std::size_t j = 0; j < lists.edges.size(); ++j)
            edgeIslandMap[lists.edges[j]] = {i, unsigned(j)};
        for (std::size_t j = 0; j < lists.polys.size(); ++j)
            polyIslandMap[lists.polys[j]] = {i, unsigned(j)};
        addIsland(i);
    }
    // Polygons without edges gather in one last island without triangles.
    lists.verts.clear();
    lists.edges.clear();
    lists.polys.clear();
    for (unsigned p = 0; p < GetPolyNB(); ++p)
        if (GetPoly(p).GetVertNB() == 0) {
            Place(polyIslandMap, p, triIslandNB, lists.polys.size());
            lists.polys.push_back(p);
        }
    if (!lists.polys.empty()) {
        // An empty triangle list keeps islandTris and the island table in step.
        islandTris.emplace_back();
        addIsland(triIslandNB);
    }
    islands.Resize(islandTris.size());
    std::vector<int>& rootIDs = SetInts("RootGroup.IslandIDs");
    rootIDs.resize(islands.Size());
    std::iota(rootIDs.begin(), rootIDs.end(), 0);
}

// A failed build leaves no islands, whereas a topology error raised after it leaves the finished
// ones in place. The check follows the build, so it sees the fill-ins too.
void CMultiMeshUV::RebuildIslands() {
    try {
        BuildIslands();
    } catch (...) {
        ClearIslands();
        throw;
    }
    CheckTopologyAndRaise();
    if (GetBool("SymPlane.Enabled")) {
        SortVertEdges();
        UpdateSymSides();
    } else {
        SortFansAndClearSymSides();
    }
}

// SortVertEdges and UpdateSymSides without a plane, in one pass over each kind of record: with
// no plane the side bits of every element of an island, which is every element with a triangle,
// are cleared.
void CMultiMeshUV::SortFansAndClearSymSides() {
    const auto clear = [](unsigned& flags, unsigned bits) {
        if (flags & bits)
            flags &= ~bits;
    };
    for (unsigned v = 0; v < GetVertNB(); ++v) {
        CVertexUV& vertex = GetVert(v);
        vertex.SortEdges();
        vertex.RebuildTriList();
        if (vertex.GetTriNB())
            clear(vertex.flags, kVertSymNormalSide | kVertSymOtherSide);
    }
    for (CEdgeUV& e : GetEdges())
        if (e.GetTriNB())
            clear(e.flags, kEdgeSymNormalSide | kEdgeSymOtherSide);
    for (unsigned t = 0; t < GetTriNB(); ++t)
        clear(GetTri(t).flags, kTriSymNormalSide | kTriSymOtherSide);
}

// Errors that are neither unrepairable nor fatal are let through. The exception carries its own
// copy, so later changes to the mesh's error list do not reach it.
void CMultiMeshUV::CheckTopologyAndRaise() {
    CheckTopology();
    const CTopoErrors& errors = GetErrors();
    if (errors.HasError(CTopoError::Unrepairable) || errors.HasFatalError())
        throw CTopoErrors(errors);
}

// Called by Upgrade for a filled hole. New elements go to the end of the lists, so positions
// handed out before stay valid, and each position is read before its push_back: in an island with
// 10 polygons the fill-in gets position 10.
void CMultiMeshUV::AddFillIn(CSubMesh& island, unsigned polyID, const CMVector<2, unsigned>& triIDs,
                             const CMVector<6, unsigned>& edgeIDs) {
    const unsigned i = unsigned(island.islandIndex);
    Place(polyIslandMap, polyID, i, island.polyIDs.size());
    island.polyIDs.push_back(polyID);
    for (unsigned k = 0; k < triIDs.size(); ++k) {
        Place(triIslandMap, triIDs[k], i, islandTris[i].size());
        islandTris[i].push_back(triIDs[k]);
    }
    for (unsigned k = 0; k < edgeIDs.size(); ++k) {
        Place(edgeIslandMap, edgeIDs[k], i, island.edgeIDs.size());
        island.edgeIDs.push_back(edgeIDs[k]);
    }
}

// Property sets ------------------------------------------------------------------------------------------

void CMultiMeshUV::PartitionTriangleSet(TriSet set, std::vector<std::vector<unsigned>>& groups) const {
    // The set is a private copy and doubles as the visited mark: a triangle leaves it when
    // stacked. Only triangles of the set connect, so one island can fall into several groups. In a
    // strip 0-1-2 the set {0, 2} gives two groups, {0, 1, 2} one.
    groups.clear();
    const unsigned n = GetTriNB();
    std::erase_if(set, [n](unsigned t) { return t >= n; });
    std::vector<unsigned> stack;
    for (;;) {
        if (stack.empty()) {
            if (set.empty())
                return;
            stack.push_back(*set.begin());
            set.erase(set.begin());
            groups.emplace_back();
        }
        const unsigned t = stack.back();
        stack.pop_back();
        groups.back().push_back(t);
        for (unsigned k = 0; k < 3; ++k) {
            const CEdgeUV& e = GetEdge(GetTri(t).edges[k]);
            if (e.GetTriNB() != 2)
                continue;
            for (const unsigned o : {e.GetTriID(0), e.GetTriID(1)})
                if (o != t && set.erase(o)) {
                    stack.push_back(o);
                    break;
                }
        }
    }
}

namespace {

// Fills each set with its group's lists: vertices and edges may be listed by several groups, a
// polygon only by the first group that reaches it.
template <class Fill>
void FillGroups(const CMeshUV& mesh, const std::vector<std::vector<unsigned>>& groups, Fill fill) {
    std::vector<char> vertMarks(mesh.GetVertNB()), edgeMarks(mesh.GetEdgeNB()), polyMarks(mesh.GetPolyNB());
    SElementLists lists;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        lists.Collect(mesh, groups[i], vertMarks, edgeMarks, polyMarks);
        // Unmarking by list costs the size of the group, not of the mesh. polyMarks stays marked,
        // which is what holds a polygon to one group.
        for (const unsigned v : lists.verts)
            vertMarks[v] = 0;
        for (const unsigned e : lists.edges)
            edgeMarks[e] = 0;
        fill(i, groups[i], lists);
    }
}

} // namespace

CRef CMultiMeshUV::CreatePropSetTable(const TriSet& set) {
    CRef table(VT_TABLE, none);
    std::vector<std::vector<unsigned>> groups;
    PartitionTriangleSet(set, groups);
    CVal& islandsNode = IslandsNode();
    FillGroups(*this, groups,
               [&](std::size_t i, const std::vector<unsigned>& tris, const SElementLists& lists) {
                   CRef propSet(std::make_unique<CSubMeshPropSet>(&islandsNode).release());
                   static_cast<CSubMeshPropSet&>(*propSet).SetPrimitives(tris, lists.verts, lists.edges,
                                                                         lists.polys);
                   table->Add(std::to_string(i), propSet);
               });
    return table;
}

void CMultiMeshUV::CreatePropSets(const TriSet& set, std::vector<CSubMeshPropSet>& out) {
    std::vector<std::vector<unsigned>> groups;
    PartitionTriangleSet(set, groups);
    // Cleared first because resize copies the model into new elements only; earlier ones would
    // survive.
    out.clear();
    {
        const CSubMeshPropSet model(&IslandsNode());
        out.resize(groups.size(), model);
    }
    FillGroups(*this, groups,
               [&](std::size_t i, const std::vector<unsigned>& tris, const SElementLists& lists) {
                   out[i].SetPrimitives(tris, lists.verts, lists.edges, lists.polys);
               });
}

} // namespace NOMD
