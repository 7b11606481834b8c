/*
 * Holds an island as lists of IDs into the mesh and translates between mesh IDs and list positions
 * through the mesh's island maps. Boxes, areas and scales are members computed from two version
 * stamps, UVCoords and 3DCoords; until MakeMembers creates the nodes, the stamps live in plain
 * fields. Upgrade walks the frontier loops, keeps the longest as the opening and fills the others
 * with polygons, so index, mesh and maps must be in place before it runs. The measures at the end
 * read coordinates from the mesh's vertices or from positions passed in.
 */
#include "ormundlib/islands/CSubMesh.h"

#include "ormundlib/islands/CMultiMeshUV.h"
#include "ormundlib/islands/CSubMeshPropSet.h"
#include "ormundlib/math/MathConst.h"
#include "ormundlib/transform/CTransform2.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>

namespace NOMD {

using namespace MeshFlags;

CSubMesh* CVal::GetParentSubMesh() const {
    return dynamic_cast<CSubMesh*>(&const_cast<CVal*>(this)->SetParent());
}

namespace {

struct SDep {
    const char* name;
    const char* source;
};

// A computed member owned by the island, recomputed after one of its sources changed.
CRef Member(VALTYPES type, CVal::UpdateFunction f, std::initializer_list<SDep> deps, CVal* island) {
    CRef r(type, none);
    r->SetUpdateFunction(f);
    r->SetParent(island);
    for (const SDep& d : deps)
        r->AddDGDep(d.name, d.source);
    return r;
}

void UpdateBBox3D(CVal* node) {
    node->SetBox3D() = ParentSubMesh(node).CompBBox3D();
}

void UpdateBBoxUV(CVal* node) {
    node->SetBox3D() = ParentSubMesh(node).CompBBoxUV();
}

void TriangleAreas(CVal* node, bool xyz) {
    const CSubMesh& island = ParentSubMesh(node);
    std::vector<double>& areas = node->SetDoubles();
    areas.resize(island.GetTriNB());
    for (unsigned i = 0; i < island.GetTriNB(); ++i)
        areas[i] = island.GetTri(i).GetArea(xyz);
}

void UpdateTrisSurf3D(CVal* node) {
    TriangleAreas(node, true);
}

void UpdateTrisSurfUV(CVal* node) {
    TriangleAreas(node, false);
}

void Sum(CVal* node, const char* list) {
    double sum = 0;
    for (const double a : ParentSubMesh(node).GetDoubles(list))
        sum += a;
    node->SetDouble() = sum;
}

void UpdateSurf3D(CVal* node) {
    Sum(node, "TrisSurf3D");
}

void UpdateSurfUV(CVal* node) {
    Sum(node, "TrisSurfUV");
}

// Per triangle, the UV-to-3D scale of its polygon: sqrt(UV area / 3D area) over the polygon's
// triangles, -1 for a polygon without 3D area. Property sets keep the list as it is.
void UpdateTrisS(CVal* node) {
    const CSubMesh& island = ParentSubMesh(node);
    if (dynamic_cast<const CSubMeshPropSet*>(&island))
        return;
    const std::vector<double> uv = island.GetDoubles("TrisSurfUV");
    const std::vector<double> xyz = island.GetDoubles("TrisSurf3D");
    std::vector<double>& s = node->SetDoubles();
    // Entries added here start at 1; a triangle that none of the polygons below covers keeps the
    // value it had.
    s.resize(island.GetTriNB(), 1.0);
    std::vector<unsigned> tris, subs;
    for (unsigned p = 0; p < island.GetPolyNB(); ++p) {
        island.GetPoly(p).GetTriIDs(tris);
        subs.clear();
        double U = 0, G = 0;
        for (const unsigned t : tris) {
            const unsigned sub = island.GetTriSubID(t);
            if (sub >= s.size() || sub >= uv.size() || sub >= xyz.size())
                continue; // a triangle of the polygon that another island took
            subs.push_back(sub);
            U += uv[sub];
            G += xyz[sub];
        }
        // One scale for the whole polygon: triangles with UV areas 0.5 and 0.5 and 3D areas 1 and
        // 3 both get sqrt(1 / 4) = 0.5.
        const double scale = G > 0 ? std::sqrt(U / G) : -1;
        for (const unsigned sub : subs)
            s[sub] = scale;
    }
}

// Mean of the positive scales, each capped at three times the island's overall scale.
void UpdateSAvg(CVal* node) {
    const CSubMesh& island = ParentSubMesh(node);
    // The cap limits the pull of strongly stretched polygons. With c = 0.5 the scales 0.4, 0.5 and
    // 4 count as 0.4, 0.5 and 1.5 and average 0.8. Scales of 0 and -1 are left out, and without a
    // positive one the result is 0.
    const double c = std::sqrt(island.GetDouble("SurfUV") / island.GetDouble("Surf3D"));
    double sum = 0;
    unsigned n = 0;
    for (const double e : island.GetDoubles("TrisS"))
        if (e > 0) {
            sum += std::min(e, 3 * c);
            ++n;
        }
    node->SetDouble() = n ? sum / n : 0;
}

void UpdateSMax(CVal* node) {
    double m = 0;
    for (const double e : ParentSubMesh(node).GetDoubles("TrisS"))
        m = std::max(m, e);
    node->SetDouble() = m;
}

// Unlike the mean, the minimum counts a scale of 0: for -1, 0 and 0.5 it is 0. Without a scale of
// 0 or more, kLargestDouble remains.
void UpdateSMin(CVal* node) {
    double m = kLargestDouble;
    for (const double e : ParentSubMesh(node).GetDoubles("TrisS"))
        if (e >= 0)
            m = std::min(m, e);
    node->SetDouble() = m;
}

} // namespace

CSubMesh::CSubMesh(CVal* owner, const CVal* stampSeed) : CVal(VT_NONE, none) {
    DeferMembers();
    SetParent(owner);
    if (stampSeed)
        uvStamp = xyzStamp = stampSeed->GetVersion();
}

// Resets the object to a new island in place. Parent and mesh pointer are kept, so it fits only
// the table it already sits in. The version goes up so that whoever noted the old one can tell
// that the content changed.
void CSubMesh::Renew(const CVal* stampSeed) {
    DeferMembers();
    Deps.reset();
    updateFunction = nullptr;
    props = none;
    version++;
    islandIndex = -1;
    for (IDs* list : {&vertIDs, &edgeIDs, &polyIDs, &opening, &loopStarts})
        Recycle(*list);
    flags = kShown;
    uvStamp = xyzStamp = stampSeed ? stampSeed->GetVersion() : CVersion();
}

// clear() alone would keep the storage, so a larger list is swapped with an empty temporary that
// frees it. A list of capacity 200 is released, one of 40 is emptied and reused.
void CSubMesh::Recycle(IDs& list) {
    constexpr std::size_t kKept = 64; // lists up to this size keep their storage
    if (list.capacity() > kKept)
        IDs().swap(list);
    else
        list.clear();
}

CRef CSubMesh::StampNode(CVersion stamp) {
    CRef r(VT_DOUBLES, none);
    r->version = stamp;
    r->SetParent(this);
    return r;
}

// Turns the stamps into node versions, which carry over changes counted while the members were
// deferred. Dependencies run from the coordinate nodes over the area lists to the sums, and over
// TrisS to SAvg, SMax and SMin. A UV change therefore leaves BBox3D, TrisSurf3D and Surf3D valid.
void CSubMesh::MakeMembers() {
    Add("UVCoords", StampNode(uvStamp));
    Add("3DCoords", StampNode(xyzStamp));
    CRef topoStable(VT_TABLE, none);
    topoStable->SetParent(this);
    Add("TopoStable", topoStable);
    const SDep xyz{"3DCoords", "<3DCoords"}, uv{"UVCoords", "<UVCoords"}, s{"TrisS", "<TrisS"};
    Add("BBox3D", Member(VT_BOX3D, UpdateBBox3D, {xyz}, this));
    Add("TrisSurf3D", Member(VT_DOUBLES, UpdateTrisSurf3D, {xyz}, this));
    Add("Surf3D", Member(VT_DOUBLE, UpdateSurf3D, {{"TrisSurf3D", "<TrisSurf3D"}}, this));
    Add("BBoxUV", Member(VT_BOX3D, UpdateBBoxUV, {uv}, this));
    Add("TrisSurfUV", Member(VT_DOUBLES, UpdateTrisSurfUV, {uv}, this));
    Add("SurfUV", Member(VT_DOUBLE, UpdateSurfUV, {{"TrisSurfUV", "<TrisSurfUV"}}, this));
    Add("TrisS", Member(VT_DOUBLES, UpdateTrisS, {xyz, uv}, this));
    Add("SAvg", Member(VT_DOUBLE, UpdateSAvg, {s}, this));
    Add("SMax", Member(VT_DOUBLE, UpdateSMax, {s}, this));
    Add("SMin", Member(VT_DOUBLE, UpdateSMin, {s}, this));
}

CSubMesh::CSubMesh(const CSubMesh& other) : CVal(VT_NONE, none) {
    CSubMesh::CopyFrom(other);
}

CSubMesh::~CSubMesh() = default;

CSubMesh* CSubMesh::Clone() const {
    return std::make_unique<CSubMesh>(*this).release();
}

// The mesh pointer is not copied: a copy may hang under another parent, and GetMesh looks the mesh
// up from there when none is set.
void CSubMesh::CopyFrom(const CSubMesh& other) {
    if (&other == this)
        return;
    AssignDeferred(other);
    uvStamp = other.uvStamp;
    xyzStamp = other.xyzStamp;
    islandIndex = other.islandIndex;
    vertIDs = other.vertIDs;
    edgeIDs = other.edgeIDs;
    polyIDs = other.polyIDs;
    opening = other.opening;
    loopStarts = other.loopStarts;
    flags = other.flags;
}

// Before the nodes exist the change is counted in the stamp, which MakeMembers later hands to the
// node; afterwards the node's own version drives the dependent members.
void CSubMesh::InvalidateUVCoords() {
    if (MembersDeferred())
        uvStamp++;
    else
        Set("UVCoords").IncrementVersion();
}

void CSubMesh::Invalidate3DCoords() {
    if (MembersDeferred())
        xyzStamp++;
    else
        Set("3DCoords").IncrementVersion();
}

namespace {

// Gives kNoID for an ID beyond the map and for an element of another island. With map[7] = {2, 5},
// island 2 gets 5 and island 3 gets kNoID.
unsigned PosIn(const std::vector<SIslandPos>& map, unsigned id, int island) {
    return id < map.size() && map[id].island == unsigned(island) ? map[id].pos : kNoID;
}

} // namespace

unsigned CSubMesh::GetTriSubID(unsigned triID) const {
    return PosIn(GetMesh().GetTriIslandMap(), triID, islandIndex);
}

unsigned CSubMesh::GetVertSubID(unsigned vertID) const {
    return PosIn(GetMesh().GetVertIslandMap(), vertID, islandIndex);
}

unsigned CSubMesh::GetEdgeSubID(unsigned edgeID) const {
    return PosIn(GetMesh().GetEdgeIslandMap(), edgeID, islandIndex);
}

unsigned CSubMesh::GetPolySubID(unsigned polyID) const {
    return PosIn(GetMesh().GetPolyIslandMap(), polyID, islandIndex);
}

// Triangles are not listed in the island itself but in the mesh, under islandIndex, so a wrong
// index reads another island's triangles.
const CTriUV& CSubMesh::GetTri(unsigned subID) const {
    return GetMesh().GetIslandTri(unsigned(islandIndex), subID);
}

CTriUV& CSubMesh::GetTri(unsigned subID) {
    return GetMesh().GetIslandTri(unsigned(islandIndex), subID);
}

unsigned CSubMesh::GetTriNB() const {
    return GetMesh().GetIslandTriNB(unsigned(islandIndex));
}

bool CSubMesh::IsVertInterior(unsigned subID) const {
    return GetVert(subID).IsInterior();
}

void CSubMesh::GetVertTriIDs(unsigned subID, CMVector<6, unsigned>& out) const {
    out = GetVert(subID).tris;
}

// loopStarts is recorded before the holes are filled, so this tells whether the island had a
// frontier then, not whether a loop is still open.
bool CSubMesh::HasFrontier() const {
    return !loopStarts.empty();
}

// The sub ID is not checked, here and in the accessors below; a kNoID from the lookups above has
// to be caught first.
const CVertexUV& CSubMesh::GetVert(unsigned subID) const {
    return GetMesh().GetVert(vertIDs[subID]);
}
CVertexUV& CSubMesh::GetVert(unsigned subID) {
    return GetMesh().GetVert(vertIDs[subID]);
}
const CEdgeUV& CSubMesh::GetEdge(unsigned subID) const {
    return GetMesh().GetEdge(edgeIDs[subID]);
}
CEdgeUV& CSubMesh::GetEdge(unsigned subID) {
    return GetMesh().GetEdge(edgeIDs[subID]);
}
const CPolyUV& CSubMesh::GetPoly(unsigned subID) const {
    return GetMesh().GetPoly(polyIDs[subID]);
}
CPolyUV& CSubMesh::GetPoly(unsigned subID) {
    return GetMesh().GetPoly(polyIDs[subID]);
}

void CSubMesh::SetIDs(unsigned index, IDs verts, IDs edges, IDs polygons) {
    islandIndex = int(index);
    vertIDs = std::move(verts);
    edgeIDs = std::move(edges);
    polyIDs = std::move(polygons);
}

CMultiMeshUV& CSubMesh::GetMesh() const {
    return mesh ? *mesh : FindMesh();
}

CMultiMeshUV& CSubMesh::FindMesh() const {
    CMultiMeshUV* found = const_cast<CSubMesh*>(this)->SetParent().GetOwnerMesh();
    if (!found)
        throw CEx("The island is not held by a mesh with islands.");
    mesh = found;
    return *found;
}

// Frontier loops ---------------------------------------------------------------------------------------

template <class Visit>
bool CSubMesh::WalkFrontier(unsigned start, Visit visit) const {
    // Visits start and follows the next-edge links. Returns true once it is back at start, false
    // when the chain leaves the island. Links 3, 5, 8, 3 visit three edges and close. The step
    // limit ends a chain that runs into a cycle without start, such as 3, 5, 8, 5.
    unsigned e = start;
    for (unsigned steps = 0; steps <= GetEdgeNB(); ++steps) {
        visit(e);
        e = GetEdgeSubID(GetEdge(e).GetNextID());
        if (e == kNoID)
            return false;
        if (e == start)
            return true;
    }
    return false;
}

void CSubMesh::FindFrontierLoops(SFrontierLoops& loops) {
    // origins holds the vertices of the loops one after another, and ends the position after each
    // loop: loops of 4 and 3 vertices give ends {4, 7}. An open chain first entered midway is
    // walked again when an edge further up is reached as a start.
    loopStarts.clear();
    loops.origins.clear();
    loops.ends.clear();
    loops.closed.clear();
    thread_local std::vector<char> done; // islands come by the million: no allocation per island
    done.assign(GetEdgeNB(), 0);
    for (unsigned e = 0; e < GetEdgeNB(); ++e)
        done[e] = GetEdge(e).GetTriNB() == 2;
    for (unsigned s = 0; s < GetEdgeNB(); ++s) {
        if (done[s])
            continue;
        loopStarts.push_back(s);
        loops.closed.push_back(WalkFrontier(s, [&](unsigned e) {
            done[e] = 1;
            loops.origins.push_back(GetEdge(e).GetOrigID());
        }));
        loops.ends.push_back(unsigned(loops.origins.size()));
    }
}

double CSubMesh::Integrate(unsigned edgeSubID, bool uv) const {
    double length = 0;
    WalkFrontier(edgeSubID,
                 [&](unsigned e) { length += uv ? GetEdge(e).GetLengthUV() : GetEdge(e).GetLength3D(); });
    return length;
}

// Lengths are measured in 3D, so the choice does not depend on the UV layout. Of equally long
// loops the first wins: lengths 2, 5, 5 give the second loop. An empty list, as for a closed
// island, gives kNoID.
unsigned CSubMesh::FindOpeningEdgeSubID(const IDs& loopEdgeSubIDs) const {
    if (loopEdgeSubIDs.size() == 1)
        return loopEdgeSubIDs[0]; // nothing to measure it against
    unsigned best = kNoID;
    double longest = 0;
    for (const unsigned s : loopEdgeSubIDs) {
        const double length = Integrate(s, false);
        if (best == kNoID || length > longest) {
            best = s;
            longest = length;
        }
    }
    return best;
}

unsigned CSubMesh::GetFrontierLoop(unsigned edgeSubID, IDs& out) const {
    out.clear();
    WalkFrontier(edgeSubID, [&](unsigned e) { out.push_back(e); });
    return edgeSubID;
}

// Leaves the longest loop open and records its vertices in opening, by sub ID and in walk order.
// The other closed loops of three or more vertices are filled.
void CSubMesh::Upgrade() {
    // Filling a hole changes no walk along another loop: the loops are walked once, up front.
    thread_local SFrontierLoops loops;
    FindFrontierLoops(loops);
    const unsigned openingStart = FindOpeningEdgeSubID(loopStarts);
    CMultiMeshUV& m = GetMesh();
    CMeshUV::VertIDs loop;
    CMVector<2, unsigned> newTris;
    CMVector<6, unsigned> newEdges;
    for (std::size_t k = 0; k < loopStarts.size(); ++k) {
        const unsigned s = loopStarts[k];
        loop.clear();
        for (unsigned i = k ? loops.ends[k - 1] : 0; i < loops.ends[k]; ++i)
            loop.push_back(loops.origins[i]);
        const bool closed = loops.closed[k];
        if (s == openingStart) {
            opening.resize(loop.size());
            for (unsigned i = 0; i < loop.size(); ++i)
                opening[i] = GetVertSubID(loop[i]);
            continue;
        }
        if (!closed || loop.size() < 3)
            continue; // a loop of one or two vertices stays open
        // When kNoID comes back, the hole stays open. Otherwise the new elements are registered at
        // once, or sub ID lookups would not find them.
        const unsigned p = m.InsertPolygon(loop, true, true, newTris, newEdges);
        if (p != kNoID)
            m.AddFillIn(*this, p, newTris, newEdges);
    }
}

CBox3D CSubMesh::CompFrontierBBox() const {
    if (opening.empty())
        return GetBox3D("BBoxUV");
    CBox3D box;
    for (const unsigned v : opening)
        box.Grow(GetVert(v).UVW);
    return box;
}

const CSubMesh::IDs& CSubMesh::GetVertsOnOpening() const {
    return opening;
}

// Uses the opening's vertices in walk order if the island lies flat in UV, otherwise the four
// corners of its box, counter-clockwise from the minimum.
void CSubMesh::GetOutline(std::vector<CVector2>& out) const {
    out.clear();
    if (IsWNull() && HasFrontier()) {
        for (const unsigned v : GetVertsOnOpening())
            out.push_back(GetVert(v).UVW.GetXY());
        return;
    }
    const CBox3D b = GetBox3D("BBoxUV");
    out = {{b.xmin, b.ymin}, {b.xmax, b.ymin}, {b.xmax, b.ymax}, {b.xmin, b.ymax}};
}

// The rim of a filled hole has two triangles and no longer counts.
bool CSubMesh::IsFrontierEdge(unsigned edgeSubID) const {
    return GetEdge(edgeSubID).GetTriNB() == 1;
}

// True where a fill-in triangle meets another triangle: on the rim of a filled hole and on edges
// inside the fill-in. An edge with a single triangle gives false.
bool CSubMesh::IsOpeningEdge(unsigned edgeSubID) const {
    const CEdgeUV& e = GetEdge(edgeSubID);
    return e.GetTriNB() == 2 && ((e.GetTri(0).flags | e.GetTri(1).flags) & kTriFillIn);
}

bool CSubMesh::IsWholeIsland() const {
    return true;
}

CSubMesh& CSubMesh::GetRealSubMesh() {
    return *this;
}

const CSubMesh& CSubMesh::GetRealSubMesh() const {
    return *this;
}

// Measures ---------------------------------------------------------------------------------------------

CBox3D CSubMesh::CompBBox3D() const {
    CBox3D box;
    for (unsigned v = 0; v < GetVertNB(); ++v)
        box.Grow(GetVert(v).XYZ);
    return box;
}

CBox3D CSubMesh::CompBBoxUV() const {
    CBox3D box;
    for (unsigned v = 0; v < GetVertNB(); ++v)
        box.Grow(GetVert(v).UVW);
    return box;
}

// positions is indexed by vertex sub ID, not by mesh ID, so candidate positions can be measured
// without moving the mesh's vertices.
void CSubMesh::GetEdgeVector(CVector3& out, const std::vector<CVector3>& positions,
                             unsigned edgeSubID) const {
    const CEdgeUV& e = GetEdge(edgeSubID);
    out = positions[GetVertSubID(e.dest)] - positions[GetVertSubID(e.origin)];
}

double CSubMesh::GetTriArea(const std::vector<CVector3>& positions, unsigned triSubID) const {
    const CTriUV& t = GetTri(triSubID);
    const CVector3& p0 = positions[GetVertSubID(t.GetVertID(0))];
    const CVector3& p1 = positions[GetVertSubID(t.GetVertID(1))];
    const CVector3& p2 = positions[GetVertSubID(t.GetVertID(2))];
    // Half the length of the cross product: corners (0,0,0), (2,0,0) and (0,3,0) give a length of
    // 6 and an area of 3.
    return (p1 - p0).Cross(p2 - p0).Norm() / 2;
}

bool CSubMesh::HasConstrainedEdge() const {
    for (unsigned e = 0; e < GetEdgeNB(); ++e)
        if (GetEdge(e).flags & (kEdgeConstrainedH | kEdgeConstrainedV))
            return true;
    return false;
}

bool CSubMesh::IsWNull() const {
    for (unsigned v = 0; v < GetVertNB(); ++v)
        if (std::fabs(GetVert(v).UVW.z) > 1e-7)
            return false;
    return true;
}

// Goes by membership, not by open edges: one triangle around the vertex outside this island is
// enough. A vertex on the mesh border whose triangles are all in the island gives false.
bool CSubMesh::IsVertOnFrontier(unsigned vertSubID) const {
    const CVertexUV& v = GetVert(vertSubID);
    for (unsigned i = 0; i < v.GetTriNB(); ++i)
        if (GetTriSubID(v.GetTriID(i)) == kNoID)
            return true;
    return false;
}

void CSubMesh::Transform(const CTransform& t) {
    for (unsigned v = 0; v < GetVertNB(); ++v) {
        CVertexUV& vertex = GetVert(v);
        vertex.SetUVW(t.Apply(vertex.UVW));
    }
}

} // namespace NOMD
