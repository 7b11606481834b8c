/*
 * Keeps one entry per target node in a shared ray-tracing scene and answers ray and closest-point
 * queries over all of them. Update matches entries to the node list, reusing, refreshing,
 * rebuilding or dropping each according to its validity intervals. Commit must follow before the
 * queries see the changes, and closest-point queries also need the face orders, built during
 * Update or by PrepareClosest. FindClosest lets each entry search in turn, and the entries call
 * back into Intersect for their rays.
 */
#include "meshtools/conform/targets/mesh_processing_wrapper.h"

#include "platform/zkernel/inode.h"
#include "platform/ztrimesh/triobject.h"

#include <algorithm>
#include <cmath>

namespace {

// The node's world-state object as a triangle mesh object; `owned` when the conversion made a new one.
struct Converted {
    TriObject* tri = nullptr;
    bool owned = false;
    Converted() = default;
    Converted(const Converted&) = delete;
    Converted& operator=(const Converted&) = delete;
    // Deletes only what the conversion created; an object that was already a triangle mesh belongs
    // to the node's pipeline.
    ~Converted() {
        if (owned && tri)
            tri->DeleteMe();
    }
};

void Convert(INode* node, TimeValue t, Converted& out) {
    ObjectState os = node->EvalWorldState(t, TRUE);
    if (!os.obj || !os.obj->CanConvertToType(triObjectClassID))
        return;
    Object* converted = os.obj->ConvertToType(t, triObjectClassID);
    out.tri = dynamic_cast<TriObject*>(converted);
    // ConvertToType hands back the same object when no conversion was needed, so a different
    // pointer means a new object to delete.
    out.owned = converted && converted != os.obj;
    // With tri null the destructor does nothing, so the new object has to be deleted here.
    if (!out.tri && out.owned)
        converted->DeleteMe();
}

} // namespace

// If the device cannot be created the scene stays null; Build and Intersect then return false.
MeshProcessingWrapper::MeshProcessingWrapper() {
    device_ = rtcNewDevice(nullptr);
    if (device_) {
        scene_ = rtcNewScene(device_);
        rtcSetSceneFlags(scene_, RTC_SCENE_FLAG_DYNAMIC | RTC_SCENE_FLAG_ROBUST);
    }
}

// Geometries are detached while the scene still exists, and the scene is released before its
// device.
MeshProcessingWrapper::~MeshProcessingWrapper() {
    for (auto& e : entries_)
        e.DeleteGeometry(scene_);
    entries_.clear();
    if (scene_)
        rtcReleaseScene(scene_);
    if (device_)
        rtcReleaseDevice(device_);
}

// Works by mark and sweep: the flags are cleared, each listed node sets its own again, and entries
// left unmarked are removed at the end.
bool MeshProcessingWrapper::Update(const std::vector<INode*>& nodes, TimeValue t, Interval& valid, bool needClosest,
                                   bool betterNormals) {
    for (auto& e : entries_)
        e.inUse = false;
    for (INode* node : nodes) {
        auto it = std::find_if(entries_.begin(), entries_.end(), [node](const NodeEntry& e) { return e.node == node; });
        if (it == entries_.end()) {
            entries_.emplace_back();
            it = entries_.end() - 1;
        }
        NodeEntry& e = *it;
        if (e.inUse)
            continue; // listed twice: mirrored once
        // An entry without a node was just added. If its build fails, inUse stays false and the
        // sweep below removes it.
        if (!e.node) {
            Converted c;
            Convert(node, t, c);
            e.inUse = c.tri && e.Build(device_, scene_, node, c.tri->GetMesh(), t, valid, needClosest, betterNormals);
            continue;
        }
        e.inUse = true;
        // Still valid at t, so the mesh is converted again only when face orders or smoothing
        // normals are now wanted and were not built before.
        if (e.fullValidity.InInterval(t)) {
            const bool wantsOrders = needClosest && e.geomID != kNoGeometry && !e.HasFaceOrders();
            const bool wantsNormals = betterNormals && !e.HasSmoothingNormals();
            if (!wantsOrders && !wantsNormals) {
                valid &= e.fullValidity;
                continue;
            }
        }
        Converted c;
        Convert(node, t, c);
        if (!c.tri)
            continue; // keeps its last geometry
        // The shape still holds, so only the positions are rewritten, as when the node has merely
        // moved. Otherwise the old geometry must go first, because Build creates a new one without
        // releasing any it finds.
        if (e.shapeValidity.InInterval(t)) {
            e.inUse = e.RefreshPositions(node, c.tri->GetMesh(), t, valid, needClosest, betterNormals);
        } else {
            e.DeleteGeometry(scene_);
            e.inUse = e.Build(device_, scene_, node, c.tri->GetMesh(), t, valid, needClosest, betterNormals);
        }
    }
    // Runs from the back so that an erase does not shift entries still to be checked.
    for (size_t i = entries_.size(); i-- > 0;) {
        if (!entries_[i].inUse) {
            entries_[i].DeleteGeometry(scene_);
            entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    return !entries_.empty();
}

void MeshProcessingWrapper::Commit() {
    if (scene_)
        rtcCommitScene(scene_);
}

// A direction of (0,0,2) towards a face 10 units away gives t = 5. On a miss t and normal are left
// untouched.
bool MeshProcessingWrapper::Intersect(const Point3& origin, const Point3& direction, float& t, Point3& normal,
                                      bool betterNormals) const {
    if (!scene_ || entries_.empty())
        return false;
    // A zero or non-finite direction reaches nothing.
    if (!std::isfinite(direction.x) || !std::isfinite(direction.y) || !std::isfinite(direction.z) ||
        direction.LengthSquared() == 0.0f)
        return false;
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    RTCRayHit rh{};
    rh.ray.org_x = origin.x;
    rh.ray.org_y = origin.y;
    rh.ray.org_z = origin.z;
    rh.ray.dir_x = direction.x;
    rh.ray.dir_y = direction.y;
    rh.ray.dir_z = direction.z;
    rh.ray.tnear = 0.0f;
    // Hits farther than the miss distance are not reported, so a returned t can be compared with
    // it.
    rh.ray.tfar = kConformMiss;
    rh.ray.time = 0.0f;
    rh.ray.mask = 0xFFFFFFFFu;
    rh.ray.id = 0;
    rh.ray.flags = 0;
    // The kernel writes the hit fields only when it finds something, so an id that is still
    // invalid afterwards means a miss.
    rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    rh.hit.primID = RTC_INVALID_GEOMETRY_ID;
    rh.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
    rtcIntersect1(scene_, &context, &rh);
    if (rh.hit.geomID == RTC_INVALID_GEOMETRY_ID)
        return false;
    t = rh.ray.tfar;
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [&](const NodeEntry& e) { return e.geomID == rh.hit.geomID; });
    if (!betterNormals) {
        normal = it != entries_.end() ? it->FaceNormal(rh.hit.primID)
                                      : -Point3(rh.hit.Ng_x, rh.hit.Ng_y, rh.hit.Ng_z).Normalize();
        return true;
    }
    normal = it != entries_.end() ? it->SmoothNormal(rh.hit.primID, rh.hit.u, rh.hit.v) : Point3(0, 0, 1);
    return true;
}

bool MeshProcessingWrapper::FindClosest(int /*vertex*/, const Point3& p, bool useHint, const Point3& hint,
                                        bool betterNormals, float& distance, Point3& normal,
                                        Point3& direction) const {
    distance = kConformMiss;
    bool found = false;
    // Each entry gets the best distance so far as its bound: after a hit at 5 the next entry
    // searches within 5, and its 3 replaces it. On a tie the earlier entry stays.
    for (const auto& e : entries_) {
        float d = distance;
        Point3 n, dir;
        if (e.FindClosest(*this, p, useHint, hint, distance, betterNormals, d, n, dir) && d < distance) {
            distance = d;
            normal = n;
            direction = dir;
            found = true;
        }
    }
    return found;
}

// Fills in the orders for entries updated without needClosest. An entry without them reports no
// closest point, so this must run before the queries start.
void MeshProcessingWrapper::PrepareClosest() {
    for (auto& e : entries_) {
        if (e.geomID != kNoGeometry && !e.HasFaceOrders())
            e.OrderFaces();
    }
}

// The geometry stays in the scene, but the next Update finds no valid interval and converts each
// listed node again.
void MeshProcessingWrapper::InvalidateAll() {
    for (auto& e : entries_)
        e.Invalidate();
}
