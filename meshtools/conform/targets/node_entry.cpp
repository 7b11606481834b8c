/*
 * Holds one target node's mesh as world-space triangles in buffers owned by a ray-tracing
 * geometry, together with the smoothing normals derived from it. Build creates the geometry and
 * attaches it to the scene; RefreshPositions rewrites the same buffers when the topology is
 * unchanged. Both record the validity intervals and, on request, derive face orders and normals
 * from the positions just written. A face that cannot be used keeps its number but has all three
 * corners pointed at a spare vertex with index numVerts, which the rest of the code tests for.
 */
#include "meshtools/conform/targets/node_entry.h"

#include "platform/zkernel/inode.h"
#include "platform/ztrimesh/mesh.h"

#include <cmath>
#include <limits>

namespace {

bool Finite(const Point3& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The transform and the validities an entry is built at: shape (geometry channel), full (geometry,
// texture-map channel and the transform), narrowing the caller's interval.
struct Validities {
    Matrix3 tm;
    Interval shape;
    Interval full;
};

Validities ReadValidities(INode* node, TimeValue t, Interval& valid) {
    Validities v;
    // Starts unlimited because GetObjectTM narrows the interval it is given.
    Interval tmValid = FOREVER;
    v.tm = node->GetObjectTM(t, &tmValid);
    ObjectState os = node->EvalWorldState(t, TRUE);
    // Without an object nothing is valid, which also empties the caller's interval.
    const Interval geom = os.obj ? os.obj->ChannelValidity(t, GEOM_CHAN_NUM) : NEVER;
    const Interval tex = os.obj ? os.obj->ChannelValidity(t, TEXMAP_CHAN_NUM) : NEVER;
    v.shape = geom;
    v.full = geom & tex & tmValid;
    valid &= v.full;
    return v;
}

} // namespace

// One corner is enough to test, because the three are redirected together.
bool NodeEntry::FaceUsable(unsigned face) const {
    const std::uint32_t* f = indices_ + 3 * face;
    return f[0] != static_cast<std::uint32_t>(numVerts);
}

// These all depend on world positions or topology, so they go whenever either may change. The
// geometry buffers are not touched.
void NodeEntry::DropDerived() {
    for (auto& o : orders_)
        o.clear();
    for (auto& b : buckets_)
        b.clear();
    records_.clear();
    clusters_.clear();
    faceGroups_.clear();
}

// Leaves the geometry attached, so plain rays can still hit it until the entry is updated.
void NodeEntry::Invalidate() {
    shapeValidity = NEVER;
    fullValidity = NEVER;
    DropDerived();
}

// The scene holds its own reference to an attached geometry, so it is detached as well as
// released. The buffers belong to the geometry, hence the cleared pointers, and a second call does
// nothing.
void NodeEntry::DeleteGeometry(RTCScene scene) {
    if (geomID != kNoGeometry && scene)
        rtcDetachGeometry(scene, geomID);
    if (geometry_)
        rtcReleaseGeometry(geometry_);
    geometry_ = nullptr;
    vertices_ = nullptr;
    indices_ = nullptr;
    geomID = kNoGeometry;
}

// Reads the indices as well as writing positions, so Build has to fill indices_ before calling it.
void NodeEntry::WriteVertices(const Mesh& mesh, const Matrix3& tm) {
    const bool identity = tm.IsIdentity();
    for (int i = 0; i < numVerts; ++i) {
        const Point3& p = mesh.verts[static_cast<size_t>(i)];
        const Point3 w = identity ? p : p * tm;
        // Vertices lie four floats apart, matching the stride set in Build: vertex 2 fills floats
        // 8 to 10, and float 11 is left unwritten.
        vertices_[4 * i] = w.x;
        vertices_[4 * i + 1] = w.y;
        vertices_[4 * i + 2] = w.z;
    }
    // The spare vertex that unusable faces point at: the kernel leaves faces with non-finite corners out.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // With 8 vertices the spare one has index 8 and fills floats 32 to 34.
    for (int k = 0; k < 3; ++k)
        vertices_[4 * numVerts + k] = nan;
    // Faces with a non-finite corner are pointed at it too, so that the search skips them as well.
    for (int f = 0; f < numFaces; ++f) {
        std::uint32_t* c = indices_ + 3 * f;
        if (c[0] == static_cast<std::uint32_t>(numVerts))
            continue;
        if (!Finite(Vertex(c[0])) || !Finite(Vertex(c[1])) || !Finite(Vertex(c[2])))
            c[0] = c[1] = c[2] = static_cast<std::uint32_t>(numVerts);
    }
}

// Expects an entry that holds no geometry, since geometry_ is overwritten without a release. After
// success the scene still has to be committed before queries find the faces.
bool NodeEntry::Build(RTCDevice device, RTCScene scene, INode* n, const Mesh& mesh, TimeValue t, Interval& valid,
                      bool needClosest, bool betterNormals) {
    if (!n || !scene || mesh.getNumVerts() < 1 || mesh.getNumFaces() < 1)
        return false;
    const Validities v = ReadValidities(n, t, valid);
    // Has to come before the new intervals are stored, because it resets both to NEVER.
    Invalidate();
    shapeValidity = v.shape;
    fullValidity = v.full;
    numVerts = mesh.getNumVerts();
    numFaces = mesh.getNumFaces();
    node = n;

    geometry_ = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    if (!geometry_)
        return false;
    rtcSetGeometryBuildQuality(geometry_, RTC_BUILD_QUALITY_REFIT);
    rtcSetGeometryTimeStepCount(geometry_, 1);
    // One vertex more than the mesh has, to make room for the spare.
    vertices_ = static_cast<float*>(rtcSetNewGeometryBuffer(geometry_, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                            4 * sizeof(float), static_cast<size_t>(numVerts) + 1));
    indices_ = static_cast<std::uint32_t*>(rtcSetNewGeometryBuffer(
        geometry_, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(std::uint32_t), static_cast<size_t>(numFaces)));
    if (!vertices_ || !indices_) {
        DeleteGeometry(scene);
        return false;
    }
    for (int f = 0; f < numFaces; ++f) {
        const DWORD* c = mesh.faces[static_cast<size_t>(f)].v;
        // One bad corner rules out the whole face: with 8 vertices, corners 2, 5 and 9 are all
        // stored as 8. Keeping the slot makes the kernel's primitive ids equal the mesh's face
        // numbers.
        const bool inside = c[0] < DWORD(numVerts) && c[1] < DWORD(numVerts) && c[2] < DWORD(numVerts);
        for (int k = 0; k < 3; ++k)
            indices_[3 * f + k] = inside ? static_cast<std::uint32_t>(c[k]) : static_cast<std::uint32_t>(numVerts);
    }
    WriteVertices(mesh, v.tm);
    rtcCommitGeometry(geometry_);
    geomID = rtcAttachGeometry(scene, geometry_);
    if (geomID == RTC_INVALID_GEOMETRY_ID) {
        // Reset first, so that DeleteGeometry does not detach an id that was never attached.
        geomID = kNoGeometry;
        DeleteGeometry(scene);
        return false;
    }
    // Comes after WriteVertices, because the orders and the normals are both computed from the
    // world positions in the buffer.
    if (needClosest)
        OrderFaces();
    if (betterNormals)
        BuildSmoothingNormals(mesh);
    return true;
}

// Reuses the attached geometry and its id. The vertex and face counts must match those of the last
// build; otherwise it returns false with the entry marked as not valid.
bool NodeEntry::RefreshPositions(INode* n, const Mesh& mesh, TimeValue t, Interval& valid, bool needClosest,
                                 bool betterNormals) {
    if (geomID == kNoGeometry || !geometry_ || node != n)
        return false;
    // Cleared before the checks below, so that an early return cannot leave an interval that
    // vouches for old positions.
    fullValidity = NEVER;
    DropDerived();
    const Validities v = ReadValidities(n, t, valid);
    if (mesh.getNumFaces() != numFaces || mesh.getNumVerts() != numVerts)
        return false;
    shapeValidity = v.shape;
    fullValidity = v.full;
    // Faces that lost a corner to a non-finite position stay out until the entry is rebuilt.
    WriteVertices(mesh, v.tm);
    rtcUpdateGeometryBuffer(geometry_, RTC_BUFFER_TYPE_VERTEX, 0);
    // WriteVertices may also have redirected faces to the spare vertex, so the kernel must be told
    // about the indices too.
    rtcUpdateGeometryBuffer(geometry_, RTC_BUFFER_TYPE_INDEX, 0);
    rtcCommitGeometry(geometry_);
    if (needClosest)
        OrderFaces();
    if (betterNormals)
        BuildSmoothingNormals(mesh);
    return true;
}

// Computed from the buffers on each call, so it needs no derived data. The winding of the corners
// decides which way it points.
Point3 NodeEntry::FaceNormal(unsigned face) const {
    const std::uint32_t* c = indices_ + 3 * face;
    const Point3 a = Vertex(c[0]), b = Vertex(c[1]), d = Vertex(c[2]);
    return ((b - a) ^ (d - a)).Normalize();
}

// Gathers, for each vertex, one summed normal per set of faces connected by smoothing groups.
// Faces that share no group bit keep separate normals, which leaves the edge between them hard.
void NodeEntry::BuildSmoothingNormals(const Mesh& mesh) {
    if (mesh.getNumFaces() != numFaces || mesh.getNumVerts() != numVerts)
        return;
    // Each vertex starts with one unused cluster, so front() is valid even for a vertex that no
    // face uses.
    clusters_.assign(static_cast<size_t>(numVerts), std::vector<NormalCluster>(1));
    faceGroups_.resize(static_cast<size_t>(numFaces));
    for (int f = 0; f < numFaces; ++f) {
        const std::uint32_t mask = mesh.faces[static_cast<size_t>(f)].smGroup;
        // Stored for unusable faces too, so that the list can be indexed by face number.
        faceGroups_[static_cast<size_t>(f)] = mask;
        if (!FaceUsable(static_cast<unsigned>(f)))
            continue;
        const std::uint32_t* c = indices_ + 3 * f;
        const Point3 a = Vertex(c[0]), b = Vertex(c[1]), d = Vertex(c[2]);
        // From the world positions, so that uneven scales and mirrors keep the normals true; larger faces
        // weigh more: the cross product is not normalised.
        const Point3 n = (b - a) ^ (d - b);
        for (int k = 0; k < 3; ++k) {
            auto& list = clusters_[c[k]];
            NormalCluster& first = list.front();
            // An unused first cluster accepts any mask. A face with mask 0 shares no bit with
            // anything, so once the first is taken it gets a cluster of its own.
            if ((first.groups & mask) != 0 || !first.used) {
                first.normal += n;
                first.groups |= mask;
                first.used = true;
                continue;
            }
            bool taken = false;
            for (size_t i = 1; i < list.size() && !taken; ++i) {
                if ((list[i].groups & mask) != 0) {
                    list[i].normal += n;
                    list[i].groups |= mask;
                    taken = true;
                }
            }
            if (!taken)
                list.push_back({n, mask, true});
        }
    }
    // A later face can link clusters that began apart. Masks 1, 2 and 3 at one vertex give a
    // cluster for 1 and one for 2; the third face joins the first, whose groups become 3, and this
    // pass then merges the second into it.
    for (auto& list : clusters_) {
        for (size_t i = 0; i < list.size(); ++i) {
            for (size_t j = i + 1; j < list.size();) {
                if ((list[j].groups & list[i].groups) != 0) {
                    list[i].normal += list[j].normal;
                    list[i].groups |= list[j].groups;
                    list.erase(list.begin() + static_cast<std::ptrdiff_t>(j));
                } else {
                    // Advances only when nothing was erased, since an erase moves the next cluster
                    // into place j.
                    ++j;
                }
            }
            list[i].normal = list[i].normal.Normalize();
        }
    }
}

// Blends the corner normals with the hit's barycentric weights: u = 0.25 and v = 0.25 weigh the
// three corners 0.5, 0.25 and 0.25. Before the normals are built it answers with the z axis.
Point3 NodeEntry::SmoothNormal(unsigned face, float u, float v) const {
    if (face >= faceGroups_.size())
        return {0, 0, 1};
    const std::uint32_t mask = faceGroups_[face];
    const std::uint32_t* c = indices_ + 3 * face;
    Point3 n[3];
    for (int k = 0; k < 3; ++k) {
        // Also catches an unusable face, whose corners hold numVerts, one past the last cluster
        // list.
        if (c[k] >= clusters_.size())
            return {0, 0, 1};
        const auto& list = clusters_[c[k]];
        const NormalCluster* pick = &list.front();
        // The first cluster is used when it shares a group with the face or is the only one;
        // otherwise the first later cluster that shares a group is taken.
        if ((pick->groups & mask) == 0 && list.size() > 1) {
            pick = &list.back();
            for (size_t i = 1; i < list.size(); ++i) {
                if ((list[i].groups & mask) != 0) {
                    pick = &list[i];
                    break;
                }
            }
        }
        n[k] = pick->normal;
    }
    // Unit, so that offsets along it keep their length.
    return (n[0] * (1 - u - v) + n[1] * u + n[2] * v).Normalize();
}
