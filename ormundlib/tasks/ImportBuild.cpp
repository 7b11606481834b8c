// The mesh build of the Import task: the position mesh and the UV mesh from the imported data, the UVW
// of the UV mesh's vertices and the seam partners of its borders.

#include "ormundlib/engine/COrmund.h"
#include "ormundlib/islands/CMultiMeshUV.h"
#include "ormundlib/meshio/CMeshIO.h"
#include "ormundlib/tasks/ImportSteps.h"

#include "ormundlib/transform/CTransform2.h"
#include "ormundlib/transform/CTransform3.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>

namespace NOMD::NImport {

using namespace MeshFlags;

namespace {

constexpr int kTopologyCode = 6;

// The two messages of a build: its failure and its repairs.
struct SBuildTexts {
    const char* unrepairable;
    const char* repaired;
};
constexpr SBuildTexts kPolygonBuild{"Input polygon mesh data has unrepairable topology error(s)",
                                    "Input polygon mesh data has some topology error(s)"};
constexpr SBuildTexts kPositionBuild{"Input mesh data has unrepairable topology error(s)",
                                     "Input mesh data has some topology errors(s)"};

void TopologyReport(CVal& result, const char* kind, const char* msg, const char* list,
                    const CTopoErrors& errors) {
    result.Add(std::string(kind) + ".Msg", CRef(std::string(msg), none));
    result.Add(std::string(kind) + ".Code", CRef(kTopologyCode, none));
    result.Add(std::string(kind) + "." + list, CRef(errors.Clone()));
}

// The sides of the position polygons that more than two polygons share: a triangulation the host gives
// cannot be laid on them. One fatal error per side, in the position ids, which are also the vertex ids
// of a mesh built on the host's triangles.
CTopoErrors NonManifoldSides(const CMeshIO& io) {
    std::unordered_map<std::uint64_t, unsigned> uses;
    std::vector<std::uint64_t> order;
    for (const CMeshIO::IDs& p : io.PolyXYZIDs)
        for (unsigned k = 0; k < p.size(); ++k) {
            const unsigned a = p[k], b = p[(k + 1) % p.size()];
            if (a == b)
                continue;
            const std::uint64_t key = std::uint64_t(std::min(a, b)) << 32 | std::max(a, b);
            if (++uses[key] == 3)
                order.push_back(key);
        }
    CTopoErrors errors;
    for (const std::uint64_t key : order) {
        const int a = int(key >> 32), b = int(key & 0xFFFFFFFFu);
        CTopoError error(CTopoError::NonManifoldEdge, "The edge is connected to more than two polygons", a, b,
                         true);
        for (const int v : {a, b})
            error.AddCoord(io.XYZCoords[unsigned(v)]);
        error.Add("ImportedVertIDs", CRef(std::vector<int>{a, b}, none));
        errors.Add(error);
    }
    return errors;
}

// A border of the UV mesh: one triangle, or two of which one fills a hole.
bool IsUVBorder(const CEdgeUV& e) {
    return e.GetTriNB() == 1 || (e.GetTriNB() == 2 && (e.flags & kEdgeOpening));
}

// The UV borders that are the two sides of one interior 3D edge point at each other. Polygon i of both
// meshes is imported polygon i, and edge j its side from corner j.
void LinkSeamPartners(CProgress& root, const CMultiMeshUV& t, CMultiMeshUV& m) {
    const unsigned n = std::min(t.GetPolyNB(), m.GetPolyNB());
    for (unsigned i = 0; i < n; ++i) {
        root.SetProgress(0.9 + 0.1 * double(i) / double(t.GetPolyNB()));
        const CPolyUV& o = t.GetPoly(i);
        const CPolyUV& p = m.GetPoly(i);
        if (o.HasFlags(kPolyFillIn) || p.HasFlags(kPolyFillIn) || o.GetVertNB() != p.GetVertNB())
            continue;
        for (unsigned j = 0; j < o.GetVertNB(); ++j) {
            const CEdgeUV& u = o.GetEdge(j);
            CEdgeUV& v = m.GetEdge(p.GetEdgeID(j));
            if (!IsUVBorder(v) || u.GetTriNB() != 2)
                continue;
            for (unsigned s = 0; s < 2; ++s) {
                const unsigned w = u.GetTri(s).polyID;
                if (w == i || w == kNoID || w >= m.GetPolyNB() || t.GetPoly(w).HasFlags(kPolyFillIn))
                    continue;
                const CPolyUV& across = t.GetPoly(w);
                const CPolyUV& q = m.GetPoly(w);
                if (q.HasFlags(kPolyFillIn) || q.GetVertNB() != across.GetVertNB())
                    continue;
                const unsigned k = across.GetEdgeCtdID(u.GetID());
                if (k == kNoID || k >= q.GetVertNB())
                    continue;
                CEdgeUV& partner = m.GetEdge(q.GetEdgeID(k));
                partner.twinEdgeID = v.GetID();
                v.twinEdgeID = partner.GetID();
            }
        }
    }
}

// Every corner of an imported polygon gives its vertex the UVW of its texture coordinate.
void SetUVW(const CMeshIO& io, CMultiMeshUV& m) {
    ForEachImportedCorner(io, m, [&](unsigned v, unsigned t) {
        if (t < io.UVWCoords.size())
            m.GetVert(v).InitUVW(io.UVWCoords[t].x, io.UVWCoords[t].y, io.UVWCoords[t].z);
    });
    m.OnUVsChanged();
}

// The triangulation of the texture polygons, from the host's one of the position polygons.
std::vector<int> UVTriangles(CVal& params, const std::vector<CMeshIO::IDs>& uvPolygons) {
    std::vector<int> corners;
    for (const CMeshIO::IDs& p : uvPolygons)
        for (unsigned k = 0; k < p.size(); ++k)
            corners.push_back(int(p[k]));
    return GetTriangleUVWIDs(Ints(params, "Data.PolySizes"), Ints(params, "Data.PolyXYZIDs"), corners,
                             Ints(params, "Data.TriangleXYZIDs"), UnmappedPolygons(params));
}

// A new mesh of the engine built on the polygons; an empty reference after an unrepairable topology,
// whose errors go into the result under that list's name, their vertices in the imported numbering.
CRef BuildOne(COrmund& engine, CProgress& range, const std::vector<CVector3>& positions,
              const std::vector<CMeshIO::IDs>& polygons, const std::vector<CMeshIO::IDs>& imported,
              const std::vector<int>* triangles, CVal& result, const char* list,
              const SBuildTexts& texts = kPolygonBuild) {
    CRef mesh(std::make_unique<CMultiMeshUV>(&engine).release());
    auto& m = dynamic_cast<CMultiMeshUV&>(*mesh);
    try {
        if (triangles)
            m.BuildFromTriangles(range, positions, polygons, *triangles);
        else
            m.Build(range, positions, polygons);
    } catch (const CTopoErrors& thrown) {
        CTopoErrors errors(thrown);
        AddImportedVertIDs(errors, m, imported);
        TopologyReport(result, "Error", texts.unrepairable, list, errors);
        return CRef();
    }
    if (!m.GetErrors().Empty()) {
        CTopoErrors errors(m.GetErrors());
        AddImportedVertIDs(errors, m, imported);
        TopologyReport(result, "Warning", texts.repaired, list, errors);
    }
    return mesh;
}

} // namespace

CRef BuildMeshes(COrmund& engine, CVal& params, const CMeshIO& io, CVal& result) {
    CProgress& root = engine.GetRootProgress();
    const bool triangulated = params.Enabled("Data.TriangleXYZIDs");
    if (triangulated) {
        const CTopoErrors sides = NonManifoldSides(io);
        if (!sides.Empty()) {
            TopologyReport(result, "Error", kPolygonBuild.unrepairable, "Topo3D", sides);
            return CRef();
        }
    }
    const std::vector<int>* triangles = triangulated ? &Ints(params, "Data.TriangleXYZIDs") : nullptr;
    // The UV mesh's triangles are checked against its polygons before either mesh is built.
    std::vector<CVector3> positions;
    std::vector<CMeshIO::IDs> renumbered;
    const std::vector<CMeshIO::IDs>& uvPolygons =
        io.GetUVMeshPolygons(positions, renumbered) ? renumbered : io.PolyUVWIDs;
    const std::vector<int> uvTriangles = triangulated ? UVTriangles(params, uvPolygons) : std::vector<int>();

    const CRef t = BuildOne(engine, root.SubProgress(0.45), io.XYZCoords, io.PolyXYZIDs, io.PolyXYZIDs,
                            triangles, result, "Topo3D");
    if (!t.IsValid())
        return CRef();
    root.SetProgress(0.45);
    // Vertices split off a texture id by another position still report that texture id.
    CRef m = BuildOne(engine, root.SubProgress(0.45), positions, uvPolygons, io.PolyUVWIDs,
                      triangulated ? &uvTriangles : nullptr, result, "TopoUV");
    if (!m.IsValid())
        return CRef();
    root.SetProgress(0.9);
    auto& mesh = dynamic_cast<CMultiMeshUV&>(*m);
    SetUVW(io, mesh);
    LinkSeamPartners(root, dynamic_cast<const CMultiMeshUV&>(*t), mesh);
    return m;
}

CRef BuildPositionMesh(COrmund& engine, CVal& params, CMeshIO& io, CVal& result) {
    io.SetUVWFromXYZ();
    CRef m = BuildOne(engine, engine.GetRootProgress(), io.XYZCoords, io.PolyXYZIDs, io.PolyXYZIDs, nullptr,
                      result, "Topo3D", kPositionBuild);
    if (!m.IsValid())
        return CRef();
    auto& mesh = dynamic_cast<CMultiMeshUV&>(*m);
    SetUVW(io, mesh);
    // The layout starts at the origin; normalised, its larger extent is 1 (a flat or empty layout
    // keeps its size).
    const CBox3D box = mesh.GetBox3D("BBoxUV");
    if (std::isfinite(box.GetXMin()) && std::isfinite(box.GetYMin()))
        mesh.TransformIslands(CTransl2(-box.GetXMin(), -box.GetYMin()));
    if (params.Enabled("NormalizeUVW")) {
        const double d = std::max(box.GetXMax() - box.GetXMin(), box.GetYMax() - box.GetYMin());
        if (d > 0 && std::isfinite(d))
            mesh.TransformIslands(CTransform3(CVector3(1 / d, 1 / d, 1 / d), CVector3(0, 0, 0)));
    }
    return m;
}

} // namespace NOMD::NImport
