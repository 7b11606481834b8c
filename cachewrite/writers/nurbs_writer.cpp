/*
 * Writes the CV curves and untrimmed surfaces of a node's NURBS set as Alembic curves and patches.
 * The constructor converts the object at time 0 and makes one archive object per written item,
 * filed under a name. Each Write converts the object again at its own time, works out the names
 * the same way and uses them to find the matching archive object. Whatever could not be written at
 * that time is repeated, or set empty if it has no sample yet, so all the schemas gain one sample
 * per Write.
 */
#include "cachewrite/writers/nurbs_writer.h"

#include "cachewrite/node_entry.h"
#include "cachewrite/object_attributes.h"
#include "cachewrite/run_state.h"
#include "cachewrite/writers/transform_helpers.h"
#include "platform/zkernel/inode.h"
#include "platform/zkernel/shape.h"
#include "platform/zsurfedit/nurbs_set.h"

#include <cmath>
#include <memory>

namespace cachewrite {

using namespace Alembic::AbcGeom;

namespace {

bool IsCVCurve(const NURBSObject& o) {
    return o.GetKind() == kNURBSCurve && o.GetType() == kNCVCurve;
}

// Trim surfaces are not written, nor the surfaces they trim.
bool IsWrittenSurface(const NURBSObject& o) {
    return o.GetKind() == kNURBSSurface && o.GetType() != kNMultiCurveTrimSurface && !IsTrimmedSurface(o);
}

// The converted object of one sample, deleted with it when it is the writer's.
struct NurbsOf {
    NurbsOf(Object* source, TimeValue t) : object(ToNurbsObject(source, t, owned)) {}
    ~NurbsOf() {
        if (owned && object)
            object->DeleteMe();
    }
    NurbsOf(const NurbsOf&) = delete;
    NurbsOf& operator=(const NurbsOf&) = delete;
    // Must stay declared before object. Members are initialised in this order, and ToNurbsObject
    // sets owned while object is being initialised; the other way round, the false here would
    // overwrite its answer and the converted object would leak.
    bool owned = false;
    Object* object;
};

template <class SCHEMA>
void RepeatOrEmpty(SCHEMA& schema, const typename SCHEMA::Sample& empty) {
    // setFromPrevious needs an earlier sample, so an item that fails at its first time gets an
    // empty one.
    if (schema.getNumSamples() == 0)
        schema.set(empty);
    else
        schema.setFromPrevious();
}

OCurvesSchema::Sample EmptyCurve() {
    return OCurvesSchema::Sample(EmptyArray<P3fArraySample>(), EmptyArray<Int32ArraySample>(), kCubic,
                                 kNonPeriodic, OFloatGeomParam::Sample(), OV2fGeomParam::Sample(),
                                 ON3fGeomParam::Sample(), kBsplineBasis);
}

ONuPatchSchema::Sample EmptyPatch() {
    return ONuPatchSchema::Sample(EmptyArray<P3fArraySample>(), 0, 0, 0, 0, EmptyArray<FloatArraySample>(),
                                  EmptyArray<FloatArraySample>());
}

} // namespace

// Returns the object itself when it is already an editable surface, else a conversion, by way of a
// spline shape if there is no direct one. mustDelete is true only for a result that is neither
// null nor the input.
Object* ToNurbsObject(Object* object, TimeValue t, bool& mustDelete) {
    mustDelete = false;
    if (!object)
        return nullptr;
    if (object->ClassID() == EDITABLE_SURF_CLASS_ID)
        return object;
    Object* result = nullptr;
    if (object->CanConvertToType(EDITABLE_SURF_CLASS_ID)) {
        result = object->ConvertToType(t, EDITABLE_SURF_CLASS_ID);
    } else if (object->CanConvertToType(splineShapeClassID)) {
        Object* spline = object->ConvertToType(t, splineShapeClassID);
        if (!spline)
            return nullptr;
        result = spline->ConvertToType(t, EDITABLE_SURF_CLASS_ID);
        // The spline is only a step on the way, but either conversion may return its own input, so
        // it is deleted only when it is neither the source nor the result.
        if (spline != object && spline != result)
            spline->DeleteMe();
    }
    mustDelete = result && result != object;
    return result;
}

// A surface does not know that it is trimmed; the set is searched for a trim surface that names
// this one's id as its parent. Without a set the answer is false.
bool IsTrimmedSurface(const NURBSObject& object) {
    const NURBSSet* set = object.GetNSet();
    for (int i = 0; set && i < set->GetNumObjects(); ++i) {
        const auto* trim = dynamic_cast<const NURBSMultiCurveTrimSurface*>(set->GetNURBSObject(i));
        if (trim && trim->GetType() == kNMultiCurveTrimSurface && trim->GetSurfaceParentId() == object.GetId())
            return true;
    }
    return false;
}

// Fixes the list of archive objects for the whole run: an item whose name first turns up at a
// later time has no entry and is passed over. If no set can be read here, both maps stay empty and
// Write does nothing.
ZarnNurbsWriter::ZarnNurbsWriter(ZarnAlembicNode& entry, INode* node, Object* object)
    : transformProperties_(entry.GetTransformProperties()), node_(node), log_(node) {
    NurbsOf nurbs(object, 0);
    NURBSSet set;
    if (!nurbs.object || !GetNURBSSet(nurbs.object, 0, set, FALSE))
        return;
    OObject parent = entry.GetParentObject();
    const uint32_t ts = CurrentRun().timeSamplingIndex;
    const std::vector<std::string> names = NamesOf(set);
    for (int i = 0; i < set.GetNumObjects(); ++i) {
        const std::string& name = names[size_t(i)];
        if (name.empty())
            continue;
        OCompoundProperty user;
        if (IsCVCurve(*set.GetNURBSObject(i))) {
            // The map key is the name from NamesOf, which Write looks up again; the name in the
            // archive may differ, as it must be unique under the parent.
            OCurves& curve = curves_[name] = OCurves(parent, UniqueChildName(parent, name), ts);
            user = curve.getSchema().getUserProperties();
        } else {
            ONuPatch& patch = surfaces_[name] = ONuPatch(parent, UniqueChildName(parent, name), ts);
            user = patch.getSchema().getUserProperties();
        }
        WriteMaterialNameProperty(user, node_);
        WriteObjectIdProperty(user, node_);
        // The node's custom attributes go on the first item written, not on each of them.
        if (!attributeTarget_.valid())
            attributeTarget_ = user;
    }
    if (!curves_.empty() || !surfaces_.empty())
        WriteLayerNameProperty(transformProperties_, node_);
}

// Gives one name per object of the set, in the set's order, and an empty one for objects that are
// not written. Repeated names are told apart by the order they come in, so that order has to stay
// the same between calls.
std::vector<std::string> ZarnNurbsWriter::NamesOf(const NURBSSet& set) const {
    std::vector<std::string> names(size_t(set.GetNumObjects()));
    std::set<std::string> used;
    for (int i = 0; i < set.GetNumObjects(); ++i) {
        const NURBSObject& o = *set.GetNURBSObject(i);
        const bool curve = IsCVCurve(o);
        if (!curve && !IsWrittenSurface(o))
            continue;
        std::string name = PropertySafeName(WStr(o.GetName()).ToUTF8());
        if (name.empty())
            name = curve ? "CV Curve" : "CV Surface";
        names[size_t(i)] = NumberedName(name, used);
    }
    return names;
}

void ZarnNurbsWriter::Write(TimeValue t) {
    if (curves_.empty() && surfaces_.empty())
        return;
    WriteShapeCustomAttributes(attributeTarget_, node_, t, attributes_);
    WriteObjectAttributes(transformProperties_, node_);
    std::set<std::string> written;
    // Converted at t, so that animated shapes move.
    NurbsOf nurbs(node_->EvalWorldState(t, TRUE).obj, t);
    NURBSSet set;
    if (nurbs.object && GetNURBSSet(nurbs.object, t, set, FALSE)) {
        const std::vector<std::string> names = NamesOf(set);
        for (int i = 0; i < set.GetNumObjects(); ++i) {
            const std::string& name = names[size_t(i)];
            const NURBSObject& o = *set.GetNURBSObject(i);
            const auto curve = curves_.find(name);
            const auto surface = surfaces_.find(name);
            bool done = false;
            if (name.empty() || written.count(name))
                continue;
            // The kind is checked along with the name: if a name that was a curve now belongs to a
            // surface, neither branch applies and the curve is repeated.
            if (IsCVCurve(o) && curve != curves_.end())
                done = WriteCVCurve(static_cast<const NURBSCVCurve&>(o), t, curve->second.getSchema());
            else if (IsWrittenSurface(o) && surface != surfaces_.end())
                done = WriteNurbsSurface(static_cast<const NURBSSurface&>(o), t, surface->second.getSchema());
            if (done)
                written.insert(name);
        }
    }
    RepeatAllBut(written);
}

void ZarnNurbsWriter::RepeatAllBut(const std::set<std::string>& written) {
    for (auto& [name, curve] : curves_) {
        if (!written.count(name))
            RepeatOrEmpty(curve.getSchema(), EmptyCurve());
    }
    for (auto& [name, patch] : surfaces_) {
        if (!written.count(name))
            RepeatOrEmpty(patch.getSchema(), EmptyPatch());
    }
}

// All checks come before schema.set, so a false return leaves the sample count as it was and
// RepeatAllBut can add this time's sample.
bool ZarnNurbsWriter::WriteCVCurve(const NURBSCVCurve& curve, TimeValue t, OCurvesSchema& schema) {
    const Matrix3 m = curve.GetTransformMatrix(t);
    const int order = curve.GetOrder();
    const int n = curve.GetNumCVs();
    std::vector<Imath::V3f> positions(static_cast<size_t>(n));
    std::vector<float> weights(static_cast<size_t>(n));
    bool unitWeights = true;
    for (int i = 0; i < n; ++i) {
        const NURBSControlVertex& cv = *curve.GetCV(i);
        const Point3 p = cv.GetPosition(t) * m;
        positions[size_t(i)] = Imath::V3f(p.x, p.y, p.z);
        weights[size_t(i)] = float(cv.GetWeight(t));
        // Weights count as 1 within a small tolerance, and are written only if at least one lies
        // outside it.
        unitWeights = unitWeights && std::fabs(weights[size_t(i)] - 1.0f) < 1e-6f;
    }
    std::vector<float> knots(size_t(curve.GetNumKnots()));
    for (int i = 0; i < curve.GetNumKnots(); ++i)
        knots[size_t(i)] = float(curve.GetKnot(i));
    const std::string what = "the NURBS curve " + WStr(curve.GetName()).ToUTF8();
    // A NURBS curve has as many knots as control vertices plus order: 7 vertices of order 4 need
    // 11.
    if (int(knots.size()) != n + order) {
        log_.Warn(what + " has " + std::to_string(knots.size()) + " knots, not its control vertices and order (" +
                  std::to_string(n + order) + "); the previous sample is kept");
        return false;
    }
    if (!AllFinite(positions) || !AllFinite(weights) || !AllFinite(knots)) {
        log_.Warn(what + " holds a value that is not a finite number; the previous sample is kept");
        return false;
    }
    // Order is degree plus one, so 4 is cubic and 2 is linear. Any other order, such as 3, is
    // written as variable and needs the orders array set below.
    const CurveType type = order == 4 ? kCubic : order == 2 ? kLinear : kVariableOrder;
    const std::vector<int32_t> counts{n};
    const std::vector<uint8_t> orders{uint8_t(order)};
    static const float width = 0.1f;
    OCurvesSchema::Sample sample(Given<P3fArraySample>(positions), Int32ArraySample(counts), type,
                                 curve.IsClosed() ? kPeriodic : kNonPeriodic,
                                 OFloatGeomParam::Sample(FloatArraySample(&width, 1), kConstantScope),
                                 OV2fGeomParam::Sample(), ON3fGeomParam::Sample(), kBsplineBasis);
    if (type == kVariableOrder)
        sample.setOrders(UcharArraySample(orders));
    sample.setKnots(Given<FloatArraySample>(knots));
    if (!unitWeights)
        sample.setPositionWeights(FloatArraySample(weights));
    schema.set(sample);
    return true;
}

bool ZarnNurbsWriter::WriteNurbsSurface(const NURBSSurface& surface, TimeValue t, ONuPatchSchema& schema) {
    if (surface.NumTrimLoops(t) > 0)
        return false;
    int du = 0, dv = 0, nu = 0, nv = 0, nku = 0, nkv = 0;
    NURBSCVTab cvs;
    NURBSKnotTab uKnots, vKnots;
    if (!surface.GetNURBSData(t, du, dv, nu, nv, cvs, nku, nkv, uKnots, vKnots))
        return false;
    const std::string what = "the NURBS surface " + WStr(surface.GetName()).ToUTF8();
    // du and dv are degrees, hence the + 1: 5 control vertices of degree 3 need 9 knots. The
    // product check also keeps the index into cvs below within the table.
    if (nu < 0 || nv < 0 || cvs.Count() != nu * nv || nku != uKnots.Count() || nkv != vKnots.Count() ||
        nku != nu + du + 1 || nkv != nv + dv + 1) {
        log_.Warn(what + " has knots or control vertices that do not fit its orders; the previous sample is kept");
        return false;
    }
    // u varies fastest, as readers of NURBS patches take the control points.
    std::vector<Imath::V3f> positions;
    std::vector<float> weights;
    positions.reserve(size_t(nu) * size_t(nv));
    weights.reserve(positions.capacity());
    bool unitWeights = true;
    for (int j = 0; j < nv; ++j) {
        for (int i = 0; i < nu; ++i) {
            // The host's table runs through v fastest, so it is read across: with nu = 3 and nv =
            // 2 the entries are taken as 0, 2, 4, 1, 3, 5.
            const NURBSControlVertex& cv = cvs[j + i * nv];
            const Point3 p = cv.GetPosition(t);
            const double w = cv.GetWeight(t);
            positions.emplace_back(p.x, p.y, p.z);
            weights.push_back(float(w));
            unitWeights = unitWeights && w == 1.0;
        }
    }
    std::vector<float> u, v;
    for (int i = 0; nku >= 2 && i < nku; ++i)
        u.push_back(float(uKnots[i]));
    for (int i = 0; nkv >= 2 && i < nkv; ++i)
        v.push_back(float(vKnots[i]));
    if (!AllFinite(positions) || !AllFinite(weights) || !AllFinite(u) || !AllFinite(v)) {
        log_.Warn(what + " holds a value that is not a finite number; the previous sample is kept");
        return false;
    }
    // The patch takes orders where the host gives degrees, so degree 3 is passed as 4.
    ONuPatchSchema::Sample sample(Given<P3fArraySample>(positions), nu, nv, du + 1, dv + 1,
                                  Given<FloatArraySample>(u), Given<FloatArraySample>(v));
    if (!unitWeights)
        sample.setPositionWeights(FloatArraySample(weights));
    schema.set(sample);
    return true;
}

} // namespace cachewrite
