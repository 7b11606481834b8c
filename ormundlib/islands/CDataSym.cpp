#include "ormundlib/islands/CDataSym.h"

#include "ormundlib/islands/CMultiMeshUV.h"
#include "ormundlib/islands/CSymPlane.h"
#include "ormundlib/islands/NDataSym.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace NOMD {

using namespace MeshFlags;

namespace {

CMultiMeshUV& MeshOf(CVal& node) {
    CMultiMeshUV* mesh = node.GetOwnerMesh();
    if (!mesh)
        throw CEx("The owner of the symmetry data is not a mesh with islands.");
    return *mesh;
}

// The plane with its normal made a unit vector, for the many reflections of one update.
struct SMirror {
    CVector3 point, normal;
    double threshold;

    CVector3 Reflect(const CVector3& p) const { return p + normal * (2 * (point - p).Dot(normal)); }
};

// The uniform grid over the mesh box in which polygon centres are paired: about V / 100 cells along
// the longest axis, at most 100 per axis, and one more list for what falls outside the box. A point
// within the pairing threshold of the box counts as inside, so that an axis of zero extent (a flat
// mesh) holds one layer of cells instead of sending everything outside.
class CSymGrid {
public:
    CSymGrid(const CBox3D& box, unsigned vertNB, double threshold) : tolerance(threshold) {
        lo = CVector3(box.xmin, box.ymin, box.zmin);
        extent = box.GetDims();
        const double D = std::max(extent.x, std::max(extent.y, extent.z));
        const double m = std::numeric_limits<double>::min();
        for (int a = 0; a < 3; ++a)
            n[a] = unsigned(std::min(100.0, 1 + std::floor(extent[a] / (D + m) * vertNB / 100.0)));
        cellNB = n[0] * n[1] * n[2];
    }

    unsigned Outside() const { return cellNB; }
    unsigned ListNB() const { return cellNB + 1; }

    unsigned CellOf(const CVector3& p) const {
        unsigned idx[3];
        for (int a = 0; a < 3; ++a) {
            const double offset = p[a] - lo[a];
            if (!(offset >= -tolerance && offset <= extent[a] + tolerance))
                return Outside();
            const double f = extent[a] > 0 ? std::trunc(n[a] * offset / extent[a]) : 0;
            idx[a] = f <= 0 ? 0 : f >= n[a] ? n[a] - 1 : unsigned(f);
        }
        return idx[0] + n[0] * (idx[1] + n[1] * idx[2]);
    }

private:
    CVector3 lo, extent;
    unsigned n[3];
    unsigned cellNB;
    double tolerance;
};

// Mean of the polygon's vertices in XYZ; a polygon without vertices sits at the origin.
CVector3 Centre(const CMeshUV& mesh, const CPolyUV& p) {
    CVector3 sum;
    unsigned count = 0;
    for (unsigned j = 0; j < p.GetVertNB(); ++j) {
        const unsigned v = p.GetVertID(j);
        if (v < mesh.GetVertNB()) {
            sum += mesh.GetVert(v).XYZ;
            ++count;
        }
    }
    return count ? sum / double(count) : sum;
}

} // namespace

CDataSym::CDataSym(CVal* owner) : CVal(VT_INTS, none) {
    SetParent(owner);
    AddDGDep("Topology", "<PolygonVertIDs");
    AddDGGrandChildrenDep("3DCoords", "<Islands", "3DCoords");
    AddDGDep("SymPlane", "<SymPlane");
    AddDGDep("SymPlanePoint", "<SymPlane.Point");
    AddDGDep("SymPlaneEnabled", "<SymPlane.Enabled");
    AddDGDep("SymPlaneThreshold", "<SymPlane.Threshold");
    AddDGDep("SymPlaneNormal", "<SymPlane.Normal");
}

CDataSym::CDataSym(const CDataSym& other) = default;

CDataSym::~CDataSym() = default;

CDataSym* CDataSym::Clone() const {
    return std::make_unique<CDataSym>(*this).release();
}

const std::vector<int>& CDataSym::GetMirrorMap() const {
    return GetInts();
}

void CDataSym::Update() {
    CMultiMeshUV& mesh = MeshOf(*this);
    mesh.UpdateIfNeeded();
    const CVal plane(mesh.Get("SymPlane"));
    std::vector<int>& M = SetInts();
    if (!plane.GetBool("Enabled")) {
        M.clear();
        return;
    }
    SMirror mirror{plane.GetVector3D("Point"), plane.GetVector3D("Normal"), plane.GetDouble("Threshold")};
    if (!(mirror.normal.NormalizeInPlace(true) > 0) || !std::isfinite(mirror.normal.NormSquared()))
        throw CEx("The normal of the symmetry plane is null or not a number.");
    const unsigned V = mesh.GetVertNB(), P = mesh.GetPolyNB();
    for (unsigned v = 0; v < V; ++v)
        mesh.GetVert(v).flags &= ~kVertMirrored;

    // Pass 1: every polygon's centre and cell; the cell lists in polygon id order.
    const CSymGrid grid(mesh.GetBox3D("BBox3D"), V, mirror.threshold);
    std::vector<CVector3> centres(P);
    std::vector<unsigned> cellOf(P);
    const bool parallel = P >= kParallelFrom;
#pragma omp parallel for schedule(static) if (parallel)
    for (long p = 0; p < long(P); ++p) {
        centres[p] = Centre(mesh, mesh.GetPoly(unsigned(p)));
        cellOf[p] = grid.CellOf(centres[p]);
    }
    std::vector<unsigned> start(grid.ListNB() + 1, 0), members(P);
    for (unsigned p = 0; p < P; ++p)
        ++start[cellOf[p] + 1];
    for (unsigned c = 0; c < grid.ListNB(); ++c)
        start[c + 1] += start[c];
    {
        std::vector<unsigned> fill(start.begin(), start.end() - 1);
        for (unsigned p = 0; p < P; ++p)
            members[fill[cellOf[p]]++] = p;
    }

    // Pass 2: the mirror polygon of every regular polygon, the nearest centre in the cell of its
    // reflected centre (the first of equal distances).
    std::vector<unsigned> mirrorPoly(P, kNoID);
#pragma omp parallel for schedule(static) if (parallel)
    for (long p = 0; p < long(P); ++p) {
        if (mesh.GetPoly(unsigned(p)).HasFlags(kPolyFillIn))
            continue;
        const CVector3 r = mirror.Reflect(centres[p]);
        const unsigned c = grid.CellOf(r);
        double best = std::numeric_limits<double>::infinity();
        for (unsigned k = start[c]; k < start[c + 1]; ++k) {
            const double d = centres[members[k]].DistSquared(r);
            if (d < best) {
                best = d;
                mirrorPoly[p] = members[k];
            }
        }
    }

    // Vertex pairs inside paired polygons: the nearest of the mirror's vertices to the reflection
    // (the last of equal distances). A vertex keeps a pair once found: a later polygon that finds
    // none for it does not undo it.
    M.assign(V, -1);
    std::vector<char> paired(V, 0);
    for (unsigned p = 0; p < P; ++p) {
        const CPolyUV& poly = mesh.GetPoly(p);
        const unsigned m = mirrorPoly[p];
        if (poly.HasFlags(kPolyFillIn) || m == kNoID || mesh.GetPoly(m).HasFlags(kPolyFillIn))
            continue;
        const CPolyUV& other = mesh.GetPoly(m);
        for (unsigned j = 0; j < poly.GetVertNB(); ++j) {
            const unsigned v = poly.GetVertID(j);
            if (v >= V)
                continue;
            const CVector3 r = mirror.Reflect(mesh.GetVert(v).XYZ);
            unsigned nearest = kNoID;
            double best = std::numeric_limits<double>::infinity();
            for (unsigned i = 0; i < other.GetVertNB(); ++i) {
                const unsigned w = other.GetVertID(i);
                if (w >= V)
                    continue;
                const double d = mesh.GetVert(w).XYZ.DistSquared(r);
                if (d <= best) {
                    best = d;
                    nearest = w;
                }
            }
            if (nearest != kNoID && std::sqrt(best) <= mirror.threshold) {
                M[v] = int(nearest);
                paired[v] = 1;
            } else if (!paired[v]) {
                M[v] = -1;
            }
        }
    }
    for (unsigned v = 0; v < V; ++v)
        if (NDataSym::ConsistentMirror(M, v) != -1)
            mesh.GetVert(v).flags |= kVertMirrored;
    for (unsigned i = 0; i < mesh.GetIslandNB(); ++i) {
        const CSubMesh* island = mesh.GetIsland(i);
        if (island && NDataSym::ClassifyIsland(*island, M) == NDataSym::kNotSymmetric)
            for (const unsigned v : island->GetVertIDs())
                M[v] = -1;
    }
}

// Ray casting --------------------------------------------------------------------------------------------

CDataRayTrace::CDataRayTrace(CVal* owner, bool xyz_) : CVal(VT_NONE, none), xyz(xyz_) {
    SetParent(owner);
    AddDGDep("Topology", "<PolygonVertIDs");
    if (xyz)
        AddDGGrandChildrenDep("3DCoords", "<Islands", "3DCoords");
    else
        AddDGGrandChildrenDep("UVCoords", "<Islands", "UVCoords");
}

CDataRayTrace::CDataRayTrace(const CDataRayTrace& other) : CVal(other), xyz(other.xyz) {}

CDataRayTrace::~CDataRayTrace() = default;

CDataRayTrace* CDataRayTrace::Clone() const {
    return std::make_unique<CDataRayTrace>(*this).release();
}

void CDataRayTrace::Update() {}

unsigned CDataRayTrace::RayCast(const CVector3& from, const CVector3& to, double) const {
    CVector3 direction = to - from;
    direction.NormalizeInPlace(true);
    throw CEx("You need Embree to use CDataRayTrace::RayCast(). See BUILD_EMBREE flag in makefile.");
}

} // namespace NOMD
