#include "ormundlib/islands/CMultiMeshUV.h"
#include "ormundlib/progress/CProgress.h"

#include <algorithm>
#include <numeric>

namespace NOMD {

using namespace MeshFlags;

// What the islands held before a seam edit, to pass on to the islands made after it.
struct CMultiMeshUV::SIslandState {
    std::vector<unsigned> touchedPolys; // polygons of the edited edges' regular triangles
    std::vector<CRef> topoStable;       // per old island
    std::vector<unsigned> flags;        // per old island
    std::vector<unsigned> islandOfTri;  // per regular triangle: its old island, or -1
};

namespace {

CVersion TopologyStamp(const CMeshUV& mesh) {
    return mesh.Get("PolygonVertIDs").GetVersion();
}

} // namespace

// Building ------------------------------------------------------------------------------------------------

int CMultiMeshUV::Build(CProgress& progress, const std::vector<CVector3>& positions,
                        const std::vector<VertIDs>& polygons) {
    progress.SetProgress(0);
    const CVersion before = TopologyStamp(*this);
    try {
        CMeshUV::Build(progress.SubProgress(0.9), positions, polygons);
        std::vector<unsigned> all(GetEdgeNB());
        std::iota(all.begin(), all.end(), 0u);
        CutEdges(all, true);
    } catch (...) {
        if (!(TopologyStamp(*this) == before))
            RecoverIslands(SIslandState(), false);
        throw;
    }
    progress.SetProgress(0.9);
    RebuildIslands();
    PerturbThinTriangles();
    progress.SetProgress(1);
    return 0;
}

int CMultiMeshUV::BuildFromTriangles(CProgress& progress, const std::vector<CVector3>& positions,
                                     const std::vector<VertIDs>& polygons,
                                     const std::vector<int>& triVertIDs) {
    progress.SetProgress(0);
    const CVersion before = TopologyStamp(*this);
    try {
        CMeshUV::BuildFromTriangles(progress.SubProgress(0.9), positions, polygons, triVertIDs);
    } catch (...) {
        if (!(TopologyStamp(*this) == before))
            RecoverIslands(SIslandState(), false);
        throw;
    }
    RebuildIslands();
    PerturbThinTriangles();
    progress.SetProgress(1);
    return 0;
}

// Pushes the corners of every triangle with an angle below 1e-5 apart, by displacements of 1e-15,
// 1e-14, ... up to 0.1 times the triangle's longest side, until its smallest angle is acceptable.
void CMultiMeshUV::PerturbThinTriangles() {
    const auto thin = [this](unsigned t) {
        for (unsigned c = 0; c < 3; ++c)
            if (!(GetTri(t).GetAngle(c, true) >= 1e-5))
                return true;
        return false;
    };
    // A moved vertex changes the normals of its own triangles' corners and polygons.
    const auto forgetNormals = [this](unsigned v) {
        CVertexUV& vertex = GetVert(v);
        vertex.normalCached = false;
        for (unsigned i = 0; i < vertex.GetEdgeNB(); ++i)
            GetVert(vertex.GetVertID(i)).normalCached = false;
        for (unsigned i = 0; i < vertex.GetTriNB(); ++i)
            if (vertex.GetTri(i).polyID < GetPolyNB())
                GetPoly(vertex.GetTri(i).polyID).normal = CVector3();
    };
    for (unsigned t = 0; t < GetTriNB(); ++t) {
        if (!thin(t))
            continue;
        double size = 0;
        for (unsigned k = 0; k < 3; ++k)
            size = std::max(size, GetTri(t).GetEdge(k).GetLength3D());
        if (!(size > 0))
            size = 1;
        for (double a = 1e-15; a < 1; a *= 10) {
            if (!thin(t))
                break;
            for (unsigned c = 0; c < 3; ++c) {
                CVertexUV& v = GetTri(t).GetVert(c);
                v.SetXYZ(v.XYZ.Perturb(a * size, int(t + c)));
                v.flags |= kVertTouched;
                forgetNormals(v.id);
            }
        }
    }
}

// Seam edits ----------------------------------------------------------------------------------------------

CMultiMeshUV::SIslandState CMultiMeshUV::SaveIslandState(const std::vector<unsigned>& edgeIDs) const {
    SIslandState s;
    for (const unsigned e : edgeIDs) {
        if (e >= GetEdgeNB())
            continue;
        const CEdgeUV& edge = GetEdge(e);
        for (unsigned k = 0; k < edge.GetTriNB(); ++k)
            if (!(edge.GetTri(k).flags & kTriFillIn) && edge.GetTri(k).polyID != kNoID)
                s.touchedPolys.push_back(edge.GetTri(k).polyID);
    }
    const CTable& islands = IslandsNode().GetTable();
    for (std::size_t k = 0; k < islands.Size(); ++k) {
        const auto* island = dynamic_cast<const CSubMesh*>(islands.GetAt(k).GetPtr());
        // An island whose members were never made holds an empty "TopoStable", as a new island does.
        s.topoStable.push_back(island && !island->MembersDeferred() ? island->GetRef("TopoStable") : CRef());
        s.flags.push_back(island ? island->GetFlags() : CSubMesh::kShown);
    }
    s.islandOfTri.assign(GetTriNB(), kNoID);
    for (unsigned t = 0; t < GetTriNB() && t < triIslandMap.size(); ++t)
        if (!(GetTri(t).flags & kTriFillIn))
            s.islandOfTri[t] = triIslandMap[t].island;
    return s;
}

void CMultiMeshUV::DeleteFillIns() {
    for (unsigned p = 0; p < GetPolyNB();)
        if (GetPoly(p).HasFlags(kPolyFillIn))
            DelPoly(p); // the last polygon moved into p is examined next
        else
            ++p;
}

// Every new island with a triangle takes the state of the old island of its first triangle; the
// islands of the touched polygons are marked as changed.
void CMultiMeshUV::RestoreIslandState(const SIslandState& s, bool topoStable) {
    for (unsigned i = 0; i < GetIslandNB(); ++i) {
        CSubMesh* island = GetIsland(i);
        if (!island || islandTris[i].empty())
            continue;
        const unsigned t = islandTris[i][0];
        const unsigned k = t < s.islandOfTri.size() ? s.islandOfTri[t] : kNoID;
        if (k >= s.flags.size())
            continue; // no island before the edit: the fresh state stays
        island->SetFlags(s.flags[k]);
        if (topoStable && s.topoStable[k].IsValid()) {
            CRef copy(s.topoStable[k]->Clone());
            copy->SetParent(island);
            island->Add("TopoStable", copy);
        }
    }
    for (const unsigned p : s.touchedPolys)
        if (p < polyIslandMap.size() && polyIslandMap[p].island < GetIslandNB())
            if (CSubMesh* island = GetIsland(polyIslandMap[p].island))
                island->SetFlags(island->GetFlags() | CSubMesh::kTopoChanged);
}

void CMultiMeshUV::RecoverIslands(const SIslandState& s, bool topoStable) noexcept {
    try {
        BuildIslands();
        RestoreIslandState(s, topoStable);
        return;
    } catch (...) {
    }
    try {
        ClearIslands();
    } catch (...) {
    }
}

// Runs the edit between the fill-in deletion and the rebuild; when it raises, the islands are
// rebuilt for what it left before the error leaves.
template <class Edit>
void CMultiMeshUV::EditSeams(CProgress& progress, const std::vector<unsigned>& edgeIDs, bool topoStable,
                             double rebuildAt, Edit edit) {
    progress.SetProgress(0);
    const SIslandState state = SaveIslandState(edgeIDs);
    try {
        DeleteFillIns();
        progress.SetProgress(0.1);
        edit();
    } catch (...) {
        RecoverIslands(state, topoStable);
        throw;
    }
    progress.SetProgress(rebuildAt);
    RebuildIslands();
    RestoreIslandState(state, topoStable);
    progress.SetProgress(1);
}

void CMultiMeshUV::CutOrWeldEdges(CProgress& progress, const std::vector<unsigned>& edgeIDs, bool cut) {
    EditSeams(progress, edgeIDs, true, 0.5, [&] {
        if (cut)
            CutEdges(edgeIDs, false);
        else
            WeldEdges(edgeIDs);
        CheckTopologyAndRaise();
    });
}

void CMultiMeshUV::WeldEdgesAndRebuild(CProgress& progress, const std::vector<unsigned>& edgeIDs) {
    EditSeams(progress, edgeIDs, false, 0.7, [&] { WeldEdges(edgeIDs); });
}

} // namespace NOMD
