/*
 * Edits a polygon mesh and converts it to and from a triangle mesh. Map channels and specified
 * normals keep their own face lists, matched to f by index and corner position, so code that drops
 * a face or a corner has to do the same in each of them. Channels are reached through M, which
 * hides dead ones behind null; negative numbers lead to the hidden maps. EliminateNullEdges only
 * marks faces dead, and CollapseDeadStructs later removes them and renumbers the vertices. SameAs
 * builds on SameTopologyAs, which first proves that the lists can be walked side by side.
 */
#include "platform/zpolymath/mnmesh.h"

#include "geometry/triangulation.h"

#include <algorithm>
#include <type_traits>

// A negative degree counts as 0. Corners added by growing name vertex 0 until the caller sets
// them.
void MNFace::SetDeg(int d) {
    deg = d > 0 ? d : 0;
    vtx.resize(static_cast<size_t>(deg));
}

// A face or normal number out of range gives a default Point3, so callers need not check the IDs
// first.
Point3 MNNormalSpec::GetNormal(int face, int corner) const {
    if (face < 0 || face >= GetNumFaces())
        return Point3();
    const int id = faces[static_cast<size_t>(face)].GetNormalID(corner);
    return (id >= 0 && id < GetNumNormals()) ? normals[static_cast<size_t>(id)] : Point3();
}

// Channels 0 and 1 exist from the start but are dead, as are the hidden maps, so M returns null
// for them until InitMap or SetFromTri brings them to life.
MNMesh::MNMesh() : maps_(2) {
    for (auto& m : maps_)
        m.flags = MN_DEAD;
    for (auto& m : hidden_)
        m.flags = MN_DEAD;
}

void MNNormalSpec::SetNormalExplicit(int i, bool onOff) {
    if (i < 0 || i >= GetNumNormals())
        return;
    // The flags are stretched to the number of normals only when one is set, so the list may be
    // shorter than normals until then; the added entries are false.
    if (explicitNormals.size() < normals.size())
        explicitNormals.resize(normals.size(), false);
    explicitNormals[static_cast<size_t>(i)] = onOff;
}

MNMesh::MNMesh(const MNMesh& other)
    : v(other.v), f(other.f), e(other.e), vedg(other.vedg), selLevel(other.selLevel), maps_(other.maps_),
      meshFlags_(other.meshFlags_), vdata_(other.vdata_) {
    std::copy(std::begin(other.hidden_), std::end(other.hidden_), std::begin(hidden_));
    // The normals and velocities are held by unique_ptr, so each mesh gets its own object and a
    // change to one does not show in the other.
    if (other.normalSpec_)
        normalSpec_ = std::make_unique<MNNormalSpec>(*other.normalSpec_);
    if (other.velocities_)
        velocities_ = std::make_unique<MeshVelocities>(*other.velocities_);
}

MNMesh& MNMesh::operator=(const MNMesh& other) {
    if (this != &other) {
        // All copying happens before the first member is replaced: if an allocation throws here,
        // this mesh is still unchanged.
        MNMesh copy(other);
        v = std::move(copy.v);
        f = std::move(copy.f);
        e = std::move(copy.e);
        vedg = std::move(copy.vedg);
        meshFlags_ = copy.meshFlags_;
        maps_ = std::move(copy.maps_);
        std::move(std::begin(copy.hidden_), std::end(copy.hidden_), std::begin(hidden_));
        normalSpec_ = std::move(copy.normalSpec_);
        selLevel = copy.selLevel;
        vdata_ = std::move(copy.vdata_);
        velocities_ = std::move(copy.velocities_);
    }
    return *this;
}

// Selects vertices through the elements of the current selection level. An element counts when its
// flags under fmask equal fset exactly: with fmask MN_SEL | MN_DEAD and fset MN_SEL, a selected
// live element passes (1 & 3 == 1) and a selected dead one does not (3 & 3 == 3). A bit in fset
// that fmask lacks matches nothing. Object level ignores both masks, and an unknown level leaves
// the set empty.
void MNMesh::VertexTempSel(BitArray& vset, DWORD fmask, DWORD fset) const {
    vset.SetSize(VNum());
    vset.ClearAll();
    switch (selLevel) {
    case MNM_SL_OBJECT:
        for (int i = 0; i < VNum(); ++i)
            vset.Set(i, !v[static_cast<size_t>(i)].GetFlag(MN_DEAD));
        break;
    case MNM_SL_VERTEX:
        for (int i = 0; i < VNum(); ++i)
            vset.Set(i, (v[static_cast<size_t>(i)].flags & fmask) == fset);
        break;
    case MNM_SL_EDGE:
        // Reads the edge list as it stands, so with no edges built nothing is selected at this
        // level.
        for (const MNEdge& edge : e) {
            if ((edge.flags & fmask) != fset)
                continue;
            for (int end : {edge.v1, edge.v2}) {
                if (end >= 0 && end < VNum())
                    vset.Set(end);
            }
        }
        break;
    case MNM_SL_FACE:
        for (const MNFace& face : f) {
            if ((face.flags & fmask) != fset)
                continue;
            for (int corner : face.vtx) {
                if (corner >= 0 && corner < VNum())
                    vset.Set(corner);
            }
        }
        break;
    default:
        break;
    }
}

void MNMesh::VertexSelect(const BitArray& vsel) {
    // The size test comes first so that vertices past the end of the bits are deselected rather
    // than looked up.
    for (int i = 0; i < VNum(); ++i)
        v[static_cast<size_t>(i)].SetFlag(MN_SEL, i < vsel.GetSize() && vsel[i]);
}

BOOL MNMesh::vDataSupport(int vdChan) const {
    return vdata_.Supported(vdChan);
}

void MNMesh::setVDataSupport(int vdChan, BOOL support) {
    vdata_.SetSupport(vdChan, support, v.size());
}

float* MNMesh::vertexFloat(int vdChan) {
    return vdata_.Floats(vdChan, v.size());
}

MNMesh::~MNMesh() = default;

int MNMesh::NewVert(const Point3& p) {
    v.push_back({p, 0});
    return VNum() - 1;
}

int MNMesh::NewFace(const std::vector<int>& vertices, DWORD smGroup, MtlID material) {
    MNFace face;
    face.deg = static_cast<int>(vertices.size());
    face.vtx = vertices;
    face.smGroup = smGroup;
    face.material = material;
    f.push_back(std::move(face));
    // Each live channel gets a face of the same degree, so that its list stays in step with f.
    for (int mp = -NUM_HIDDENMAPS; mp < MNum(); ++mp) {
        if (MNMap* map = M(mp)) {
            MNMapFace mf;
            mf.SetSize(static_cast<int>(vertices.size()));
            map->f.push_back(std::move(mf));
        }
    }
    return FNum() - 1;
}

// Lowering the number destroys the channels past it with their contents; raising it adds dead
// ones. Either way, pointers obtained from M may no longer be valid.
void MNMesh::SetMapNum(int n) {
    n = std::clamp(n, 0, MAX_MESHMAPS);
    const size_t old = maps_.size();
    maps_.resize(static_cast<size_t>(n));
    for (size_t i = old; i < maps_.size(); ++i)
        maps_[i].flags = MN_DEAD;
}

MNMap* MNMesh::M(int mp) {
    if (mp < -NUM_HIDDENMAPS || mp >= MNum())
        return nullptr;
    // Hidden channels count down from -1, so -1 is hidden_[0] and -2 is hidden_[1].
    MNMap& map = mp < 0 ? hidden_[-mp - 1] : maps_[static_cast<size_t>(mp)];
    return map.GetFlag(MN_DEAD) ? nullptr : &map;
}

// Starts the channel afresh, dropping what it held: no map vertices, and one map face for each
// mesh face with the same degree. With two channels, InitMap(5) grows the list to six and leaves
// channels 2 to 4 dead.
void MNMesh::InitMap(int mp) {
    if (mp < -NUM_HIDDENMAPS || mp >= MAX_MESHMAPS)
        return;
    if (mp >= MNum())
        SetMapNum(mp + 1);
    MNMap& map = mp < 0 ? hidden_[-mp - 1] : maps_[static_cast<size_t>(mp)];
    map = MNMap();
    map.f.resize(f.size());
    for (size_t i = 0; i < f.size(); ++i)
        map.f[i].SetSize(f[i].deg);
}

// The channel is marked dead but keeps its place, so the numbers of the others do not shift.
void MNMesh::ClearMap(int mp) {
    if (mp < -NUM_HIDDENMAPS || mp >= MNum())
        return;
    MNMap& map = mp < 0 ? hidden_[-mp - 1] : maps_[static_cast<size_t>(mp)];
    map = MNMap();
    map.flags = MN_DEAD;
}

// The mesh keeps ownership; the pointer lasts until the normals are replaced or dropped, as
// assignment and SetFromTri do.
MNNormalSpec* MNMesh::SpecifyNormals() {
    if (!normalSpec_)
        normalSpec_ = std::make_unique<MNNormalSpec>();
    return normalSpec_.get();
}

void MNMesh::EliminateNullEdges() {
    for (size_t i = 0; i < f.size(); ++i) {
        MNFace& face = f[i];
        if (face.GetFlag(MN_DEAD))
            continue;
        // Positions, not vertex numbers, are collected so that the same corners can be picked from
        // the maps and normals. A corner goes when the next one, wrapping at the end, names the
        // same vertex, so the last of a run stays: {5, 5, 7, 8} keeps positions 1, 2, 3 and
        // becomes {5, 7, 8}.
        std::vector<size_t> keep;
        for (int k = 0; k < face.deg; ++k) {
            const int next = face.vtx[static_cast<size_t>((k + 1) % face.deg)];
            if (face.vtx[static_cast<size_t>(k)] != next)
                keep.push_back(static_cast<size_t>(k));
        }
        if (keep.size() == static_cast<size_t>(face.deg))
            continue;
        // Corners that a shorter list does not have become 0, so each list ends with exactly as
        // many entries as were kept.
        const auto pick = [&](auto& corners) {
            std::remove_reference_t<decltype(corners)> kept;
            for (size_t k : keep)
                kept.push_back(k < corners.size() ? corners[k] : 0);
            corners = std::move(kept);
        };
        pick(face.vtx);
        face.deg = static_cast<int>(face.vtx.size());
        for (int mp = -NUM_HIDDENMAPS; mp < MNum(); ++mp) {
            if (MNMap* map = M(mp); map && i < map->f.size()) {
                pick(map->f[i].tv);
                map->f[i].deg = static_cast<int>(map->f[i].tv.size());
            }
        }
        if (normalSpec_ && i < normalSpec_->faces.size()) {
            pick(normalSpec_->faces[i].normalID);
            normalSpec_->faces[i].deg = static_cast<int>(normalSpec_->faces[i].normalID.size());
        }
        // {4, 4, 9} comes down to two corners and encloses no area. The face is only flagged,
        // since erasing it here would shift the indices shared with the maps and normals.
        if (face.deg < 3)
            face.SetFlag(MN_DEAD);
    }
}

// Drops dead faces, and vertices that are dead or used by no live face, keeping the order of the
// rest. Map vertices are not compacted, so the numbers in tv stay valid.
void MNMesh::CollapseDeadStructs() {
    std::vector<bool> used(v.size(), false);
    for (const auto& face : f) {
        if (face.GetFlag(MN_DEAD))
            continue;
        for (int id : face.vtx) {
            if (id >= 0 && id < VNum())
                used[static_cast<size_t>(id)] = true;
        }
    }
    // New number of each old vertex, -1 for a dropped one: if only vertex 1 of four goes, this
    // reads {0, -1, 1, 2}.
    std::vector<int> remap(v.size(), -1);
    std::vector<MNVert> verts;
    for (size_t i = 0; i < v.size(); ++i) {
        if (used[i] && !v[i].GetFlag(MN_DEAD)) {
            remap[i] = static_cast<int>(verts.size());
            verts.push_back(v[i]);
        }
    }
    std::vector<bool> keepFace(f.size());
    for (size_t i = 0; i < f.size(); ++i) {
        bool keep = !f[i].GetFlag(MN_DEAD);
        // A corner out of range or on a dropped vertex turns into -1 and takes its whole face
        // along.
        for (int& id : f[i].vtx) {
            id = (id >= 0 && id < static_cast<int>(remap.size())) ? remap[static_cast<size_t>(id)] : -1;
            keep = keep && id >= 0;
        }
        keepFace[i] = keep;
    }
    // Closes the gaps in place, in order. A list whose length differs from the face count cannot
    // be matched face by face and is left as it is.
    const auto compact = [&](auto& list) {
        if (list.size() != keepFace.size())
            return;
        size_t out = 0;
        for (size_t i = 0; i < list.size(); ++i) {
            if (!keepFace[i])
                continue;
            if (out != i) // a vector moved onto itself would be emptied
                list[out] = std::move(list[i]);
            ++out;
        }
        list.resize(out);
    };
    for (int mp = -NUM_HIDDENMAPS; mp < MNum(); ++mp) {
        if (MNMap* map = M(mp))
            compact(map->f);
    }
    if (normalSpec_)
        compact(normalSpec_->faces);
    compact(f);
    v = std::move(verts);
    // The numbers changed: the edges are built again when asked for.
    e.clear();
    vedg.clear();
    SetFlag(MN_MESH_FILLED_IN | MN_MESH_VERTS_ORDERED, false);
}

namespace {

// The triangles of a face, three corner positions each, cut as the host cuts a polygon: by the
// triangulation engine, or as a fan where the engine leaves the cut to the caller (a planar convex
// face).
void FaceTriangles(const MNMesh& mesh, const MNFace& face, std::vector<Point3>& corners,
                   std::vector<int>& diag, std::vector<int>& tri) {
    // Needs at least three corners, or the sizes below go negative. A polygon of deg corners gives
    // deg - 2 triangles cut by deg - 3 diagonals: for a pentagon, 9 numbers in tri and 4 in diag.
    const int deg = face.deg;
    tri.resize(3 * static_cast<size_t>(deg - 2));
    // A triangle needs no cut, and a corner without a valid vertex has no position to give the
    // engine; both go to the fan.
    bool known = deg > 3;
    for (int k = 0; k < deg && known; ++k)
        known = face.vtx[static_cast<size_t>(k)] >= 0 && face.vtx[static_cast<size_t>(k)] < mesh.VNum();
    if (known) {
        corners.resize(static_cast<size_t>(deg));
        for (int k = 0; k < deg; ++k)
            corners[static_cast<size_t>(k)] = mesh.v[static_cast<size_t>(face.vtx[static_cast<size_t>(k)])].p;
        diag.resize(2 * static_cast<size_t>(deg - 3));
        geo::span<int> out(diag);
        if (ZarnSDK::BuildDiagonals(out, geo::span<const Point3>(corners.data(), corners.size()), false,
                                    ZarnSDK::kTriangulationVersion1)) {
            ZarnSDK::GetTriangles(deg, geo::span<int>(diag), geo::span<int>(tri));
            return;
        }
    }
    // The fan starts from corner 0: a quad gives 0, 1, 2 and 0, 2, 3.
    for (int k = 1; k + 1 < deg; ++k) {
        tri[static_cast<size_t>(3 * (k - 1))] = 0;
        tri[static_cast<size_t>(3 * (k - 1) + 1)] = k;
        tri[static_cast<size_t>(3 * (k - 1) + 2)] = k + 1;
    }
}

} // namespace

// Vertices are copied one for one, dead ones included, so corner numbers carry over unchanged.
void MNMesh::OutToTri(Mesh& mesh) const {
    int triangles = 0;
    for (const auto& face : f) {
        // This test must match the one in the loop that writes the triangles, or the count would
        // not fit what is written.
        if (!face.GetFlag(MN_DEAD) && face.deg >= 3)
            triangles += face.deg - 2;
    }
    mesh.setNumVerts(VNum());
    for (int i = 0; i < VNum(); ++i)
        mesh.verts[static_cast<size_t>(i)] = v[static_cast<size_t>(i)].p;
    mesh.setNumMaps(std::max(2, MNum()), FALSE);
    for (int mp = -NUM_HIDDENMAPS; mp < MNum(); ++mp)
        mesh.setMapSupport(mp, M(mp) != nullptr);
    mesh.setNumFaces(triangles);
    for (int mp = -NUM_HIDDENMAPS; mp < MNum(); ++mp) {
        if (const MNMap* map = M(mp)) {
            mesh.setNumMapVerts(mp, map->VNum());
            std::copy(map->v.begin(), map->v.end(), mesh.Map(mp).tv.begin());
        }
    }
    int out = 0;
    std::vector<Point3> corners;
    std::vector<int> diag, cut;
    for (size_t i = 0; i < f.size(); ++i) {
        const MNFace& face = f[i];
        if (face.GetFlag(MN_DEAD) || face.deg < 3)
            continue;
        FaceTriangles(*this, face, corners, diag, cut);
        // cut holds positions within the face, not vertex numbers, so the same three positions
        // serve the vertices and each map; out runs on over all faces.
        for (size_t t = 0; t + 2 < cut.size(); t += 3, ++out) {
            const auto a = static_cast<size_t>(cut[t]), b = static_cast<size_t>(cut[t + 1]),
                       c = static_cast<size_t>(cut[t + 2]);
            Face& tri = mesh.faces[static_cast<size_t>(out)];
            tri.setVerts(face.vtx[a], face.vtx[b], face.vtx[c]);
            tri.setSmGroup(face.smGroup);
            tri.setMatID(face.material);
            for (int mp = -NUM_HIDDENMAPS; mp < MNum(); ++mp) {
                const MNMap* map = M(mp);
                // A map face of another degree has no corners to match these positions, so its
                // triangles are not set.
                if (!map || i >= map->f.size() || map->f[i].deg != face.deg)
                    continue;
                const auto& tv = map->f[i].tv;
                mesh.Map(mp).tf[static_cast<size_t>(out)].setTVerts(tv[a], tv[b], tv[c]);
            }
        }
    }
}

void MNMesh::SetFromTri(const Mesh& mesh) {
    v.clear();
    f.clear();
    // Channels start out live here; the loop over the maps below marks dead those the triangle
    // mesh does not support.
    maps_.assign(static_cast<size_t>(mesh.getNumMaps()), MNMap());
    for (auto& m : hidden_)
        m = MNMap();
    // Specified normals refer to the old faces by index and would mean nothing for the new ones.
    normalSpec_.reset();
    for (const auto& p : mesh.verts)
        v.push_back({p, 0});
    for (const auto& tri : mesh.faces) {
        MNFace face;
        face.deg = 3;
        face.vtx = {static_cast<int>(tri.v[0]), static_cast<int>(tri.v[1]), static_cast<int>(tri.v[2])};
        face.smGroup = tri.smGroup;
        face.material = tri.getMatID();
        f.push_back(std::move(face));
    }
    for (int mp = -NUM_HIDDENMAPS; mp < mesh.getNumMaps(); ++mp) {
        MNMap& map = mp < 0 ? hidden_[-mp - 1] : maps_[static_cast<size_t>(mp)];
        if (!mesh.mapSupport(mp)) {
            map.flags = MN_DEAD;
            continue;
        }
        const MeshMap& src = mesh.Map(mp);
        map.v = src.tv;
        for (const auto& tf : src.tf) {
            MNMapFace mf;
            mf.deg = 3;
            mf.tv = {static_cast<int>(tf.t[0]), static_cast<int>(tf.t[1]), static_cast<int>(tf.t[2])};
            map.f.push_back(std::move(mf));
        }
    }
}

BaseInterface* MNMesh::GetInterface(Interface_ID id) {
    // Null when no velocities were set. The object stays owned by the mesh, and SetVelocities
    // replaces it, which ends the life of a pointer obtained earlier.
    return id == MESHVELOCITIES_INTERFACE ? velocities_.get() : nullptr;
}

void MNMesh::SetVelocities(std::vector<Point3> velocities) {
    velocities_ = std::make_unique<MeshVelocities>();
    velocities_->velocities = std::move(velocities);
}

namespace {

// The flags count too, so two meshes that differ only in which faces are selected do not have the
// same topology.
bool SameFace(const MNFace& a, const MNFace& b) {
    return a.deg == b.deg && a.vtx == b.vtx && a.smGroup == b.smGroup && a.material == b.material &&
           a.flags == b.flags;
}

bool SameMapTopology(const MNMap& a, const MNMap& b) {
    // Only the number of map vertices is compared here; their values are left to SameAs.
    return a.flags == b.flags && a.v.size() == b.v.size() &&
           std::equal(a.f.begin(), a.f.end(), b.f.begin(), b.f.end(),
                      [](const MNMapFace& x, const MNMapFace& y) { return x.deg == y.deg && x.tv == y.tv; });
}

} // namespace

// Compares structure, not positions: vertex flags, faces, maps, normal IDs, and the presence and
// number of velocities. The edge list takes no part.
bool MNMesh::SameTopologyAs(const MNMesh& other) const {
    if (v.size() != other.v.size() || maps_.size() != other.maps_.size() ||
        !std::equal(f.begin(), f.end(), other.f.begin(), other.f.end(), SameFace))
        return false;
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i].flags != other.v[i].flags)
            return false;
    }
    for (size_t m = 0; m < maps_.size(); ++m) {
        if (!SameMapTopology(maps_[m], other.maps_[m]))
            return false;
    }
    for (size_t m = 0; m < NUM_HIDDENMAPS; ++m) {
        if (!SameMapTopology(hidden_[m], other.hidden_[m]))
            return false;
    }
    // Negating both pointers turns them into bools, so this asks whether just one mesh has
    // normals; past it, one check of normalSpec_ covers both.
    if (!normalSpec_ != !other.normalSpec_)
        return false;
    if (normalSpec_ &&
        (normalSpec_->normals.size() != other.normalSpec_->normals.size() ||
         !std::equal(normalSpec_->faces.begin(), normalSpec_->faces.end(), other.normalSpec_->faces.begin(),
                     other.normalSpec_->faces.end(), [](const MNNormalFace& x, const MNNormalFace& y) {
                         return x.deg == y.deg && x.normalID == y.normalID;
                     })))
        return false;
    return !velocities_ == !other.velocities_ &&
           (!velocities_ || velocities_->velocities.size() == other.velocities_->velocities.size());
}

bool MNMesh::SameAs(const MNMesh& other) const {
    // Has to come first: the loops below index the other mesh by this one's sizes and follow its
    // normal and velocity pointers after checking only their own.
    if (!SameTopologyAs(other))
        return false;
    for (size_t i = 0; i < v.size(); ++i) {
        if (!(v[i].p == other.v[i].p))
            return false;
    }
    for (size_t m = 0; m < maps_.size(); ++m) {
        if (maps_[m].v != other.maps_[m].v)
            return false;
    }
    for (size_t m = 0; m < NUM_HIDDENMAPS; ++m) {
        if (hidden_[m].v != other.hidden_[m].v)
            return false;
    }
    if (normalSpec_ && normalSpec_->normals != other.normalSpec_->normals)
        return false;
    return !velocities_ || velocities_->velocities == other.velocities_->velocities;
}
