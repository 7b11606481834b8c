/*
 * Stores a triangle mesh with its map channels, normals, selections and velocities, and keeps the
 * lists that run parallel to the faces in step as faces are resized or deleted. Face and vertex
 * normals are a cache: the sizing and deleting methods mark it stale, and checkNormals rebuilds it
 * on the next request. Specified normals live in a separate object that points back to its mesh,
 * so copying has to set that pointer anew. The comparison methods test structure first and values
 * second, since the value test relies on matching structure.
 */
#include "platform/ztrimesh/mesh.h"

#include <algorithm>

namespace {

// The length of the cross product is twice the triangle's area, so large faces weigh more when
// normals are summed. Corners (0,0,0), (1,0,0), (0,1,0) give (0,0,1). A face on a missing vertex
// gives a zero vector and so adds nothing to a sum.
Point3 FaceNormalOf(const std::vector<Point3>& verts, const Face& f) {
    const size_t n = verts.size();
    if (f.v[0] >= n || f.v[1] >= n || f.v[2] >= n)
        return Point3();
    const Point3& a = verts[f.v[0]];
    const Point3& b = verts[f.v[1]];
    const Point3& c = verts[f.v[2]];
    return (b - a) ^ (c - b); // area-weighted; callers normalise
}

// Per vertex, one normal for each set of faces whose smoothing groups meet; faces without smoothing
// groups keep a normal of their own. `corner` receives the index of the normal each face corner uses.
void SmoothNormals(const std::vector<Point3>& verts, const std::vector<Face>& faces,
                   std::vector<RVertex>& out, std::vector<int>* corner) {
    out.assign(verts.size(), RVertex());
    if (corner)
        corner->assign(faces.size() * 3, -1);
    for (size_t f = 0; f < faces.size(); ++f) {
        const Face& face = faces[f];
        const Point3 n = FaceNormalOf(verts, face);
        for (int k = 0; k < 3; ++k) {
            // The corner's entry stays at -1, which CheckNormals later turns into a valid index.
            if (face.v[k] >= verts.size())
                continue;
            auto& rn = out[face.v[k]].rn;
            // Faces in group 0 skip the search, and their entries hold no bits that a later face
            // could match, so each keeps its own normal.
            auto it =
                face.smGroup == 0 ? rn.end() : std::find_if(rn.begin(), rn.end(), [&](const RNormal& r) {
                    return (r.smGroup & face.smGroup) != 0;
                });
            if (it == rn.end()) {
                rn.push_back({n, face.smGroup});
                // push_back may move the storage, so the iterator has to be taken afresh before
                // the corner index is computed from it.
                it = rn.end() - 1;
            } else {
                it->normal += n;
                // The entry takes over the face's groups too. Faces with groups 1, then 3, then 2
                // all share one normal, because the second widens the entry to 3 and the third
                // then meets it.
                it->smGroup |= face.smGroup;
            }
            if (corner)
                (*corner)[f * 3 + static_cast<size_t>(k)] = static_cast<int>(it - rn.begin());
        }
    }
    // Normalising waits until every face has been added; doing it earlier would lose the area
    // weighting.
    for (auto& v : out) {
        for (auto& r : v.rn)
            r.normal = r.normal.Normalize();
    }
}

} // namespace

// A bad face, corner or normal id answers the zero vector rather than reading out of range.
Point3 MeshNormalSpec::GetNormal(int face, int corner) const {
    if (face < 0 || face >= GetNumFaces() || corner < 0 || corner > 2)
        return Point3();
    const int id = faces_[static_cast<size_t>(face)].GetNormalID(corner);
    return (id >= 0 && id < GetNumNormals()) ? normals_[static_cast<size_t>(id)] : Point3();
}

void MeshNormalSpec::SetNormalExplicit(int i, bool onOff) {
    if (i < 0 || i >= GetNumNormals())
        return;
    // The flags may lag behind the normals, so they are grown here on first use, with the new ones
    // false.
    if (explicit_.size() < normals_.size())
        explicit_.resize(normals_.size(), false);
    explicit_[static_cast<size_t>(i)] = onOff;
}

// Keeps the specified normals when there is one entry per mesh face and every id is in range.
// Otherwise all of them are replaced by normals derived from the smoothing groups. Without a
// parent mesh there is nothing to check against.
void MeshNormalSpec::CheckNormals() {
    if (!parent_)
        return;
    const bool fits = GetNumFaces() == parent_->getNumFaces() &&
                      std::all_of(faces_.begin(), faces_.end(), [&](const MeshNormalFace& f) {
                          for (int k = 0; k < 3; ++k) {
                              if (f.GetNormalID(k) < 0 || f.GetNormalID(k) >= GetNumNormals())
                                  return false;
                          }
                          return true;
                      });
    if (fits)
        return;
    std::vector<RVertex> smooth;
    std::vector<int> corner;
    SmoothNormals(parent_->verts, parent_->faces, smooth, &corner);
    // Number the normals vertex by vertex.
    std::vector<int> first(smooth.size(), 0);
    normals_.clear();
    for (size_t v = 0; v < smooth.size(); ++v) {
        // Turns indices local to a vertex into indices for the whole list. If vertex 0 has two
        // normals and vertex 1 has one, first is 0 and 2, so corner index 0 at vertex 1 becomes id
        // 2.
        first[v] = static_cast<int>(normals_.size());
        for (const auto& r : smooth[v].rn)
            normals_.push_back(r.normal);
    }
    faces_.assign(parent_->faces.size(), MeshNormalFace());
    for (size_t f = 0; f < parent_->faces.size(); ++f) {
        for (int k = 0; k < 3; ++k) {
            const DWORD v = parent_->faces[f].v[k];
            const int c = corner[f * 3 + static_cast<size_t>(k)];
            // A corner on a missing vertex uses id 0, which the fallback normal below keeps valid
            // even when no vertex produced a normal.
            faces_[f].SetNormalID(k, (v < smooth.size() && c >= 0) ? first[v] + c : 0);
        }
    }
    if (normals_.empty() && !faces_.empty())
        normals_.push_back(Point3(0.0f, 0.0f, 1.0f)); // only faces on missing vertices: keep indices valid
}

// Map channel slots 0 and 1 exist from the start.
Mesh::Mesh() : maps_(2) {}

Mesh::Mesh(const Mesh& other)
    : verts(other.verts), faces(other.faces), maps_(other.maps_), faceNormals_(other.faceNormals_),
      rverts_(other.rverts_), normalsValid_(other.normalsValid_), vertSel_(other.vertSel_),
      faceSel_(other.faceSel_), edgeSel_(other.edgeSel_), vdata_(other.vdata_) {
    selLevel = other.selLevel;
    std::copy(std::begin(other.hidden_), std::end(other.hidden_), std::begin(hidden_));
    if (other.normalSpec_) {
        normalSpec_ = std::make_unique<MeshNormalSpec>(*other.normalSpec_);
        // The copied spec still refers to the other mesh, and CheckNormals would read that mesh's
        // vertices and faces.
        normalSpec_->SetParent(this);
    }
    if (other.velocities_)
        velocities_ = std::make_unique<MeshVelocities>(*other.velocities_);
}

Mesh& Mesh::operator=(const Mesh& other) {
    if (this != &other) {
        // Everything that may allocate is copied first, so a failure there leaves this mesh as it
        // was; what follows mostly moves the finished parts over.
        Mesh copy(other);
        verts = std::move(copy.verts);
        faces = std::move(copy.faces);
        maps_ = std::move(copy.maps_);
        std::move(std::begin(copy.hidden_), std::end(copy.hidden_), std::begin(hidden_));
        normalSpec_ = std::move(copy.normalSpec_);
        // The spec was attached to the local copy, which is destroyed at the end of this block.
        if (normalSpec_)
            normalSpec_->SetParent(this);
        velocities_ = std::move(copy.velocities_);
        faceNormals_ = std::move(copy.faceNormals_);
        rverts_ = std::move(copy.rverts_);
        normalsValid_ = copy.normalsValid_;
        selLevel = copy.selLevel;
        vertSel_ = copy.vertSel_;
        faceSel_ = copy.faceSel_;
        edgeSel_ = copy.edgeSel_;
        vdata_ = std::move(copy.vdata_);
    }
    return *this;
}

// Selections are not resized along with the mesh but brought to the right size here on access, so
// a held reference can be out of step after the vertex count changes.
BitArray& Mesh::VertSel() {
    if (vertSel_.GetSize() != getNumVerts())
        vertSel_.SetSize(getNumVerts(), 1);
    return vertSel_;
}

BitArray& Mesh::FaceSel() {
    if (faceSel_.GetSize() != getNumFaces())
        faceSel_.SetSize(getNumFaces(), 1);
    return faceSel_;
}

BitArray& Mesh::EdgeSel() {
    // Three bits for each face, one per edge, so an edge shared by two faces has two separate
    // bits.
    if (edgeSel_.GetSize() != 3 * getNumFaces())
        edgeSel_.SetSize(3 * getNumFaces(), 1);
    return edgeSel_;
}

BOOL Mesh::vDataSupport(int vdChan) const {
    return vdata_.Supported(vdChan);
}

void Mesh::setVDataSupport(int vdChan, BOOL support) {
    vdata_.SetSupport(vdChan, support, verts.size());
}

float* Mesh::vertexFloat(int vdChan) {
    return vdata_.Floats(vdChan, verts.size());
}

Mesh::~Mesh() = default;

BOOL Mesh::setNumVerts(int n, BOOL keep) {
    if (n < 0)
        return FALSE;
    // Clearing first makes the resize below start every vertex afresh instead of keeping old
    // positions.
    if (!keep)
        verts.clear();
    verts.resize(static_cast<size_t>(n));
    // Per-vertex data must follow the vertex count. Faces are not adjusted: after shrinking, some
    // may name vertices that are gone, and RemoveIllegalFaces drops those.
    vdata_.Resize(static_cast<size_t>(n), keep != FALSE);
    normalsValid_ = false;
    return TRUE;
}

BOOL Mesh::setNumFaces(int n, BOOL keep) {
    if (n < 0)
        return FALSE;
    if (!keep)
        faces.clear();
    faces.resize(static_cast<size_t>(n));
    // A used channel holds one map face for each mesh face, hidden channels included, and
    // DeleteFaces leaves alone any list whose length differs.
    for (int mp = -NUM_HIDDENMAPS; mp < getNumMaps(); ++mp) {
        MeshMap& map = Map(mp);
        if (!map.used)
            continue;
        if (!keep)
            map.tf.clear();
        map.tf.resize(static_cast<size_t>(n));
    }
    // With keep set, the specified normals remain, and CheckNormals notices if their face count no
    // longer fits.
    if (normalSpec_ && !keep)
        normalSpec_->ClearAndFree();
    normalsValid_ = false;
    return TRUE;
}

void Mesh::setNumMaps(int n, BOOL keep) {
    // Out-of-range counts are clamped, not refused. Resizing may move the channels, so references
    // from Map must not be held across this call; the hidden channels are unaffected.
    n = std::clamp(n, 0, MAX_MESHMAPS);
    if (!keep)
        maps_.clear();
    maps_.resize(static_cast<size_t>(n));
}

MeshMap& Mesh::Map(int mp) {
    // Hidden channels are numbered downwards: -1 is hidden_[0] and -2 is hidden_[1]. The range is
    // not checked here, so callers test it first, as mapSupport does.
    return mp < 0 ? hidden_[-mp - 1] : maps_[static_cast<size_t>(mp)];
}
const MeshMap& Mesh::Map(int mp) const {
    return mp < 0 ? hidden_[-mp - 1] : maps_[static_cast<size_t>(mp)];
}

BOOL Mesh::mapSupport(int mp) const {
    if (mp < -NUM_HIDDENMAPS || mp >= getNumMaps())
        return FALSE;
    return Map(mp).used ? TRUE : FALSE;
}

void Mesh::setMapSupport(int mp, BOOL support) {
    if (mp < -NUM_HIDDENMAPS || mp >= MAX_MESHMAPS)
        return;
    if (mp >= getNumMaps()) {
        if (!support)
            return;
        // Turning on channel 5 when two exist makes six slots. This has to come before Map(mp),
        // which would otherwise index past the end.
        setNumMaps(mp + 1);
    }
    MeshMap& map = Map(mp);
    if (support) {
        // Turning on a channel already in use keeps its map faces; a new one gets a face list as
        // long as the mesh's.
        if (!map.used)
            map.tf.assign(faces.size(), TVFace());
        map.used = true;
    } else {
        // Turning a channel off discards its map vertices and faces. The slot itself stays, so
        // higher channels keep their numbers.
        map = MeshMap();
    }
}

int Mesh::getNumMapVerts(int mp) const {
    return mapSupport(mp) ? Map(mp).getNumVerts() : 0;
}

void Mesh::setNumMapVerts(int mp, int n, BOOL keep) {
    if (!mapSupport(mp) || n < 0)
        return;
    MeshMap& map = Map(mp);
    if (!keep)
        map.tv.clear();
    map.tv.resize(static_cast<size_t>(n));
}

// Null for an unused channel and for one without vertices. The pointer is valid until the channel
// is resized or dropped.
UVVert* Mesh::mapVerts(int mp) {
    if (!mapSupport(mp))
        return nullptr;
    auto& tv = Map(mp).tv;
    return tv.empty() ? nullptr : tv.data();
}

TVFace* Mesh::mapFaces(int mp) {
    if (!mapSupport(mp))
        return nullptr;
    auto& tf = Map(mp).tf;
    return tf.empty() ? nullptr : tf.data();
}

Box3 Mesh::getBoundingBox(const Matrix3* tm) const {
    Box3 box;
    // Transforming each vertex gives a box that fits the moved mesh, which can be tighter than
    // transforming the corners of the untransformed box.
    for (const auto& p : verts)
        box += tm ? p * *tm : p;
    return box;
}

void Mesh::buildNormals() {
    faceNormals_.resize(faces.size());
    for (size_t f = 0; f < faces.size(); ++f)
        faceNormals_[f] = FaceNormalOf(verts, faces[f]).Normalize();
    SmoothNormals(verts, faces, rverts_, nullptr);
    normalsValid_ = true;
}

void Mesh::checkNormals(BOOL) {
    // The vertex and face lists are public and can be resized directly, so the sizes are tested
    // besides the flag. Moving vertices in place changes no size and is not caught by that test.
    if (!normalsValid_ || faceNormals_.size() != faces.size() || rverts_.size() != verts.size())
        buildNormals();
}

Point3 Mesh::getFaceNormal(int f) {
    checkNormals(TRUE);
    return (f >= 0 && f < getNumFaces()) ? faceNormals_[static_cast<size_t>(f)] : Point3();
}

// The index is not checked, unlike in getFaceNormal, and must name an existing vertex. The
// reference lasts until the normals are rebuilt.
RVertex& Mesh::getRVert(int v) {
    checkNormals(TRUE);
    return rverts_[static_cast<size_t>(v)];
}

// Calling this again keeps normals already specified. A new spec starts without any, and its
// CheckNormals fills it from the smoothing groups.
void Mesh::SpecifyNormals() {
    if (!normalSpec_)
        normalSpec_ = std::make_unique<MeshNormalSpec>();
    normalSpec_->SetParent(this);
}

template <typename Doomed>
bool Mesh::DeleteFaces(Doomed doomed) {
    // The decision for every face is recorded before anything moves, so all parallel lists are
    // compacted by the same marks.
    std::vector<bool> gone(faces.size());
    bool any = false;
    for (size_t f = 0; f < faces.size(); ++f) {
        gone[f] = doomed(faces[f]);
        any = any || gone[f];
    }
    // With nothing to delete, the cached normals remain valid.
    if (!any)
        return false;
    const auto compact = [&](auto& list) {
        // A list that does not match the faces one to one, such as specified normals not yet
        // filled in, cannot be compacted by these marks and is left as it is.
        if (list.size() != gone.size())
            return;
        size_t out = 0;
        for (size_t f = 0; f < list.size(); ++f) {
            // Kept entries slide down in order: with the middle of A, B, C gone the list becomes
            // A, C. The write position never passes the read position, so no entry is overwritten
            // before it is read.
            if (!gone[f])
                list[out++] = list[f];
        }
        list.resize(out);
    };
    for (int mp = -NUM_HIDDENMAPS; mp < getNumMaps(); ++mp) {
        if (Map(mp).used)
            compact(Map(mp).tf);
    }
    if (normalSpec_)
        compact(normalSpec_->faces_);
    compact(faces);
    normalsValid_ = false;
    return true;
}

bool Mesh::RemoveDegenerateFaces() {
    // Compares vertex indices, not positions: a face with three different vertices at the same
    // point stays.
    return DeleteFaces(
        [](const Face& f) { return f.v[0] == f.v[1] || f.v[1] == f.v[2] || f.v[0] == f.v[2]; });
}

bool Mesh::RemoveIllegalFaces() {
    const DWORD n = static_cast<DWORD>(verts.size());
    // Illegal mesh faces go first, taking their map faces along, so the repair below sees
    // surviving faces only. A mesh without vertices loses all its faces.
    bool changed = DeleteFaces([&](const Face& f) { return f.v[0] >= n || f.v[1] >= n || f.v[2] >= n; });
    for (int mp = -NUM_HIDDENMAPS; mp < getNumMaps(); ++mp) {
        MeshMap& map = Map(mp);
        if (!map.used)
            continue;
        // A channel with faces but no map vertices gets a single one, so that index 0, the
        // replacement used below, exists.
        if (map.tv.empty() && !map.tf.empty()) {
            map.tv.emplace_back();
            changed = true;
        }
        const DWORD count = static_cast<DWORD>(map.tv.size());
        for (auto& tf : map.tf) {
            for (DWORD& t : tf.t) {
                // A bad map index is redirected to 0 rather than costing the mesh the whole face.
                if (t >= count) {
                    t = 0;
                    changed = true;
                }
            }
        }
    }
    return changed;
}

// Also null for the velocity id until SetVelocities has been called. The mesh keeps ownership.
BaseInterface* Mesh::GetInterface(Interface_ID id) {
    return id == MESHVELOCITIES_INTERFACE ? velocities_.get() : nullptr;
}

void Mesh::SetVelocities(std::vector<Point3> velocities) {
    // A new object replaces the old one, so a pointer obtained earlier from GetInterface dangles
    // after this call. The number of velocities is not compared with the vertex count.
    velocities_ = std::make_unique<MeshVelocities>();
    velocities_->velocities = std::move(velocities);
}

namespace {

bool SameFaces(const std::vector<Face>& a, const std::vector<Face>& b) {
    // Given both ends of both ranges, std::equal also answers false when the lengths differ.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Face& x, const Face& y) {
        return std::equal(std::begin(x.v), std::end(x.v), std::begin(y.v)) && x.smGroup == y.smGroup &&
               x.flags == y.flags;
    });
}

bool SameMapFaces(const MeshMap& a, const MeshMap& b) {
    return a.used == b.used &&
           std::equal(a.tf.begin(), a.tf.end(), b.tf.begin(), b.tf.end(), [](const TVFace& x, const TVFace& y) {
               return std::equal(std::begin(x.t), std::end(x.t), std::begin(y.t));
           });
}

} // namespace

// Compares counts, indices, smoothing groups and flags, but no positions or normal values.
// Selections and per-vertex data take no part.
bool Mesh::SameTopologyAs(const Mesh& other) const {
    // The channel counts must be found equal before the loop below, because Map does not check its
    // index on the other mesh.
    if (verts.size() != other.verts.size() || !SameFaces(faces, other.faces) ||
        maps_.size() != other.maps_.size())
        return false;
    for (int mp = -NUM_HIDDENMAPS; mp < getNumMaps(); ++mp) {
        if (!SameMapFaces(Map(mp), other.Map(mp)) || Map(mp).tv.size() != other.Map(mp).tv.size())
            return false;
    }
    // The negations compare mere presence: one mesh with specified normals and one without differ.
    // Past this line, testing one pointer is enough for both.
    if (!normalSpec_ != !other.normalSpec_)
        return false;
    if (normalSpec_) {
        if (normalSpec_->normals_.size() != other.normalSpec_->normals_.size() ||
            !std::equal(normalSpec_->faces_.begin(), normalSpec_->faces_.end(), other.normalSpec_->faces_.begin(),
                        other.normalSpec_->faces_.end(), [](MeshNormalFace x, MeshNormalFace y) {
                            return x.GetNormalID(0) == y.GetNormalID(0) && x.GetNormalID(1) == y.GetNormalID(1) &&
                                   x.GetNormalID(2) == y.GetNormalID(2);
                        }))
            return false;
    }
    return !velocities_ == !other.velocities_ &&
           (!velocities_ || velocities_->velocities.size() == other.velocities_->velocities.size());
}

bool Mesh::SameAs(const Mesh& other) const {
    // The topology test has to come first: it establishes that both meshes have the same channels
    // and the same optional parts, so the other mesh's pointers can be followed below after
    // testing this mesh's alone. Values are compared with no tolerance.
    if (!SameTopologyAs(other) || verts != other.verts)
        return false;
    for (int mp = -NUM_HIDDENMAPS; mp < getNumMaps(); ++mp) {
        if (Map(mp).tv != other.Map(mp).tv)
            return false;
    }
    if (normalSpec_ && normalSpec_->normals_ != other.normalSpec_->normals_)
        return false;
    return !velocities_ || velocities_->velocities == other.velocities_->velocities;
}
