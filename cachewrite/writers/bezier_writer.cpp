/*
 * Writes a node's splines as Alembic curves, one curves object per spline. The constructor fixes
 * the number of objects from the shape it is given, and each Write then evaluates the node at its
 * time and adds one sample to every object. Splines that have gone missing or hold bad points go
 * through Repeat, which keeps the sample counts of all the objects equal.
 */
#include "cachewrite/writers/bezier_writer.h"

#include "cachewrite/node_entry.h"
#include "cachewrite/object_attributes.h"
#include "cachewrite/run_state.h"
#include "platform/zkernel/inode.h"
#include "platform/zkernel/shape.h"

#include <cstdio>

namespace cachewrite {

using namespace Alembic::AbcGeom;

// The result points into the object and is null for any other class or a null object, so it is
// good only as long as that object is.
BezierShape* GetBezierShape(Object* object) {
    if (auto* spline = dynamic_cast<SplineShape*>(object))
        return &spline->GetShape();
    if (auto* simple = dynamic_cast<SimpleSpline*>(object))
        return &simple->shape;
    return nullptr;
}

ZarnBezierWriter::ZarnBezierWriter(ZarnAlembicNode& entry, INode* node, Object* object, const std::string& name)
    : transformProperties_(entry.GetTransformProperties()), node_(node), log_(node) {
    const BezierShape* shape = object ? GetBezierShape(object) : nullptr;
    // Without splines no curves object is made, and Write returns at once for this node.
    if (!shape || shape->SplineCount() == 0)
        return;
    OObject parent = entry.GetParentObject();
    const uint32_t ts = CurrentRun().timeSamplingIndex;
    const int n = shape->SplineCount();
    for (int i = 0; i < n; ++i) {
        // A single spline takes the plain name; three splines become name:0, name:1 and name:2,
        // each marked as part of a group.
        if (n == 1) {
            curves_.emplace_back(parent, name, ts);
        } else {
            MetaData md;
            md.set("is_bezier_group", "1");
            curves_.emplace_back(parent, name + ":" + std::to_string(unsigned(i)), md, ts);
        }
        // Node-wide properties go on the first curves object only, once it exists.
        if (i == 0) {
            WriteLayerNameProperty(transformProperties_, node_);
            WriteMaterialNameProperty(curves_[0].getSchema().getUserProperties(), node_);
            WriteObjectIdProperty(curves_[0].getSchema().getUserProperties(), node_);
        }
    }
}

void ZarnBezierWriter::Write(TimeValue t) {
    if (curves_.empty())
        return;
    WriteShapeCustomAttributes(curves_[0].getSchema().getUserProperties(), node_, t, attributes_);
    WriteObjectAttributes(transformProperties_, node_);
    Object* object = node_->EvalWorldState(t, TRUE).obj;
    const BezierShape* shape = object ? GetBezierShape(object) : nullptr;
    const int splines = shape ? shape->SplineCount() : 0;
    if (shape && splines > int(curves_.size()))
        log_.Warn("the shape has more splines than at the start of the export; the extra ones are left out");
    // The loop runs over the objects, not the splines: with three objects and two splines left,
    // the third repeats its last sample.
    for (size_t i = 0; i < curves_.size(); ++i) {
        if (int(i) < splines)
            WriteBezierSpline(*shape->GetSpline(int(i)), curves_[i].getSchema());
        else
            Repeat(curves_[i].getSchema());
    }
}

// A schema without samples has no previous one to repeat, so its first sample is an empty curve
// set.
void ZarnBezierWriter::Repeat(OCurvesSchema& schema) {
    if (schema.getNumSamples() == 0)
        schema.set(OCurvesSchema::Sample(EmptyArray<P3fArraySample>(), EmptyArray<Int32ArraySample>(), kLinear,
                                         kNonPeriodic));
    else
        schema.setFromPrevious();
}

void ZarnBezierWriter::WriteBezierSpline(const Spline3D& spline, OCurvesSchema& schema) {
    const int knots = spline.KnotCount();
    // One per knot when closed, so a closed spline of one knot is one segment back to itself.
    const int segments = spline.Segments();
    bool curved = false;
    bool straight = false;
    std::vector<Imath::V3f> positions;
    std::vector<int32_t> counts;
    std::vector<uint8_t> orders;
    const auto put = [&](const Point3& p) { positions.emplace_back(p.x, p.y, p.z); };
    for (int s = 0; s < segments; ++s) {
        const SplineKnot a = spline.GetKnot(s);
        // The remainder closes the loop: with three knots, segment 2 runs from knot 2 to knot 0.
        const SplineKnot b = spline.GetKnot((s + 1) % knots);
        // The knot a segment starts from decides whether it is a line or a curve.
        const bool line = a.Ltype() == LTYPE_LINE;
        (line ? straight : curved) = true;
        put(a.Knot());
        if (!line) {
            put(a.OutVec());
            put(b.InVec());
        }
        put(b.Knot());
        // Each segment is a curve of its own, so inner knots are written twice. A line followed by
        // a Bezier segment gives counts 2 and 4, with six positions.
        counts.push_back(line ? 2 : 4);
        orders.push_back(line ? 2 : 4);
    }
    if (segments == 0)
        log_.Warn("a spline of fewer than two knots (one when closed) has no segments; its curves are empty");
    // Checked before anything reaches the schema, so a bad point costs this spline one repeated
    // sample and leaves the others alone.
    if (!AllFinite(positions)) {
        log_.Warn("a spline point is not a finite number; the previous sample is kept");
        Repeat(schema);
        return;
    }
    // No segments at all also counts as linear, which gives an empty but valid sample.
    const CurveType type = !curved ? kLinear : !straight ? kCubic : kVariableOrder;
    // Readers take a closed spline from the wrap: each segment still writes both its ends.
    static const float width = 0.1f;
    // The array sample points at the width and does not copy it, so the float must outlive the
    // call to set.
    OCurvesSchema::Sample sample(Given<P3fArraySample>(positions), Given<Int32ArraySample>(counts), type,
                                 spline.Closed() ? kPeriodic : kNonPeriodic,
                                 OFloatGeomParam::Sample(FloatArraySample(&width, 1), kConstantScope));
    sample.setBasis(kBezierBasis);
    // Orders are needed only when lines and curves mix; otherwise the type alone gives the order.
    if (type == kVariableOrder)
        sample.setOrders(UcharArraySample(orders));
    schema.set(sample);
}

} // namespace cachewrite
