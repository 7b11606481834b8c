/*
 * Moves an object's points onto the targets, either each point by its own search
 * (ShrinkWrapDeformer) or as a volume that is laid on the surface and then partly projected
 * (BlendDeformer). For the volume, DeformVolume() measures the object along the axis,
 * BuildVolumeFrame() finds where its origin meets the target, and BlendDeformer::Map() places each
 * point by that frame. Both deformers write hit distances and selection values by point index into
 * the shared ConformParams, whose arrays must be sized before the pass. Points are searched in
 * world space and blended with their old place in object space.
 */
#include "meshtools/conform/evaluation/deformers.h"

#include "meshtools/conform/conform_mod.h"
#include "geometry/quat.h"
#include "meshtools/conform/targets/mesh_processing_wrapper.h"
#include "platform/win/services/keyboard.h"

#include <atomic>
#include <cmath>

namespace {

// Relaxed access is enough for this flag because it guards no other data: a reader that sees it
// late just maps a few more points.
std::atomic<bool> g_cancelled{false};
DWORD g_processId = 0;

float Coord(const Point3& p, int axis) {
    return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}

// Mixes the goal q with the original p, both in object space. Strength 0.5 and weight 0.5 give s =
// 0.25, a quarter of the way to q. At full strength without weights q is returned as it is, free
// of rounding.
Point3 Blend(const ConformParams& r, int i, bool hasWeights, const Point3& q, const Point3& p) {
    const float s = hasWeights ? r.strength * r.weights[size_t(i)] : r.strength;
    if (!hasWeights && s == 1.0f)
        return q;
    return q * s + p * (1 - s);
}

} // namespace

// Has to run before the points are mapped, as CheckCancel() compares against the process id stored
// here and a flag left from the last pass would stop this one.
void CancelState::Reset() {
    g_processId = GetCurrentProcessId();
    (void)GetAsyncKeyState(VK_ESCAPE); // clears the pressed-since mark
    g_cancelled.store(false, std::memory_order_relaxed);
}

bool CancelState::Cancelled() {
    return g_cancelled.load(std::memory_order_relaxed);
}

// Asks for the key only at indices divisible by 10, which keeps the cost per point low; point 7
// returns false without a look. Once the flag is set, every later call returns true, whatever the
// index.
bool CancelState::CheckCancel(int point) {
    if (g_cancelled.load(std::memory_order_relaxed))
        return true;
    if (point % 10 != 0)
        return false;
    if (GetAsyncKeyState(VK_ESCAPE) == 0)
        return false;
    DWORD owner = 0;
    // The key state is system-wide, so Escape counts only while the foreground window belongs to
    // this process. Without such a window, owner stays 0 and does not match.
    GetWindowThreadProcessId(GetForegroundWindow(), &owner);
    const bool ours = owner == g_processId;
    if (ours)
        g_cancelled.store(true, std::memory_order_relaxed);
    return ours;
}

// Gives a at adoptNormal 0 or below and b at 1 or above. In between, the unit normals ride in the
// vector part of two quaternions, so that Slerp turns at an even angle: 0.5 between perpendicular
// normals gives the direction 45 degrees from each.
Point3 ConformParams::BlendNormal(const Point3& a, const Point3& b) const {
    if (adoptNormal <= 0)
        return a.FNormalize();
    if (adoptNormal >= 1)
        return b.FNormalize();
    const Quat q = Slerp(Quat(a.FNormalize(), 0), Quat(b.FNormalize(), 0), adoptNormal);
    return Point3(q.x, q.y, q.z).FNormalize();
}

// --- Shrink wrap ---

Point3 ShrinkWrapDeformer::Miss(int i, const Point3& p) const {
    // Leaves selectionValue at the 1 that Map() has already stored, unlike the volume's Miss(),
    // which writes 0.
    record_.SetMiss();
    record_.hitDistance[size_t(i)] = kConformMiss;
    return p;
}

Point3 ShrinkWrapDeformer::Map(int i, Point3 p) const {
    ConformParams& r = record_;
    r.selectionValue[size_t(i)] = 1.0f;
    // A point of zero weight would not move anyway, so the search is skipped; it is still recorded
    // as a miss.
    if (hasWeights_ && r.weights[size_t(i)] == 0.0f)
        return Miss(i, p);
    if (CancelState::CheckCancel(i))
        return Miss(i, p);
    const Point3 w = p * r.objectTm;
    bool found = false;
    float t = kConformMiss;
    Point3 n, d;
    if (r.direction == kDirClosest) {
        found = engine_.FindClosest(i, w, false, Point3(0, 0, 0), r.betterNormals, t, n, d);
    } else {
        d = r.GetDirection(i, w, &engine_);
        found = engine_.Intersect(w, d, t, n, r.betterNormals);
        // Searches both ways along the line and keeps the nearer hit: 5 ahead and 3 behind selects
        // the one behind. Direction, normal and distance change together, so that w + d * t still
        // gives the hit point. A tie keeps the forward hit.
        if (r.axisSign == 2 || r.direction == kDirTarget) {
            float t2 = kConformMiss;
            Point3 n2;
            if (engine_.Intersect(w, -d, t2, n2, r.betterNormals) && (!found || std::fabs(t) > std::fabs(t2))) {
                d = -d;
                n = n2;
                t = t2;
                found = true;
            }
        }
    }
    if (!found)
        return Miss(i, p);
    r.hitDistance[size_t(i)] = t;
    if (t == kConformMiss)
        r.SetMiss();
    Point3 h = w + d * t;
    // The offset direction runs from straight back along the ray to the surface normal, by
    // adoptNormal. With adoptNormal 0 and offset 2 the point stops 2 units short of the hit.
    if (r.offset != 0)
        h = h + r.BlendNormal(-d, n) * r.offset;
    return Blend(r, i, hasWeights_, h * r.inverseObjectTm, p);
}

// --- Volume ---

BlendDeformer::BlendDeformer(const MeshProcessingWrapper& engine, ConformParams& record, float lo, float hi,
                             bool positive, bool backFacing, float fullDistance, float extent,
                             const Point3& rayDirection, const Point3& frameNormal, bool found, const Matrix3& frame,
                             float referenceDistance, float axisScale, const Point3&)
    : engine_(engine), record_(record), frame_(frame), lo_(lo), hi_(hi), fullDistance_(fullDistance),
      rayDirection_(rayDirection), frameNormal_(frameNormal), frameFound_(found),
      referenceDistance_(referenceDistance), axisScale_(axisScale), offset_(record.offset), axis_(record.axis),
      hasWeights_(!record.weights.empty() && !record.wholeObject) {
    // Sets the two limits of the height h used in Map(). An extent of 10 with amount 0.2 and
    // falloff 0.3 gives 2 and 5: points up to 2 are projected fully, those between 2 and 5 fade
    // out, and the rest keep the shape of the volume.
    outerDistance_ = fullDistance + extent * record.falloff;
    // A flat object has no extent, so both limits are 0 and the band test in Map() would reject
    // every point; this flag lets them through.
    projectAll_ = extent == 0 && (record.falloff > 0 || record.amount > 0);
    // BuildVolumeFrame() inverts positive whenever it sets backFacing, so the comparison brings
    // back the sign of the cast itself.
    fromTop_ = found ? (positive != backFacing) : positive;
    if (fromTop_ && found) {
        rayDirection_ = -rayDirection_;
        frameNormal_ = -frameNormal_;
        // The offset changes sign along with both vectors, so its products with them in
        // FrameOffset() stay the same while other uses see the turned directions.
        offset_ = -offset_;
    }
    CancelState::Reset();
}

Point3 BlendDeformer::Miss(int i, const Point3& p) const {
    record_.selectionValue[size_t(i)] = 0;
    record_.SetMiss();
    record_.hitDistance[size_t(i)] = kConformMiss;
    return p;
}

// Shifts along the given normal when offsetBlended is set, otherwise straight back against the ray
// direction.
Point3 BlendDeformer::FrameOffset(const Point3& P, const Point3& n) const {
    if (offset_ == 0)
        return P;
    return record_.offsetBlended ? P + n * offset_ : P - rayDirection_ * offset_;
}

Point3 BlendDeformer::Finish(int i, const Point3& world, const Point3& p) const {
    return Blend(record_, i, hasWeights_, world * record_.inverseObjectTm, p);
}

// Works in stages: measure the height h, place the point rigidly by the frame, then, if h lies in
// the band, search for the surface from there and blend the projected place with the rigid one.
Point3 BlendDeformer::Map(int i, Point3 p) const {
    ConformParams& r = record_;
    if (hasWeights_ && r.weights[size_t(i)] == 0.0f)
        return Miss(i, p);
    if (r.direction == kDirTarget && CancelState::CheckCancel(i))
        return Miss(i, p);
    float h = 0;
    if (outerDistance_ > 0) {
        const float c = Coord(p, axis_) * axisScale_;
        // The height is measured from the end of the object that leads towards the surface. With
        // lo 0 and hi 10, a point at 8 has height 2 from the top and 8 from the bottom.
        h = fromTop_ ? hi_ - c : c - lo_;
    }
    // Rotates and scales without moving: the position comes from the frame's translation, or from
    // the node's when no frame was found.
    const Point3 v = r.tm.VectorTransform(p);
    Point3 placed, R;
    if (frameFound_) {
        placed = v * frame_;
        // Squeezes the height to the volume fraction: at volume 0.5 a point of height 4 moves by 2
        // along the frame normal.
        if (r.volume != 1)
            placed = placed - frameNormal_ * ((1 - r.volume) * h);
        R = -frameNormal_;
    } else {
        placed = v + r.objectTm.GetTrans();
        R = rayDirection_;
    }
    const bool inBand = (outerDistance_ != 0 && outerDistance_ >= h) || projectAll_;
    // Points above the band still travel with the volume when there is a frame; without one they
    // stay where they are and count as misses.
    if (!inBand) {
        r.selectionValue[size_t(i)] = 0;
        if (!frameFound_)
            return Miss(i, p);
        r.hitDistance[size_t(i)] = referenceDistance_;
        if (referenceDistance_ == kConformMiss)
            r.SetMiss();
        return Finish(i, FrameOffset(placed, frameNormal_), p);
    }

    // With a frame the search starts backed off by the reference distance, against the ray, since
    // R is the reversed frame normal.
    Point3 S = frameFound_ ? placed + frameNormal_ * referenceDistance_ : placed;
    bool forward = true;
    float t = kConformMiss;
    Point3 m(0, 0, 0);
    bool found = false;
    if (r.direction == kDirTarget) {
        // The closest-point search runs from the placed point itself, so S must be that point for
        // S + R * t to give the hit.
        S = placed;
        Point3 dir;
        found = engine_.FindClosest(i, placed, true, rayDirection_, r.betterNormals, t, m, dir);
        if (found) {
            R = dir;
            if ((R % rayDirection_) < 0) {
                forward = false;
                // For a hit that lies against the ray direction, the normal is turned to face
                // against that direction too.
                if ((rayDirection_ % m) >= 0)
                    m = -m;
            }
        }
    } else {
        found = engine_.Intersect(S, R, t, m, r.betterNormals);
        if (r.axisSign == 2) {
            float t2 = kConformMiss;
            Point3 m2;
            if (engine_.Intersect(S, -R, t2, m2, r.betterNormals) && (!found || t > t2)) {
                forward = false;
                R = -R;
                m = m2;
                t = t2;
                found = true;
            }
        }
    }
    // Zero when there is no falloff, but the divisions below are not reached then: a height in the
    // band is at most fullDistance_, and a flat object has height 0.
    const float band = outerDistance_ - fullDistance_;
    if (!found) {
        // Either the point is left unmoved as a miss, or it keeps its rigid place and still gets a
        // selection value. With limits 2 and 5, a height of 4 gives 1/3.
        if (r.ignoreSelectionMisses)
            return Miss(i, p);
        r.selectionValue[size_t(i)] = fullDistance_ >= h ? 1.0f : (outerDistance_ - h) / band;
        r.hitDistance[size_t(i)] = referenceDistance_;
        if (referenceDistance_ == kConformMiss)
            r.SetMiss();
        return Finish(i, frameFound_ ? FrameOffset(placed, frameNormal_) : placed, p);
    }
    const float hit = frameFound_ ? t + referenceDistance_ - h : t;
    r.hitDistance[size_t(i)] = hit;
    if (hit == kConformMiss)
        r.SetMiss();
    // The direction in which the point's height is rebuilt above the surface: the frame's normal,
    // or that of the hit. In a forward search the latter is turned to face against the ray.
    Point3 kept = frameNormal_;
    if (r.blendNormals) {
        kept = m;
        if (forward && (R % kept) >= 0)
            kept = -kept;
    }
    const Point3 H = S + R * t;
    Point3 P;
    if (fullDistance_ >= h) {
        r.selectionValue[size_t(i)] = 1.0f;
        // The height survives the projection, scaled by volume: height 2 at volume 0.5 ends 1
        // above the hit.
        P = H + kept * (h * r.volume);
    } else {
        // Falls from 1 at the full limit to 0 at the outer one, which joins both neighbouring
        // zones without a step. With limits 2 and 5, a height of 3.5 lands halfway between
        // projected and rigid place.
        const float wgt = (outerDistance_ - h) / band;
        r.selectionValue[size_t(i)] = wgt;
        P = (H + kept * (h * r.volume)) * wgt + placed * (1 - wgt);
    }
    return Finish(i, FrameOffset(P, kept), p);
}

// --- The volume pass ---

void ConformMod::DeformVolume(Object* object, ConformParams& record) {
    const int n = object->NumPoints();
    if (n < 1)
        return;
    const int axis = record.axis;
    float lo = Coord(object->GetPoint(0), axis), hi = lo;
    for (int i = 1; i < n; ++i) {
        const float c = Coord(object->GetPoint(i), axis);
        if (lo > c)
            lo = c;
        else
            hi = std::max(hi, c);
    }
    // BlendDeformer::Map() multiplies each coordinate by this same factor, so lo and hi need it
    // too or the heights would be wrong.
    const float axisScale = Coord(objectOffsetTM_.VectorTransform(Point3(1, 1, 1)), axis);
    lo *= axisScale;
    hi *= axisScale;
    Point3 referencePoint, rayDirection, frameNormal;
    Matrix3 frame;
    float referenceDistance = kConformMiss;
    bool backFacing = false, positive = false;
    const bool found = BuildVolumeFrame(record, lo, hi, referencePoint, rayDirection, frameNormal, frame,
                                        referenceDistance, backFacing, positive);
    float extent = hi - lo;
    // Snapping a tiny extent to exactly 0 matters because BlendDeformer tests for equality to
    // recognise a flat object.
    if (extent < 1e-5f)
        extent = 0;
    BlendDeformer deformer(engine_, record, lo, hi, positive, backFacing, extent * record.amount, extent,
                           rayDirection, frameNormal, found, frame, referenceDistance, axisScale, referencePoint);
    object->Deform(&deformer, 0);
}

// Makes one search from the volume's origin. On false only the directions and flags are usable:
// frameNormal and rayDirection are filled, while frame and referencePoint are not set.
bool ConformMod::BuildVolumeFrame(ConformParams& r, float lo, float hi, Point3& referencePoint, Point3& rayDirection,
                                  Point3& frameNormal, Matrix3& frame, float& referenceDistance, bool& backFacing,
                                  bool& positive) {
    referenceDistance = kConformMiss;
    const Point3 o = r.tm.GetTrans();
    positive = r.axisSign == 1;
    backFacing = false;
    bool found = false;
    float t = kConformMiss;
    Point3 n, d;
    bool second = false;
    if (r.direction == kDirTarget) {
        found = engine_.FindClosest(-1, o, false, Point3(0, 0, 0), r.betterNormals, t, n, d);
    } else {
        d = r.GetDirection(0, o, &engine_);
        found = engine_.Intersect(o, d, t, n, r.betterNormals);
        if (r.axisSign == 2) {
            float t2 = kConformMiss;
            Point3 n2;
            if (engine_.Intersect(o, -d, t2, n2, r.betterNormals) && (!found || std::fabs(t) > std::fabs(t2))) {
                t = t2;
                n = n2;
                d = -d;
                positive = true;
                found = true;
                second = true;
            }
        }
    }
    if (!found) {
        frameNormal = -d;
        rayDirection = d;
        return false;
    }
    // Takes off the part of the object that reaches ahead of its origin, so that its leading end
    // meets the surface. For a hit at 10 with lo -2 and hi 3, the distance is 7 in the positive
    // direction and 8 in the negative.
    referenceDistance = (positive || second) ? t - hi : t + lo;
    Point3 from = -d;
    // The surface normal points along the ray, so the target was met from behind. Blending then
    // starts from d, which lies on the same side as n.
    if ((n % d) >= 0) {
        positive = !positive;
        backFacing = true;
        from = d;
    }
    Point3 N = r.BlendNormal(from, n);
    Point3 up = r.axis != 1 ? r.tm.VectorTransform(Point3(0, 1, 0)).Normalize()
                            : -r.tm.VectorTransform(Point3(0, 0, 1)).Normalize();
    if (positive) {
        N = -N;
        up = -up;
    }
    referencePoint = o + d * referenceDistance;
    const Point3 Nl = r.inverseTm.VectorTransform(N).Normalize();
    Point3 ul = r.inverseTm.VectorTransform(up).Normalize();
    // The up vector would be parallel to the normal here, and their cross product would vanish, so
    // another axis stands in.
    if (r.axis == 2 && std::fabs(Nl.y) > 0.99999f)
        ul = Point3(0, 0, 1);
    Point3 s = (Nl ^ ul).Normalize();
    if (s.x == 1.0f)
        s = -s;
    frame = Matrix3(-s, s ^ Nl, Nl, Point3(0, 0, 0));
    frame.NoScale();
    constexpr float kHalfPi = 1.5707964f;
    // The rows above send local z to the normal; when the volume's axis is y or x, quarter turns
    // rearrange the axes.
    if (r.axis == 1) {
        frame.RotateY(-kHalfPi);
        frame.RotateZ(kHalfPi);
        frame.RotateY(kHalfPi);
    } else if (r.axis == 0) {
        frame.RotateY(-kHalfPi);
    }
    frame.NoScale();
    // The position goes in last, so the turns above act on the rotation alone.
    frame.SetTrans(referencePoint);
    frameNormal = N;
    rayDirection = d;
    return true;
}
