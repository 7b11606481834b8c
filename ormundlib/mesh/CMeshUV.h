#pragma once
// The engine's polygon mesh with its full topology: vertices, edges, triangles and polygons held as
// plain records in four arrays, each naming the others by id. The mesh is also a table value of the
// value tree, with its topology errors ("Errors") and array members computed from the records on
// every read ("PolygonSizes", "PolygonVertIDs", "TriangleVertIDs", "UVCoords").
//
// Invariants kept by every operation except inside an edge collapse: every id in a vertex's edge list
// names an edge that ends at the vertex; every id in an edge's triangle list names a triangle that
// has the edge; every side of a polygon has a triangle naming the polygon; an edge's frontier and
// opening flags agree with its triangle list. The vertices' triangle lists are derived data, rebuilt
// by SortVertEdges. Accessors do not check ids.

#include "ormundlib/mesh/CEdgeUV.h"
#include "ormundlib/mesh/CPolyUV.h"
#include "ormundlib/mesh/CTriUV.h"
#include "ormundlib/mesh/CVertexUV.h"
#include "ormundlib/topo/CTopoErrors.h"
#include "ormundlib/uvsolve_export.h"
#include "ormundlib/value/CVal.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace NOMD {

class CProgress;

class UVSOLVE_EXPORT CMeshUV : public CVal {
public:
    using VertIDs = CMVector<4, unsigned>;

    // A triangle of a polygon's triangulation: its corners in the polygon's winding and, per side k
    // (corner k to corner k + 1), the existing edge, kNewSide for a side still to be made, or
    // kDiagonal / kDiagonalAlt for a diagonal inside the polygon.
    struct STriangulation {
        unsigned verts[3];
        unsigned sides[3];
    };
    static constexpr unsigned kNewSide = kNoID;
    static constexpr unsigned kDiagonal = 0xFFFFFFFEu;    // -2
    static constexpr unsigned kDiagonalAlt = 0xFFFFFFFDu; // -3
    static bool IsDiagonal(unsigned side) { return side == kDiagonal || side == kDiagonalAlt; }

    CMeshUV();
    CMeshUV(const CMeshUV& source);
    ~CMeshUV() override;
    // Assignment copies the whole mesh, records and members; a value that is not a mesh is refused.
    CMeshUV& operator=(const CMeshUV& source);
    CVal& operator=(const CVal& source) override;
    CMeshUV* Clone() const override;

    // Own virtual slots, in this order.
    virtual void CopyFrom(const CMeshUV& source);
    virtual std::uint64_t GetMemSize() const;
    // The record arrays and the records' own lists as the allocator holds them.
    std::uint64_t GetRecordHeapBytes() const;
    virtual void OnUVsChanged();
    // Called by a vertex before its UVW (or XYZ) changes.
    virtual void OnVertUVWChanged(unsigned vertID);
    virtual void OnVertXYZChanged(unsigned vertID);

    // Records.
    CVertexUV& GetVert(unsigned id) { return verts[id]; }
    const CVertexUV& GetVert(unsigned id) const { return verts[id]; }
    CEdgeUV& GetEdge(unsigned id) { return edges[id]; }
    const CEdgeUV& GetEdge(unsigned id) const { return edges[id]; }
    CTriUV& GetTri(unsigned id) { return tris[id]; }
    const CTriUV& GetTri(unsigned id) const { return tris[id]; }
    CPolyUV& GetPoly(unsigned id) { return polys[id]; }
    const CPolyUV& GetPoly(unsigned id) const { return polys[id]; }
    unsigned GetVertNB() const { return unsigned(verts.size()); }
    unsigned GetEdgeNB() const { return unsigned(edges.size()); }
    unsigned GetTriNB() const { return unsigned(tris.size()); }
    unsigned GetPolyNB() const { return unsigned(polys.size()); }
    std::vector<CEdgeUV>& GetEdges() { return edges; }
    const std::vector<CEdgeUV>& GetEdges() const { return edges; }

    // The "Errors" member: brought up to date for reading; for writing as every operation records.
    const CTopoErrors& GetErrors() const;
    CTopoErrors& EditErrors();

    // Element primitives; each steps the topology version.
    unsigned AddVert(const CVector3& position);
    // A copy of the record (lists unchanged) under the next id.
    unsigned AddVertCopy(const CVertexUV& vertex);
    // Listed by both ends, origin first, without a uniqueness test.
    unsigned AddEdge(unsigned origin, unsigned dest, unsigned flags);
    // Attached to its three edges; with fixOrientation it is flipped when one of them then reports an
    // orientation conflict.
    unsigned AddTri(unsigned e0, unsigned e1, unsigned e2, unsigned polyID, unsigned flags,
                    bool fixOrientation);
    // Tells version-tracking dependants that the topology changed.
    void SetTopoChanged();

    // Queries.
    unsigned GetEdgeID(unsigned a, unsigned b) const { return verts[a].GetEdgeIDTo(b); }
    // For every shown selected triangle, the unselected triangles at its corners (ids may repeat).
    std::vector<unsigned> GetGrowTris() const;
    // The shown selected triangles on the selection's border (ids may repeat).
    std::vector<unsigned> GetShrinkTris() const;
    // Replaces the list by every triangle of the polygons of the listed triangles, each once, in no
    // set order; a triangle without polygon stands for itself and ids out of range are dropped.
    void ExpandTrisToPolys(std::vector<unsigned>& triIDs) const;
    // Fan order, interior flags and triangle lists of every vertex.
    void SortVertEdges();
    // "VertStrings", "EdgeStrings", "TriStrings": the records' debug texts at that level.
    void AddDebugStrings(int level);

    // Editing. Deletions move the last record into the freed slot, rewrite every reference to it and
    // return its old id (-1 when nothing moved).
    // Removes the edge and merges removeVertID into its other end; leaves dead records (id -1) and
    // stale vertex triangle lists for the caller.
    bool CollapseEdge(unsigned edgeID, unsigned removeVertID, bool flag);
    void KillEdge(unsigned edgeID);
    unsigned DelEdge(unsigned edgeID, bool delOrphanVerts);
    unsigned DelTri(unsigned triID, bool delOrphanEdges, bool delOrphanVerts);
    void DelPoly(unsigned polyID);
    void DelVert(unsigned vertID);
    // Joins every listed cut edge with its twin.
    void WeldEdges(const std::vector<unsigned>& edgeIDs);

    // Topology repair and checks; both only record errors.
    // Repair: separates non-manifold and inconsistently oriented edges into one edge per polygon, then
    // splits every vertex into one vertex per fan. Cut: the same along the listed edges.
    void CutEdges(const std::vector<unsigned>& edgeIDs, bool repair);
    void CheckTopology();

    // Construction.
    // Replaces the topology from positions and polygons; raises a copy of "Errors" when it holds an
    // unrepairable or fatal error, and CEx for ids or positions that cannot be used.
    int Build(CProgress& progress, const std::vector<CVector3>& positions,
              const std::vector<VertIDs>& polygons);
    // From the caller's triangulation, 3 (n - 2) ids per n-gon. Raises CEx, the mesh unchanged, for
    // triangles that do not tile their polygon (naming the polygon), and for non-manifold input.
    int BuildFromTriangles(CProgress& progress, const std::vector<CVector3>& positions,
                           const std::vector<VertIDs>& polygons, const std::vector<int>& triVertIDs);
    // The new polygon's id, or -1 (nothing added) when it cannot be triangulated.
    unsigned InsertPolygon(const VertIDs& vertIDs, bool fillIn, bool fixOrientation,
                           CMVector<2, unsigned>& triIDs, CMVector<6, unsigned>& newEdgeIDs);
    unsigned InsertPolygonWithTris(const VertIDs& vertIDs, const CMVector<6, unsigned>& triVertIDs,
                                   bool fillIn);
    bool TriangulatePolygon(const VertIDs& vertIDs, std::vector<STriangulation>& out) const;
    bool TriangulateFallback(const VertIDs& vertIDs, std::vector<STriangulation>& out) const;
    // Candidate s: a strip zig-zagging from vertex s (s < n) or a fan from s - n. True when it needs a
    // diagonal that already is an edge.
    bool StripCandidate(unsigned s, const VertIDs& vertIDs, std::vector<STriangulation>& out,
                        const std::vector<CVector3>& points, double& smallestAngle) const;
    // Every component connected through two-triangle edges takes the orientation of its lowest triangle.
    void OrientTriangles();

private:
    static void UpdatePolygonSizes(CVal* node);
    static void UpdatePolygonVertIDs(CVal* node);
    static void UpdateTriangleVertIDs(CVal* node);
    static void UpdateUVCoords(CVal* node);

    void ClearRecords();
    // OrientTriangles when every component can be oriented consistently; false (nothing changed)
    // otherwise.
    bool OrientConsistentComponents();
    // The id and mesh of the vertex just appended.
    unsigned AdoptLastVert(CVertexUV& v);
    void Relink();
    // The first edge in a's list whose other end is b (with sidesOnly, diagonals skipped), scanning
    // the shorter of the two lists when that gives the same answer.
    unsigned FindEdge(unsigned a, unsigned b, bool sidesOnly) const;
    void SideMarkers(const VertIDs& vertIDs, unsigned x, unsigned y, unsigned diagonal, STriangulation& t,
                     unsigned k, bool& existingDiagonal) const;
    unsigned AppendPolygon(const VertIDs& vertIDs, bool fillIn);
    // InsertPolygonWithTris for triangles already known to tile the polygon.
    unsigned InsertTiledPolygon(const VertIDs& vertIDs, const CMVector<6, unsigned>& triVertIDs, bool fillIn);
    // StripCandidate without the angle.
    bool CandidateTriangles(unsigned s, const VertIDs& vertIDs, std::vector<STriangulation>& out) const;
    void RepointEnds(unsigned edgeID, unsigned from, unsigned to);
    struct SFanScratch;
    void SplitVertexFans(unsigned vertID, SFanScratch& scratch);
    // Renumbers the vertex ids of the recorded errors after the logged moves; deleted ids are dropped.
    void RemapErrorVertIDs(const std::vector<std::pair<unsigned, unsigned>>& moves, unsigned vertNB);

    // Steps the topology version once, then keeps the primitives of a bulk operation from stepping it
    // again: nothing reads the version in between.
    class CTopoBatch {
    public:
        explicit CTopoBatch(CMeshUV& m) : mesh(m), outer(m.topoQuiet) {
            mesh.SetTopoChanged();
            mesh.topoQuiet = true;
        }
        ~CTopoBatch() { mesh.topoQuiet = outer; }
        CTopoBatch(const CTopoBatch&) = delete;
        CTopoBatch& operator=(const CTopoBatch&) = delete;

    private:
        CMeshUV& mesh;
        bool outer;
    };

    std::vector<CVertexUV> verts;
    std::vector<CTriUV> tris;
    std::vector<CEdgeUV> edges;
    std::vector<CPolyUV> polys;
    // While set, DelVert logs (old id, new id) for every vertex it moves or deletes (new id -1).
    std::vector<std::pair<unsigned, unsigned>>* vertMoves = nullptr;
    bool topoQuiet = false;
};

// Record-to-record steps through the owning mesh.
inline const CEdgeUV& CVertexUV::GetEdge(unsigned i) const {
    return mesh->GetEdge(edges[i]);
}
inline CEdgeUV& CVertexUV::GetEdge(unsigned i) {
    return mesh->GetEdge(edges[i]);
}
inline const CVertexUV& CVertexUV::GetVert(unsigned i) const {
    return mesh->GetVert(GetVertID(i));
}
inline const CTriUV& CVertexUV::GetTri(unsigned i) const {
    return mesh->GetTri(tris[i]);
}
inline CTriUV& CVertexUV::GetTri(unsigned i) {
    return mesh->GetTri(tris[i]);
}
inline const CVertexUV& CEdgeUV::GetVert(unsigned which) const {
    return mesh->GetVert(which == 0 ? origin : dest);
}
inline CVertexUV& CEdgeUV::GetVert(unsigned which) {
    return mesh->GetVert(which == 0 ? origin : dest);
}
inline const CVertexUV& CEdgeUV::GetOtherVert(unsigned vertID) const {
    return mesh->GetVert(GetOtherVertID(vertID));
}
inline const CTriUV& CEdgeUV::GetTri(unsigned i) const {
    return mesh->GetTri(tris[i]);
}
inline CTriUV& CEdgeUV::GetTri(unsigned i) {
    return mesh->GetTri(tris[i]);
}
inline const CEdgeUV& CTriUV::GetEdge(unsigned i) const {
    return mesh->GetEdge(edges[i]);
}
inline CEdgeUV& CTriUV::GetEdge(unsigned i) {
    return mesh->GetEdge(edges[i]);
}
inline const CPolyUV& CTriUV::GetPoly() const {
    return mesh->GetPoly(polyID);
}
inline CPolyUV& CTriUV::GetPoly() {
    return mesh->GetPoly(polyID);
}
inline const CVertexUV& CTriUV::GetVert(unsigned i) const {
    return mesh->GetVert(GetVertID(i));
}
inline CVertexUV& CTriUV::GetVert(unsigned i) {
    return mesh->GetVert(GetVertID(i));
}
inline const CEdgeUV& CPolyUV::GetEdge(unsigned i) const {
    return mesh->GetEdge(GetEdgeID(i));
}
inline CEdgeUV& CPolyUV::GetEdge(unsigned i) {
    return mesh->GetEdge(GetEdgeID(i));
}

} // namespace NOMD
