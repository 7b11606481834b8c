/*
 * Keeps a polygon mesh's records consistent as they are copied, appended and queried, and exposes
 * them as flat arrays in the value tree. The constructor hangs computed nodes under the mesh;
 * reading one runs a static update function that finds its way back to the mesh through the node's
 * parent and refills the node from the records. Appending gives each record its array index as id,
 * enters it in its neighbours' lists and steps a shared topology version. The selection queries
 * also rely on the vertices' triangle lists, which SortVertEdges must have rebuilt since the last
 * topology change.
 */
#include "ormundlib/mesh/CMeshUV.h"

#include "ormundlib/mesh/IDebugDataSink.h"
#include "ormundlib/util/HeapBytes.h"

#include <memory>
#include <unordered_set>

namespace NOMD {

using namespace MeshFlags;

IDebugDataSink::~IDebugDataSink() = default;

namespace {

// The update functions are static and get only their node, so the parent set in Computed is their
// one link to the mesh. The cast to a reference throws std::bad_cast if that parent is not a mesh.
const CMeshUV& OwnerMesh(CVal* node) {
    return dynamic_cast<const CMeshUV&>(node->SetParent());
}

CRef Computed(VALTYPES type, CVal::UpdateFunction f, CVal* owner) {
    CRef r(type, alwaysUpdate);
    r->SetUpdateFunction(f);
    r->SetParent(owner);
    return r;
}

// The first n polygons: those that are not fill-in polygons, which are stored after all the others.
unsigned NonFillInPolys(const CMeshUV& mesh) {
    const int n = mesh.GetInt("NonFillInPolysNB");
    // Keeps the loops over the first n polygons inside the array: a count of 5 with 4 polygons
    // throws instead of reading past the end.
    if (n < 0 || unsigned(n) > mesh.GetPolyNB())
        NOMD_THROW_CODE("NonFillInPolysNB is " + std::to_string(n) + " but the mesh has " +
                        std::to_string(mesh.GetPolyNB()) + " polygons");
    return unsigned(n);
}

} // namespace

CMeshUV::CMeshUV() : CVal(VT_TABLE, none) {
    CRef errors(std::make_unique<CTopoErrors>().release());
    errors->SetParent(this);
    Add("Errors", errors);
    Add("PolygonSizes", Computed(VT_INTS, &CMeshUV::UpdatePolygonSizes, this));
    Add("PolygonVertIDs", Computed(VT_INTS, &CMeshUV::UpdatePolygonVertIDs, this));
    Add("TriangleVertIDs", Computed(VT_INTS, &CMeshUV::UpdateTriangleVertIDs, this));
    Add("UVCoords", Computed(VT_DOUBLES, &CMeshUV::UpdateUVCoords, this));
}

CMeshUV::CMeshUV(const CMeshUV& source) : CVal(VT_NONE, none) {
    // The base starts as VT_NONE without the default constructor's members, so CopyFrom has to
    // bring them in. Called from a constructor, the virtual call runs this class's version, not an
    // override.
    CopyFrom(source);
}

CMeshUV::~CMeshUV() = default;

CMeshUV& CMeshUV::operator=(const CMeshUV& source) {
    CopyFrom(source);
    return *this;
}

CVal& CMeshUV::operator=(const CVal& source) {
    const auto* mesh = dynamic_cast<const CMeshUV*>(&source);
    // The type is tested before anything changes, so a refused assignment leaves this mesh as it
    // was.
    if (!mesh)
        throw CEx("A mesh can only be assigned from another mesh.");
    CopyFrom(*mesh);
    return *this;
}

// The caller owns the returned object.
CMeshUV* CMeshUV::Clone() const {
    return std::make_unique<CMeshUV>(*this).release();
}

void CMeshUV::CopyFrom(const CMeshUV& source) {
    // Without this test, self-assignment would clear the records before copying them.
    if (&source == this)
        return;
    CVal::operator=(source);
    // Comes after the base assignment, which brings in the source's members, so the copy starts
    // with an empty error list.
    EditErrors().Clear();
    ClearRecords();
    SetTopoChanged();
    verts = source.verts;
    tris = source.tris;
    edges = source.edges;
    polys = source.polys;
    // Record steps such as CTriUV::GetVert go through the record's mesh pointer; left alone,
    // copied records could lead into the source mesh.
    Relink();
}

void CMeshUV::ClearRecords() {
    verts.clear();
    tris.clear();
    edges.clear();
    polys.clear();
}

void CMeshUV::Relink() {
    for (CVertexUV& v : verts)
        v.mesh = this;
    for (CTriUV& t : tris)
        t.mesh = this;
    for (CEdgeUV& e : edges)
        e.mesh = this;
    for (CPolyUV& p : polys) {
        p.mesh = this;
        p.verts.clear();
    }
}

std::uint64_t CMeshUV::GetMemSize() const {
    std::uint64_t size = 0;
    for (const CVertexUV& v : verts)
        size += v.GetMemSize();
    for (const CTriUV& t : tris)
        size += t.GetMemSize();
    for (const CEdgeUV& e : edges)
        size += e.GetMemSize();
    for (const CPolyUV& p : polys)
        size += p.GetMemSize();
    return size;
}

// Counts the four arrays as allocated plus the lists that vertices, edges and polygons hold on the
// heap; triangles add nothing beyond their array.
std::uint64_t CMeshUV::GetRecordHeapBytes() const {
    std::uint64_t size = HeapBytesOf(verts) + HeapBytesOf(tris) + HeapBytesOf(edges) + HeapBytesOf(polys);
    for (const CVertexUV& v : verts)
        size += HeapBlockBytes(v.edges.HeapBytes()) + HeapBlockBytes(v.tris.HeapBytes());
    for (const CEdgeUV& e : edges)
        size += HeapBlockBytes(e.tris.HeapBytes());
    for (const CPolyUV& p : polys)
        size += HeapBlockBytes(p.edges.HeapBytes()) + HeapBlockBytes(p.verts.HeapBytes());
    return size;
}

void CMeshUV::OnUVsChanged() {}
void CMeshUV::OnVertUVWChanged(unsigned) {}
void CMeshUV::OnVertXYZChanged(unsigned) {}

const CTopoErrors& CMeshUV::GetErrors() const {
    UpdateIfNeeded();
    return dynamic_cast<const CTopoErrors&>(Get("Errors"));
}

CTopoErrors& CMeshUV::EditErrors() {
    return dynamic_cast<CTopoErrors&>(Set("Errors"));
}

// Element primitives ---------------------------------------------------------------------------------------

unsigned CMeshUV::AddVert(const CVector3& position) {
    return AdoptLastVert(verts.emplace_back(position));
}

// Appending may reallocate the array, so references to vertices held by the caller are invalid
// afterwards.
unsigned CMeshUV::AddVertCopy(const CVertexUV& vertex) {
    return AdoptLastVert(verts.emplace_back(vertex));
}

unsigned CMeshUV::AdoptLastVert(CVertexUV& v) {
    v.id = GetVertNB() - 1;
    v.mesh = this;
    SetTopoChanged();
    return v.id;
}

unsigned CMeshUV::AddEdge(unsigned origin, unsigned dest, unsigned flags) {
    // Taken before the append, so the id equals the new record's index: with 5 edges present, the
    // new one is 5.
    const unsigned id = GetEdgeNB();
    edges.emplace_back(this, id, origin, dest, flags);
    verts[origin].AddEdgeID(id, false);
    verts[dest].AddEdgeID(id, false);
    SetTopoChanged();
    return id;
}

unsigned CMeshUV::AddTri(unsigned e0, unsigned e1, unsigned e2, unsigned polyID, unsigned flags,
                         bool fixOrientation) {
    const unsigned id = GetTriNB();
    tris.emplace_back(this, id, e0, e1, e2, polyID, flags);
    for (const unsigned e : {e0, e1, e2})
        edges[e].AddTriID(id, false);
    // Tested only once the edges list the new triangle, because a conflict is between triangles of
    // the same edge. There is at most one flip, so a conflict can remain where the neighbours
    // disagree among themselves.
    if (fixOrientation &&
        (edges[e0].HasOrientConflict() || edges[e1].HasOrientConflict() || edges[e2].HasOrientConflict()))
        tris[id].Flip();
    SetTopoChanged();
    return id;
}

void CMeshUV::SetTopoChanged() {
    // CTopoBatch sets topoQuiet after one step, so a bulk build steps the version once rather than
    // for every record.
    if (!topoQuiet)
        Set("PolygonVertIDs").IncrementVersion();
}

// Queries --------------------------------------------------------------------------------------------------

std::vector<unsigned> CMeshUV::GetGrowTris() const {
    std::vector<unsigned> grow;
    for (const CTriUV& t : tris) {
        if (!t.HasFlags(kVisible | kSelected))
            continue;
        for (unsigned c = 0; c < 3; ++c) {
            const CVertexUV& v = t.GetVert(c);
            // Hidden triangles are taken too, unlike in GetShrinkTris. A triangle sharing an edge
            // with a selected one is pushed twice, once per shared corner.
            for (unsigned i = 0; i < v.tris.size(); ++i)
                if (!(v.GetTri(i).flags & kSelected))
                    grow.push_back(v.tris[i]);
        }
    }
    return grow;
}

std::vector<unsigned> CMeshUV::GetShrinkTris() const {
    std::vector<unsigned> shrink;
    for (const CTriUV& t : tris) {
        if (!t.HasFlags(kVisible | kSelected))
            continue;
        bool border = false, unselectedNeighbour = false;
        for (unsigned k = 0; k < 3; ++k) {
            border = border || t.GetEdge(k).IsFrontierLike();
            const CTriUV* n = t.GetNeighbourTri(k);
            // A hidden unselected neighbour does not make a border. A triangle meeting both
            // conditions is pushed twice.
            unselectedNeighbour =
                unselectedNeighbour || (n && !(n->flags & kSelected) && (n->flags & kVisible));
        }
        if (border)
            shrink.push_back(t.id);
        if (unselectedNeighbour)
            shrink.push_back(t.id);
    }
    return shrink;
}

void CMeshUV::ExpandTrisToPolys(std::vector<unsigned>& triIDs) const {
    std::unordered_set<unsigned> polyIDs, expanded;
    std::vector<unsigned> own;
    for (const unsigned t : triIDs) {
        if (t >= GetTriNB())
            continue;
        if (tris[t].polyID == kNoID) {
            expanded.insert(t);
        } else if (polyIDs.insert(tris[t].polyID).second) {
            polys[tris[t].polyID].GetTriIDs(own);
            expanded.insert(own.begin(), own.end());
        }
    }
    triIDs.assign(expanded.begin(), expanded.end());
}

// Run this after topology changes and before GetGrowTris, which reads the triangle lists rebuilt
// here.
void CMeshUV::SortVertEdges() {
    for (CVertexUV& v : verts) {
        v.SortEdges();
        v.RebuildTriList();
    }
}

void CMeshUV::AddDebugStrings(int level) {
    std::vector<std::string> v, e, t;
    v.reserve(verts.size());
    for (const CVertexUV& x : verts)
        v.push_back(x.ToString(level));
    e.reserve(edges.size());
    for (const CEdgeUV& x : edges)
        e.push_back(x.ToString(level));
    t.reserve(tris.size());
    for (const CTriUV& x : tris)
        t.push_back(x.ToString(level));
    // These are snapshots without an update function, so later edits do not show in them.
    Add("VertStrings", CRef(v, none));
    Add("EdgeStrings", CRef(e, none));
    Add("TriStrings", CRef(t, none));
}

// Derived members ------------------------------------------------------------------------------------------

void CMeshUV::UpdatePolygonSizes(CVal* node) {
    const CMeshUV& mesh = OwnerMesh(node);
    const unsigned n = NonFillInPolys(mesh);
    std::vector<int>& sizes = node->SetInts();
    sizes.resize(n);
    for (unsigned i = 0; i < n; ++i)
        sizes[i] = int(mesh.polys[i].GetVertNB());
}

// The ids are run together without separators; PolygonSizes, cut at the same count, tells where
// each polygon starts. Sizes 3 and 4 give 7 ids, the second polygon starting at index 3.
void CMeshUV::UpdatePolygonVertIDs(CVal* node) {
    const CMeshUV& mesh = OwnerMesh(node);
    const unsigned n = NonFillInPolys(mesh);
    std::vector<int>& ids = node->SetInts();
    ids.clear();
    for (unsigned i = 0; i < n; ++i) {
        const CPolyUV& p = mesh.polys[i];
        for (unsigned j = 0; j < p.GetVertNB(); ++j)
            ids.push_back(int(p.GetVertID(j)));
    }
}

void CMeshUV::UpdateTriangleVertIDs(CVal* node) {
    const CMeshUV& mesh = OwnerMesh(node);
    std::vector<int>& ids = node->SetInts();
    ids.clear();
    // Fill-in triangles are recognised by their own flag here, not by the polygon count, so
    // NonFillInPolysNB plays no part.
    for (const CTriUV& t : mesh.tris)
        if (!(t.flags & kTriFillIn))
            for (unsigned c = 0; c < 3; ++c)
                ids.push_back(int(t.GetVertID(c)));
}

void CMeshUV::UpdateUVCoords(CVal* node) {
    const CMeshUV& mesh = OwnerMesh(node);
    std::vector<double>& uv = node->SetDoubles();
    // Three values per vertex, the third coordinate included: vertex 2 fills entries 6 to 8.
    uv.resize(3 * mesh.verts.size());
    for (std::size_t i = 0; i < mesh.verts.size(); ++i) {
        const CVector3& p = mesh.verts[i].UVW;
        uv[3 * i] = p.x;
        uv[3 * i + 1] = p.y;
        uv[3 * i + 2] = p.z;
    }
}

} // namespace NOMD
