// The evaluation of the Conform modifier: parameter snapshot, targets, directions, deformation,
// misses, selection output and the per-node cache, and its contract with the host.

#include "meshtools/conform/conform_mod.h"
#include "meshtools/conform/evaluation/deformers.h"
#include "platform/zarnutil/thread_handover.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/inode.h"
#include "platform/zkernel/ioapi.h"
#include "platform/zkernel/node_monitor.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_group.h>

#include <cstring>

// --- ConformParams and the local data ---

ConformParams::ConformParams(const ConformParams& o) {
    *this = o;
}

// Assignment is written by hand because anyMiss is an atomic, which cannot be copied, so the
// compiler can supply no copy assignment. The copy constructor runs through here too. A field
// added to the struct needs its own line here, or copies silently keep whatever value they had.
ConformParams& ConformParams::operator=(const ConformParams& o) {
    // Self-assignment returns early, before any vector is assigned from itself.
    if (this == &o)
        return *this;
    method = o.method;
    direction = o.direction;
    selectionOutput = o.selectionOutput;
    axis = o.axis;
    axisSign = o.axisSign;
    perVertexDirection = o.perVertexDirection;
    wholeObject = o.wholeObject;
    adoptNormal = o.adoptNormal;
    strength = o.strength;
    offset = o.offset;
    amount = o.amount;
    volume = o.volume;
    falloff = o.falloff;
    blendNormals = o.blendNormals;
    offsetBlended = o.offsetBlended;
    betterNormals = o.betterNormals;
    normalizeSelection = o.normalizeSelection;
    moveMisses = o.moveMisses;
    lookPerVertex = o.lookPerVertex;
    ignoreSelectionMisses = o.ignoreSelectionMisses;
    lookAtNode = o.lookAtNode;
    time = o.time;
    lookAtPosition = o.lookAtPosition;
    tm = o.tm;
    fixedDirection = o.fixedDirection;
    inverseTm = o.inverseTm;
    objectTm = o.objectTm;
    inverseObjectTm = o.inverseObjectTm;
    numPoints = o.numPoints;
    vertexDirections = o.vertexDirections;
    weights = o.weights;
    // The flag goes across as one load and one store. Relaxed order is enough, since it guards no
    // other data and the vectors are copied by plain assignment.
    anyMiss.store(o.AnyMiss(), std::memory_order_relaxed);
    hitDistance = o.hitDistance;
    selectionValue = o.selectionValue;
    outputValues = o.outputValues;
    return *this;
}

ConformModData::~ConformModData() {
    validity = NEVER;
}

// Only the validity is carried over. The copy starts without cached points, so with the cache
// switched on its first evaluation finds them empty and builds its own.
LocalModData* ConformModData::Clone() {
    auto* copy = new ConformModData();
    copy->validity = validity;
    return copy;
}

// Turns the axis choice into a world direction through tm, so it needs tm filled first. An axis
// other than 0 or 1 means z, and a sign other than 1 means negative. Normalizing after the
// transform removes the node's scale: with tm scaling by 2, axis 0 and sign 0 give (-2, 0, 0),
// then (-1, 0, 0).
Point3 ConformParams::AxisDirection() const {
    const float sign = axisSign == 1 ? 1.0f : -1.0f;
    const Point3 unit = axis == 0 ? Point3(1, 0, 0) : axis == 1 ? Point3(0, 1, 0) : Point3(0, 0, 1);
    return (tm.VectorTransform(unit) * sign).Normalize();
}

// Gives the world direction for point i. ModifyObject decides beforehand whether one direction
// serves the whole object; if so, the arguments are ignored and the stored one is returned. The
// cases below matter only when the direction varies from point to point.
Point3 ConformParams::GetDirection(int i, const Point3& worldPoint,
                                   const MeshProcessingWrapper* engine) const {
    if (!perVertexDirection)
        return fixedDirection;
    switch (direction) {
    case kDirAxis:
        return AxisDirection();
    case kDirHelper:
        return (lookAtPosition - worldPoint).Normalize();
    case kDirVertexNormal:
        // The directions come from a triangle conversion of the object, and that can fail and
        // leave the vector empty. The index is therefore checked, and +Z stands in for a direction
        // that is not there.
        if (i < 0 || i >= static_cast<int>(vertexDirections.size()))
            return {0, 0, 1};
        // BuildVertexNormalDirections stores the normals already negated, so a sign of 0 follows
        // the stored inward direction and a nonzero sign turns it back outward.
        return axisSign != 0 ? -vertexDirections[size_t(i)] : vertexDirections[size_t(i)];
    case kDirTarget:
        if (engine) {
            float d = 0;
            Point3 n, dir;
            // A failed search yields the zero vector, not a default axis, so a caller must be
            // ready for a direction without length.
            return engine->FindClosest(-1, worldPoint, false, Point3(0, 0, 0), betterNormals, d, n, dir)
                       ? dir
                       : Point3(0, 0, 0);
        }
        return {0, 0, 1};
    default:
        return {0, 0, 1};
    }
}

// Second pass for points whose ray hit nothing: each goes to the closest place the engine finds.
// It relies on the hit distances and weights the deformer pass left in this record, and has to run
// before WriteSelectionOutput, which reads the distances it replaces.
void ConformParams::MoveMisses(Object* object, MeshProcessingWrapper* engine) {
    // Cleared first, so that afterwards the flag tells only of points this pass could not place
    // either.
    anyMiss.store(false, std::memory_order_relaxed);
    // Done once on the calling thread, before the parallel loop starts its searches.
    engine->PrepareClosest();
    const int n = std::min(static_cast<int>(hitDistance.size()), object->NumPoints());
    tbb::task_group_context context;
    ZarnSDK::ThreadHandOver::Run(
        [&](const auto& each) {
            // The simple partitioner halves the range until a piece holds at most 500 points: 1200
            // points become two of 600, then four of 300. Each piece touches only its own indices,
            // so the distances need no lock.
            tbb::parallel_for(tbb::blocked_range<int>(0, n, 500), each, tbb::simple_partitioner(), context);
        },
        [&](const tbb::blocked_range<int>& r) {
            for (int i = r.begin(); i < r.end(); ++i) {
                // Only real misses: a point left out by its weight or by a cancel stays where it is.
                if (hitDistance[size_t(i)] != kConformMiss)
                    continue;
                // The weights may be left from an earlier evaluation when the whole object is
                // conformed, since they are not rebuilt then. That is why wholeObject is tested
                // before a weight is believed.
                if (!weights.empty() && !wholeObject && weights[size_t(i)] == 0.0f)
                    continue;
                // The search works in world space while the object stores local points, hence
                // objectTm on the way in and its inverse on the way back.
                const Point3 w = object->GetPoint(i) * objectTm;
                float d = kConformMiss;
                Point3 normal, u;
                if (engine->FindClosest(i, w, false, Point3(0, 0, 0), false, d, normal, u)) {
                    // With the miss marker replaced by a real distance, the selection output
                    // counts this point as a hit.
                    hitDistance[size_t(i)] = d;
                    if (d == kConformMiss)
                        SetMiss();
                    object->SetPoint(i, (w + u * d) * inverseObjectTm);
                } else {
                    SetMiss();
                }
            }
        });
}

// --- The evaluation ---

namespace {

// Reads parameters for one evaluation. Integers are read at time 0 and leave the validity alone;
// floats are read at t and hand the block the caller's interval, so animation can narrow it.
// Because valid is a reference, these reads must come before the interval is written to the
// object's channels.
struct Snapshot {
    IParamBlock2* pb;
    TimeValue t;
    Interval& valid;
    int Int(ParamID id) const { return pb->GetInt(id, 0); }
    float Float(ParamID id) const {
        float v = 0;
        pb->GetValue(id, t, v, valid);
        return v;
    }
};

} // namespace

// Runs in a fixed order: replay the cache if there is one, otherwise take the transforms and
// parameters into the record, collect targets, update the engine, deform, move misses, write the
// selection and, if asked, fill the cache. Later steps read what earlier ones left in the record,
// so their order matters.
void ConformMod::ModifyObject(TimeValue t, ModContext& mc, ObjectState* os, INode*) {
    IParamBlock2* pb = pblock_.get();
    if (!pb || !os || !os->obj)
        return;
    Object* object = os->obj;
    // The local data lives with the ModContext and is made on first use; it keeps the record, the
    // cache and the last known transforms between evaluations.
    if (!mc.localData)
        mc.localData = new ConformModData();
    auto* data = static_cast<ConformModData*>(mc.localData);
    ConformParams& r = data->params;
    r.time = t;

    // Comes before the cache branch, so a replayed result loses its specified normals just as a
    // computed one does.
    if (pb->GetInt(pb_clearSpecifiedNormals))
        ClearObjectSpecifiedNormals(object);

    Interval valid = FOREVER;
    bool build = false;
    if (pb->GetInt(pb_useCache)) {
        // An empty cache means nothing has been frozen yet: this evaluation runs in full and
        // stores its result at the end.
        if (data->cachedPoints.empty()) {
            build = true;
        } else {
            const int n = object->NumPoints();
            // Cached points are matched by index alone, so they are put back only while the point
            // count is the same.
            if (n == static_cast<int>(data->cachedPoints.size())) {
                for (int i = 0; i < n; ++i)
                    object->SetPoint(i, data->cachedPoints[size_t(i)]);
                // Kind 0 means no selection was stored. The size test matters because the
                // selection is loaded from its own chunk, with a count separate from that of the
                // points.
                if (data->cachedSelectionKind != 0 && data->cachedSelection.size() == size_t(n))
                    r.ApplySelection(object, data->cachedSelection, data->cachedSelectionKind);
                object->PointsWereChanged();
            }
            object->UpdateValidity(GEOM_CHAN_NUM, FOREVER);
            object->SetChannelValidity(GEOM_CHAN_NUM, FOREVER);
            return;
        }
    } else {
        // The result can last no longer than the input it was computed from: its geometry, its
        // selection level and its selection. Switching the cache off also drops the stored points,
        // so switching it on again freezes a fresh result.
        valid &= object->ChannelValidity(t, GEOM_CHAN_NUM);
        valid &= object->ChannelValidity(t, SUBSEL_TYPE_CHAN_NUM);
        valid &= object->ChannelValidity(t, SELECT_CHAN_NUM);
        data->cachedPoints.clear();
        data->cachedSelection.clear();
    }

    Matrix3 objectTM;
    INode* node = GetNodeFromModContext(&mc);
    // Without a node in the context, the transforms of the last evaluation that had one are used,
    // and the validity is cut to the one stored then. NotifyInputChanged sets that to NEVER, so
    // such a result does not outlive a changed input.
    if (node) {
        EnsureNodeMonitor(node);
        objectTM = node->GetObjectTM(t, &valid);
        data->cachedObjectTM = objectTM;
        data->validity = valid;
        objectOffsetTM_ = node->GetObjectOffsetTM();
        data->cachedOffsetTM = objectOffsetTM_;
    } else {
        valid &= data->validity;
        objectTM = data->cachedObjectTM;
        objectOffsetTM_ = data->cachedOffsetTM;
    }

    const Snapshot s{pb, t, valid};
    r.method = s.Int(pb_method);
    r.direction = r.method == kMethodShrinkWrap ? s.Int(pb_shrinkDirection) : s.Int(pb_volumeDirection);
    r.selectionOutput = s.Int(pb_selectionOutput);
    // The axis and sign controls count only for these two directions. Others get axis 2 and sign
    // 0, so the pivot offset below moves along z for them.
    const bool axial = r.direction == kDirAxis || r.direction == kDirVertexNormal;
    r.axis = axial ? s.Int(pb_axisDirection) : 2;
    r.axisSign = axial ? s.Int(pb_axisSign) : 0;
    r.wholeObject = s.Int(pb_wholeObject) != 0;
    const float adopt = s.Float(pb_adoptNormal);
    // Percentages become fractions here, for example 50 becomes 0.5. The raw value is kept in
    // adopt for the zero test on offsetBlended.
    r.adoptNormal = adopt * 0.01f;
    r.strength = s.Float(pb_strength) * 0.01f;
    r.offset = s.Float(pb_offset);
    r.amount = s.Float(pb_selectionAmount) * 0.01f;
    r.volume = s.Float(pb_volumeAmount) * 0.01f;
    r.falloff = s.Float(pb_selectionFalloff) * 0.01f;
    r.blendNormals = s.Int(pb_blendNormals) != 0;
    r.offsetBlended = (r.blendNormals || adopt != 0) && s.Int(pb_offsetBlended) != 0;
    r.betterNormals = s.Int(pb_betterNormals) != 0;
    r.normalizeSelection = s.Int(pb_normalizeSelection) != 0;
    r.moveMisses = s.Int(pb_moveMisses) != 0;
    r.lookPerVertex = s.Int(pb_lookPerVertex) != 0;
    r.ignoreSelectionMisses = s.Int(pb_ignoreSelectionMisses) != 0;

    float pivotOffset = 0;
    Interval ignored = FOREVER;
    pb->GetValue(pb_pivotOffset, 0, pivotOffset, ignored);
    // The offset is measured along the chosen local axis and then turned into world space by the
    // object's transform. With axis 0 and an offset of 5 the shift is (5, 0, 0); on a node rotated
    // 90 degrees about z it moves tm along world y. objectTm stays unshifted, as it is what
    // converts the points.
    Point3 shift(0, 0, 0);
    (r.axis == 0 ? shift.x : r.axis == 1 ? shift.y : shift.z) = pivotOffset;
    r.tm = objectTM;
    r.tm.SetTrans(objectTM.GetTrans() + objectTM.VectorTransform(shift));
    r.inverseTm = Inverse(r.tm);
    r.objectTm = objectTM;
    r.inverseObjectTm = Inverse(objectTM);

    r.lookAtNode = pb->GetINode(pb_lookAtHelper);
    r.lookAtPosition = Point3(0, 0, 0);
    // The helper's transform is read only when it steers the direction; otherwise its animation
    // would shorten the validity for nothing.
    if (r.lookAtNode && r.direction == kDirHelper)
        r.lookAtPosition = r.lookAtNode->GetNodeTM(t, &valid).GetTrans();

    // The enabled targets; never the node being modified or a node that depends on the modifier, whose
    // evaluation would come back here.
    std::vector<INode*> targets;
    const int count = pb->Count(pb_targets);
    for (int i = 0; i < count; ++i) {
        ReferenceTarget* entry = nullptr;
        Interval v = FOREVER;
        auto* block = pb->GetValue(pb_targets, 0, entry, v, i) ? dynamic_cast<IParamBlock2*>(entry) : nullptr;
        INode* target = block ? block->GetINode(pb_target_node) : nullptr;
        if (!target || !block->GetInt(pb_target_enabled) || target == node || DependsOn(target, this))
            continue;
        targets.push_back(target);
    }

    // Without strength, a helper to look at or a target there is nothing to do. The points then
    // pass through unchanged, but the validity below is still set, so the host knows when to ask
    // again.
    const bool skip = r.strength == 0.0f || (r.direction == kDirHelper && !r.lookAtNode) || targets.empty();
    if (!skip && engine_.Update(targets, t, valid, r.direction == kDirTarget || r.direction == kDirClosest,
                                r.betterNormals)) {
        engine_.Commit();
        const Point3 pivot = objectTM.GetTrans();
        // Full weights everywhere amount to conforming the whole object, which lets the later
        // steps skip the weights. An object class that yields no weights ends up the same way.
        if (!r.wholeObject)
            r.wholeObject = r.BuildSelectionWeights(object);
        // True where the direction depends on the point. A target direction does so only for the
        // volume method; shrink wrap takes a single one, measured from the pivot.
        r.perVertexDirection =
            r.direction == kDirVertexNormal || r.direction == kDirClosest ||
            (r.direction == kDirTarget && r.method == kMethodVolume) ||
            (r.direction == kDirHelper && r.lookPerVertex && r.method == kMethodShrinkWrap);
        if (!r.perVertexDirection) {
            if (r.direction == kDirTarget) {
                float d = 0;
                Point3 n, dir;
                if (engine_.FindClosest(-1, pivot, false, Point3(0, 0, 0), r.betterNormals, d, n, dir))
                    r.fixedDirection = dir;
            } else if (r.direction == kDirHelper) {
                r.fixedDirection = (r.lookAtPosition - pivot).Normalize();
            } else {
                r.fixedDirection = r.AxisDirection();
            }
        }
        // WriteSelectionOutput sizes its output by numPoints, and both methods work on this
        // record, so the count and the arrays are set before either runs.
        r.numPoints = object->NumPoints();
        r.anyMiss.store(false, std::memory_order_relaxed);
        r.hitDistance.resize(size_t(r.numPoints), 0.0f);
        r.selectionValue.resize(size_t(r.numPoints), 0.0f);
        if (r.direction == kDirVertexNormal)
            r.BuildVertexNormalDirections(os);
        const bool hasWeights = !r.weights.empty() && !r.wholeObject;
        if (r.method == kMethodShrinkWrap) {
            // The cancel state is shared by the whole module. Left set from an earlier run, it
            // would make the test below skip MoveMisses.
            CancelState::Reset();
            ShrinkWrapDeformer deformer(engine_, r, hasWeights);
            object->Deform(&deformer, 0);
        } else {
            DeformVolume(object, r);
        }
        // After a cancel the points left are no real misses.
        if (r.moveMisses && r.AnyMiss() && !CancelState::Cancelled())
            r.MoveMisses(object, &engine_);
        // Comes after MoveMisses, so points placed there report their new distance and no longer
        // count as missed.
        r.WriteSelectionOutput(object);
        object->PointsWereChanged();
    }

    // Freezes the points as they now stand, together with the values WriteSelectionOutput applied.
    // The kind follows the output mode: 0 for none, 1 for selection bits only, 2 for bits and soft
    // weights.
    if (build) {
        const int n = object->NumPoints();
        data->cachedPoints.resize(size_t(n));
        for (int i = 0; i < n; ++i)
            data->cachedPoints[size_t(i)] = object->GetPoint(i);
        switch (r.selectionOutput) {
        case kOutExisting:
            data->cachedSelectionKind = 0;
            data->cachedSelection.clear();
            break;
        case kOutSelection:
            data->cachedSelectionKind = 2;
            data->cachedSelection = r.selectionValue;
            break;
        case kOutMissed:
            data->cachedSelectionKind = 1;
            data->cachedSelection = r.outputValues;
            break;
        default:
            data->cachedSelectionKind = 2;
            data->cachedSelection = r.outputValues;
            break;
        }
        // A frozen result is meant to hold at any time, so the interval gathered above is not used
        // here.
        object->SetChannelValidity(GEOM_CHAN_NUM, FOREVER);
        object->SetChannelValidity(SELECT_CHAN_NUM, FOREVER);
    } else {
        object->SetChannelValidity(GEOM_CHAN_NUM, valid);
        object->SetChannelValidity(SELECT_CHAN_NUM, valid);
    }
}

// Only topology, selection and selection level count here. The stored validity matters to
// evaluations without a node, which intersect with it.
void ConformMod::NotifyInputChanged(const Interval&, PartID partID, RefMessage, ModContext* mc) {
    if ((partID & (PART_TOPO | PART_SELECT | PART_SUBSEL_TYPE)) && mc && mc->localData)
        static_cast<ConformModData*>(mc->localData)->validity = NEVER;
}

// Answers only for the parameter block. On its deletion the pointer is dropped at once, and the
// null test in ModifyObject then turns the modifier into a pass-through.
RefResult ConformMod::NotifyRefChanged(const Interval&, ReferenceTarget* hTarget, PartID&, RefMessage message,
                                       BOOL) {
    if (hTarget != pblock_.get() || !pblock_)
        return REF_SUCCEED;
    if (message == REFMSG_TARGET_DELETED) {
        pblock_ = nullptr;
        return REF_SUCCEED;
    }
    if (message != REFMSG_CHANGE)
        return REF_SUCCEED;
    int tabIndex = -1;
    const ParamID id = pblock_->LastNotifyParamID(tabIndex);
    Interface* core = GetCOREInterface();
    switch (id) {
    case pb_method:
        RefreshRollupStates(false);
        break;
    case pb_useCache:
        RefreshRollupStates(true);
        break;
    case pb_targets:
        // The engine holds data gathered from the targets, so a changed list discards it before
        // the redraw leads to a new evaluation.
        engine_.InvalidateAll();
        if (core)
            core->RedrawViews(core->GetTime());
        break;
    case pb_monitors: {
        ReferenceTarget* monitor = nullptr;
        Interval v = FOREVER;
        // A monitor entry reports when its node moves, and dependents must then evaluate again, as
        // the result depends on the node's transform. With the cache on the result is frozen and
        // the message is dropped. A negative tabIndex names no single entry.
        if (!pblock_->GetInt(pb_useCache) && tabIndex >= 0 &&
            pblock_->GetValue(pb_monitors, 0, monitor, v, tabIndex) && monitor)
            NotifyDependents(FOREVER, PART_GEOM, REFMSG_CHANGE, NOTIFY_ALL, TRUE);
        break;
    }
    default:
        break;
    }
    return REF_SUCCEED;
}

// Keeps one monitor per node in the block. A modifier instanced on two nodes ends up with two
// entries; the search keeps repeated evaluations from adding more.
void ConformMod::EnsureNodeMonitor(INode* node) {
    if (!pblock_ || !node)
        return;
    const int n = pblock_->Count(pb_monitors);
    for (int i = 0; i < n; ++i) {
        ReferenceTarget* entry = nullptr;
        Interval v = FOREVER;
        if (pblock_->GetValue(pb_monitors, 0, entry, v, i)) {
            auto* monitor = dynamic_cast<INodeTransformMonitor*>(entry);
            if (monitor && monitor->GetNode() == node)
                return;
        }
    }
    auto* monitor = static_cast<INodeTransformMonitor*>(
        CreateInstance(REF_TARGET_CLASS_ID, NODETRANSFORMMONITOR_CLASS_ID));
    if (!monitor)
        return;
    monitor->SetNode(node);
    monitor->SetForwardTransformChangeMsgs(true);
    // Appending during an evaluation must not start a further one.
    const bool notifying = pblock_->NotificationsEnabled();
    // With notifications on, the append would reach the pb_monitors case of NotifyRefChanged. The
    // earlier state is restored afterwards rather than simply switched on, as the caller may have
    // had them off.
    pblock_->EnableNotifications(false);
    const int at = pblock_->Append(pb_monitors);
    if (!pblock_->SetValue(pb_monitors, 0, static_cast<ReferenceTarget*>(monitor), at)) {
        // Not held by the block: nothing else would ever free it.
        pblock_->Delete(pb_monitors, at, 1);
        monitor->MaybeAutoDelete();
    }
    pblock_->EnableNotifications(notifying);
}

// --- The saved cache ---

namespace {

constexpr USHORT kVersionChunk = 0x2000;
constexpr USHORT kPointCountChunk = 0x2010;
constexpr USHORT kPointsChunk = 0x2020;
constexpr USHORT kKindChunk = 0x2030;
constexpr USHORT kSelectionCountChunk = 0x2040;
constexpr USHORT kSelectionChunk = 0x2050;

// Each value gets a chunk of its own, so the loader can check its length and step over an id it
// does not know.
void WriteChunk(ISave* isave, USHORT id, const void* bytes, size_t n) {
    ULONG written = 0;
    isave->BeginChunk(id);
    isave->Write(bytes, static_cast<ULONG>(n), &written);
    isave->EndChunk();
}

// The chunk's floats, which must be exactly `count` of them: a count that does not describe the chunk
// would read past it or allocate what the stream never holds.
IOResult ReadFloats(ILoad* iload, ULONG length, std::uint64_t count, std::vector<float>& out) {
    // Compared in 64 bits, so a large count cannot wrap round to a matching length. Ten points
    // mean 30 floats, so the chunk must be exactly 120 bytes. The test comes before the
    // allocation.
    if (std::uint64_t(length) != count * sizeof(float))
        return IO_ERROR;
    std::vector<float> values(static_cast<size_t>(count));
    ULONG read = 0;
    const IOResult res = iload->Read(values.data(), length, &read);
    // The output changes only after a complete read; on failure the caller's vector keeps its
    // content.
    if (res == IO_OK)
        out = std::move(values);
    return res;
}

IOResult ReadInt(ILoad* iload, std::int32_t& v) {
    ULONG read = 0;
    return iload->Read(&v, sizeof v, &read);
}

} // namespace

// Writes the version, then the cache if there is one. Each count must precede its data, because
// LoadLocalData reads in stream order and needs the count to check the data chunk.
IOResult ConformMod::SaveLocalData(ISave* isave, LocalModData* ld) {
    auto* data = dynamic_cast<ConformModData*>(ld);
    const std::int32_t version = 100;
    WriteChunk(isave, kVersionChunk, &version, sizeof version);
    if (!data || data->cachedPoints.empty())
        return IO_OK;
    const auto n = static_cast<std::int32_t>(data->cachedPoints.size());
    WriteChunk(isave, kPointCountChunk, &n, sizeof n);
    std::vector<float> xyz;
    xyz.reserve(size_t(n) * 3);
    for (const Point3& p : data->cachedPoints) {
        xyz.push_back(p.x);
        xyz.push_back(p.y);
        xyz.push_back(p.z);
    }
    WriteChunk(isave, kPointsChunk, xyz.data(), xyz.size() * sizeof(float));
    const std::int32_t kind = data->cachedSelectionKind;
    WriteChunk(isave, kKindChunk, &kind, sizeof kind);
    const auto m = static_cast<std::int32_t>(data->cachedSelection.size());
    // Kind 0 is never replayed, so its values are not worth storing.
    if (m > 0 && kind != 0) {
        WriteChunk(isave, kSelectionCountChunk, &m, sizeof m);
        WriteChunk(isave, kSelectionChunk, data->cachedSelection.data(), size_t(m) * sizeof(float));
    }
    return IO_OK;
}

// The new object is handed to the caller before any chunk is read, so it is not lost when a
// malformed stream ends the load early. What was read up to then stays in it.
IOResult ConformMod::LoadLocalData(ILoad* iload, LocalModData** pld) {
    auto* data = new ConformModData();
    *pld = data;
    std::int32_t n = 0, m = 0;
    IOResult res = IO_OK;
    while ((res = iload->OpenChunk()) == IO_OK) {
        const ULONG length = iload->CurChunkLength();
        switch (iload->CurChunkID()) {
        // A negative count describes no chunk: malformed, as a count that does not fit its chunk.
        case kPointCountChunk:
            res = ReadInt(iload, n);
            if (res == IO_OK && n < 0)
                res = IO_ERROR;
            break;
        case kSelectionCountChunk:
            res = ReadInt(iload, m);
            if (res == IO_OK && m < 0)
                res = IO_ERROR;
            break;
        case kKindChunk: {
            std::int32_t kind = 0;
            res = ReadInt(iload, kind);
            // A kind outside 0 to 2 falls back to 0, which replays the points without a selection.
            data->cachedSelectionKind = kind >= 0 && kind <= 2 ? kind : 0;
            break;
        }
        case kPointsChunk:
            // Without a positive count read earlier, the points chunk is passed over and the cache
            // stays empty, to be built anew.
            if (n >= 1) {
                std::vector<float> xyz;
                res = ReadFloats(iload, length, std::uint64_t(n) * 3, xyz);
                if (res == IO_OK) {
                    data->cachedPoints.resize(size_t(n));
                    for (size_t i = 0; i < size_t(n); ++i)
                        data->cachedPoints[i] = Point3(xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]);
                }
            }
            break;
        case kSelectionChunk:
            if (m >= 1)
                res = ReadFloats(iload, length, std::uint64_t(m), data->cachedSelection);
            break;
        default:
            break;
        }
        if (res != IO_OK)
            return IO_ERROR;
        res = iload->CloseChunk();
        if (res != IO_OK)
            return res;
    }
    // Running out of chunks is the normal end of the loop and counts as success; another code is
    // passed on.
    return res == IO_END ? IO_OK : res;
}
