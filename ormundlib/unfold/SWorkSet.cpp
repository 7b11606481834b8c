/*
 * Gathers the triangles one solver pass works on and guards an island's coordinates around the
 * solve. BuildWorkSet follows at most one of four branches, for brush, vertex, edge or triangle
 * input; the brush and vertex branches also pin neighbouring vertices through Pin, whose list lets
 * Unpin clear just those flags again. The check functions throw CEx on bad parameters, and
 * ForEachStroke hands the brushes to the pass one by one. SSavedUVW, BringFarIslandHome and
 * IsFlatLayout each work on a single island's vertices.
 */
#include "ormundlib/unfold/SWorkSet.h"

#include "ormundlib/engine/COrmund.h"
#include "ormundlib/mesh/CEdgeUV.h"
#include "ormundlib/mesh/CMeshUV.h"
#include "ormundlib/mesh/CPolyUV.h"
#include "ormundlib/mesh/CTriUV.h"
#include "ormundlib/mesh/CVertexUV.h"
#include "ormundlib/params/CBrush.h"
#include "ormundlib/params/ParamClass.h"
#include "ormundlib/solvers/SUVConstraints.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace NOMD {

namespace {

constexpr unsigned kShownSelected = MeshFlags::kVisible | MeshFlags::kSelected;
// The code of the warnings the solver tasks report.
constexpr int kSolverWarningCode = 1;

bool IsPrimType(const CVal& params, const char* name) {
    return params.Exists("PrimType") && params.GetString("PrimType") == name;
}

void Pin(CMultiMeshUV& mesh, unsigned v, SWorkSet& out) {
    CVertexUV& vert = mesh.GetVert(v);
    // A vertex pinned before this pass is left out of tempPins, so Unpin does not take away a pin
    // it did not set; the test also keeps a corner shared by several triangles from being listed
    // twice.
    if (vert.HasFlags(MeshFlags::kVertPinned))
        return;
    vert.flags |= MeshFlags::kVertPinned;
    out.tempPins.push_back(v);
}

// The ids of the imported file's texture corners of the vertex, fill-in polygons left out.
void ImportedIDs(const COrmund& engine, const CMultiMeshUV& mesh, unsigned v, std::unordered_set<int>& ids,
                 const SThrowSite& site) {
    const CVertexUV& vert = mesh.GetVert(v);
    const CMeshIO& io = engine.GetMeshIO();
    for (unsigned t = 0; t < vert.GetTriNB(); ++t) {
        const CPolyUV& poly = vert.GetTri(t).GetPoly();
        if (poly.HasFlags(MeshFlags::kPolyFillIn))
            continue;
        // The vertex's corner number in the polygon indexes that polygon's imported id list, so
        // both lookups are bounds-checked first; a mismatch between the two meshes throws instead
        // of reading past the end.
        const unsigned corner = poly.GetVertCtdID(v);
        if (corner == kNoID || poly.GetID() >= io.PolyUVWIDs.size() ||
            corner >= io.PolyUVWIDs[poly.GetID()].size())
            throw CCodeEx(
                site.unit, site.line, site.method,
                "API Implementation problem when converting vertex ids from internal mesh into internal "
                "IOmesh.");
        ids.insert(int(io.PolyUVWIDs[poly.GetID()][corner]));
    }
}

void ExportVertIDs(COrmund& engine, const CMultiMeshUV& mesh, const CVal& params,
                   const std::vector<unsigned>& brushVerts, CVal& result, const SThrowSite& site) {
    if (!result.Exists("ProcessedVertIDs"))
        result.Add("ProcessedVertIDs", CRef(std::vector<int>(), none));
    std::vector<int>& ids = result.SetInts("ProcessedVertIDs");
    if (params.Enabled("ExportVertIDs.UseImportedPolygonUVW")) {
        // The set drops ids met twice within this call, but does not compare them with ids already
        // in the list. Its order is unspecified, and so is the exported one.
        std::unordered_set<int> batch;
        for (const unsigned v : brushVerts)
            ImportedIDs(engine, mesh, v, batch, site);
        ids.insert(ids.begin(), batch.begin(), batch.end());
    } else {
        for (const unsigned v : brushVerts)
            ids.push_back(int(v));
    }
}

void AddVertTris(const CMultiMeshUV& mesh, unsigned v, CMultiMeshUV::TriSet& tris) {
    const CVertexUV& vert = mesh.GetVert(v);
    for (unsigned t = 0; t < vert.GetTriNB(); ++t)
        tris.insert(vert.GetTriID(t));
}

} // namespace

void SWorkSet::Unpin() {
    if (mesh)
        for (const unsigned v : tempPins)
            mesh->GetVert(v).flags &= ~MeshFlags::kVertPinned;
    // Emptying the list makes a second call do nothing, so the destructor may follow an explicit
    // Unpin.
    tempPins.clear();
}

void BuildWorkSet(COrmund& engine, const CVal& params, const CBrush& brush, CVal& result,
                  const SThrowSite& site, SWorkSet& out) {
    CMultiMeshUV& mesh = engine.GetUpdatedMesh();
    out.mesh = &mesh;
    const bool selection = params.Enabled("ProcessSelection");
    if (params.Enabled("ProcessUsingBrushes")) {
        std::vector<unsigned> islands;
        mesh.GetIslandIndices(islands, IsPrimType(params, "Island"), true, true);
        bool restrict = selection;
        if (restrict && params.Enabled("ProcessAllIfNoneSelected")) {
            // The selection limits the brush only when some vertex of these islands is selected;
            // with none selected, restrict stays false and the brush takes every vertex under it.
            restrict = false;
            for (const unsigned i : islands)
                for (const unsigned v : mesh.GetUpdatedIsland(i)->GetVertIDs())
                    restrict = restrict || mesh.GetVert(v).HasFlags(MeshFlags::kSelected);
        }
        const bool pyramidal = brush.Exists("PyramidalFrustum");
        const CVector3 center = brush.GetCenter();
        const double radius = brush.GetRadius();
        std::vector<unsigned> inside;
        std::unordered_set<unsigned> insideSet;
        for (const unsigned i : islands)
            for (const unsigned v : mesh.GetUpdatedIsland(i)->GetVertIDs()) {
                const CVertexUV& vert = mesh.GetVert(v);
                double distance = 0;
                if ((!restrict || vert.HasFlags(MeshFlags::kSelected)) &&
                    brush.IsInside(vert.GetUVW(), center, radius, distance, pyramidal) &&
                    insideSet.insert(v).second)
                    inside.push_back(v);
            }
        if (params.Enabled("ExportVertIDs"))
            ExportVertIDs(engine, mesh, params, inside, result, site);
        for (const unsigned v : inside)
            AddVertTris(mesh, v, out.tris);
        // The triangles reach past the brush, and their corners outside it are pinned as the rim
        // of the worked area: with only vertex 4 of triangle (4, 5, 9) inside, 5 and 9 get pinned.
        for (const unsigned t : out.tris)
            for (unsigned k = 0; k < 3; ++k) {
                const unsigned v = mesh.GetTri(t).GetVertID(k);
                if (!insideSet.count(v))
                    Pin(mesh, v, out);
            }
    } else if (selection && IsPrimType(params, "Vertex")) {
        std::vector<unsigned> listed;
        for (unsigned v = 0; v < mesh.GetVertNB(); ++v)
            if (mesh.GetVert(v).HasFlags(kShownSelected))
                listed.push_back(v);
        for (unsigned v = 0; v < mesh.GetVertNB(); ++v) {
            const CVertexUV& vert = mesh.GetVert(v);
            // What remains is unselected, not interior and not yet pinned; such a vertex is pinned
            // when an edge joins it to a selected one, and the first such edge settles it.
            if (vert.HasFlags(kShownSelected) || vert.IsInterior() || vert.HasFlags(MeshFlags::kVertPinned))
                continue;
            for (unsigned e = 0; e < vert.GetEdgeNB(); ++e)
                if (mesh.GetVert(vert.GetEdge(e).GetOtherVertID(v)).HasFlags(kShownSelected)) {
                    Pin(mesh, v, out);
                    break;
                }
        }
        for (const unsigned v : listed)
            AddVertTris(mesh, v, out.tris);
    } else if (selection && IsPrimType(params, "Edge")) {
        for (unsigned e = 0; e < mesh.GetEdgeNB(); ++e) {
            const CEdgeUV& edge = mesh.GetEdge(e);
            if (!edge.HasFlags(kShownSelected))
                continue;
            // The triangles come from the whole polygon on each side of the edge, so a quad split
            // in two enters with both halves, not just the half touching the edge.
            for (unsigned t = 0; t < edge.GetTriNB(); ++t)
                edge.GetTri(t).GetPoly().GetTriIDs(out.tris);
        }
    } else if (selection && IsPrimType(params, "Triangle")) {
        for (unsigned t = 0; t < mesh.GetTriNB(); ++t)
            if (mesh.GetTri(t).HasFlags(kShownSelected))
                out.tris.insert(t);
    }
}

void CheckSolverParams(const CVal& params) {
    auto finite = [&](const char* key) {
        if (params.Exists(key) && !std::isfinite(params.GetDouble(key)))
            throw CEx(std::string("\"") + key + "\" must be a finite number.");
    };
    finite("Mix");
    finite("RoomSpace");
    // Written as a negated test so that NaN is refused too, because NaN > 0 is false. Infinity
    // gets past the first half and is caught by isfinite.
    if (params.Exists("MinAngle") &&
        !(params.GetDouble("MinAngle") > 0 && std::isfinite(params.GetDouble("MinAngle"))))
        throw CEx("\"MinAngle\" must be a finite number above 0.");
    if (params.Exists("Iterations") && params.GetInt("Iterations") > kMaxIterations)
        throw CEx("\"Iterations\" must not exceed " + std::to_string(kMaxIterations) + ".");
}

void CheckBrushStrokes(const CVal& strokes) {
    if (strokes.GetType() != VT_TABLE)
        return;
    const CTable& table = strokes.GetTable();
    for (std::size_t i = 0; i < table.Size(); ++i)
        CBrush(*table.GetAt(i)).CheckFinite();
}

void CheckTaskParams(const CVal& params) {
    CheckSolverParams(params);
    if (params.Enabled("BrushStroke"))
        CheckBrushStrokes(params.Get("BrushStroke"));
}

void ForEachStroke(const CVal& params, const CVal& strokes, const std::function<void(const CBrush&)>& pass) {
    if (!params.Enabled("ProcessUsingBrushes")) {
        pass(CBrush(1, 1));
        return;
    }
    // All brushes are checked before the first pass, so a non-finite third brush throws before the
    // first two have changed the mesh.
    CheckBrushStrokes(strokes);
    const CTable& table = strokes.GetTable();
    for (std::size_t i = 0; i < table.Size(); ++i)
        pass(CBrush(*table.GetAt(i)));
}

void AddWarning(CVal& result, const std::string& msg) {
    if (result.Exists("Warning.Msg")) {
        result.SetString("Warning.Msg") += " " + msg;
        return;
    }
    result.Add("Warning.Code", CRef(kSolverWarningCode, none));
    result.Add("Warning.Msg", CRef(msg, none));
}

// The values are kept by vertex index, so Restore needs the island to hold the same vertices in
// the same order.
SSavedUVW::SSavedUVW(const CSubMesh& island) {
    uvw.reserve(island.GetVertNB());
    for (unsigned i = 0; i < island.GetVertNB(); ++i)
        uvw.push_back(island.GetVert(i).GetUVW());
}

void SSavedUVW::Restore(CSubMesh& island) const {
    for (unsigned i = 0; i < island.GetVertNB() && i < uvw.size(); ++i)
        island.GetVert(i).SetUVW(uvw[i]);
}

bool SSavedUVW::RestoreIfNotFinite(CSubMesh& island) const {
    for (unsigned i = 0; i < island.GetVertNB(); ++i) {
        const CVector3& p = island.GetVert(i).GetUVW();
        // One bad coordinate puts back the whole island, since old and new positions mixed
        // together would not form one layout.
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
            Restore(island);
            return true;
        }
    }
    return false;
}

void BringFarIslandHome(CSubMesh& island) {
    const unsigned V = island.GetVertNB();
    if (!V || !island.IsWholeIsland()) // part of an island moves with the rest or not at all
        return;
    const CVector3 first = island.GetVert(0).GetUVW();
    CVector3 sum, lo = first, hi = first;
    for (unsigned i = 0; i < V; ++i) {
        const CVector3& p = island.GetVert(i).GetUVW();
        // Offsets to the first vertex stay small however far off the island lies, so the sum keeps
        // digits that adding the raw coordinates would round away.
        sum += p - first;
        for (int k = 0; k < 2; ++k)
            lo[k] = std::min(lo[k], p[k]), hi[k] = std::max(hi[k], p[k]);
    }
    const CVector3 centre = first + sum * (1.0 / V);
    const double size = std::max({hi.x - lo.x, hi.y - lo.y, 0.0});
    // The threshold grows with the island: at size 2 and centre (10, 0) it moves only if 10
    // exceeds 2 * kFarestMove. An island shrunk to one point has size 0, so it moves whenever its
    // centre is off the origin.
    if (!(std::max(std::fabs(centre.x), std::fabs(centre.y)) > SUVConstraints::kFarestMove * size))
        return;
    for (unsigned i = 0; i < V; ++i) {
        const CVector3& p = island.GetVert(i).GetUVW();
        island.GetVert(i).SetUVW(p.x - centre.x, p.y - centre.y, p.z);
    }
}

bool IsFlatLayout(const CSubMesh& island) {
    double extent = 0, w = 0;
    CVector3 lo, hi, lo3, hi3;
    for (unsigned i = 0; i < island.GetVertNB(); ++i) {
        const CVector3 &uvw = island.GetVert(i).GetUVW(), &xyz = island.GetVert(i).GetXYZ();
        w = std::max(w, std::fabs(uvw.z));
        for (int k = 0; k < 3; ++k) {
            lo[k] = i ? std::min(lo[k], uvw[k]) : uvw[k], hi[k] = i ? std::max(hi[k], uvw[k]) : uvw[k];
            lo3[k] = i ? std::min(lo3[k], xyz[k]) : xyz[k], hi3[k] = i ? std::max(hi3[k], xyz[k]) : xyz[k];
        }
    }
    // Only U and V of the layout count towards the size, since W is the quantity judged against
    // it.
    for (int k = 0; k < 3; ++k)
        extent = std::max({extent, k < 2 ? hi[k] - lo[k] : 0.0, hi3[k] - lo3[k]});
    // With an extent of 10, W may reach 1e-6. An island without vertices counts as flat, because 0
    // > 0 is false.
    return !(w > 1e-7 * extent);
}

} // namespace NOMD
