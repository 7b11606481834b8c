/*
 * Evaluates, edits and converts spline shapes. The parametric splines rebuild their knots from
 * tracks in BuildShape, while SplineShape takes its shape from its keys; in both, Eval refreshes
 * the object's own `shape` and returns a state that refers to the object itself. Point access then
 * reads that current shape, so an Eval at the wanted time has to come first. Selections and soft
 * weights are stored apart from the knots and are resized to fit them when asked for.
 */
#include "platform/zkernel/shape.h"

#include <algorithm>

namespace {

// Holds the one converter of the process, null until SetShapeToNurbsConverter is called.
ShapeToNurbsConverter& Converter() {
    static ShapeToNurbsConverter converter = nullptr;
    return converter;
}

Point3 Lerp(const Point3& a, const Point3& b, double u) {
    return a + (b - a) * static_cast<float>(u);
}

// The cubic Bezier of the four points at u.
Point3 Bezier(const Point3& p0, const Point3& p1, const Point3& p2, const Point3& p3, float u) {
    // The four weights sum to 1; at u = 0.5 they are 0.125, 0.375, 0.375 and 0.125.
    const float s = 1.0f - u;
    return p0 * (s * s * s) + p1 * (3.0f * s * s * u) + p2 * (3.0f * s * u * u) + p3 * (u * u * u);
}

} // namespace

int Spline3D::Segments() const {
    const int n = KnotCount();
    if (n < 1)
        return 0;
    // Four knots make four segments when closed and three when open.
    return closed_ ? n : n - 1;
}

SplineKnot Spline3D::GetKnot(int i) const {
    return (i >= 0 && i < KnotCount()) ? knots_[static_cast<size_t>(i)] : SplineKnot();
}

Point3 Spline3D::InterpBezier3D(int seg, float u) const {
    if (seg < 0 || seg >= Segments())
        return Point3();
    const SplineKnot& a = knots_[static_cast<size_t>(seg)];
    // The modulo closes the loop: with four knots, segment 3 runs from knot 3 to knot (3 + 1) % 4
    // = 0.
    const SplineKnot& b = knots_[static_cast<size_t>((seg + 1) % KnotCount())];
    // The starting knot alone decides the type, and a line ignores the handles of both knots.
    if (a.Ltype() == LTYPE_LINE)
        return Lerp(a.Knot(), b.Knot(), u);
    return Bezier(a.Knot(), a.OutVec(), b.InVec(), b.Knot(), u);
}

Spline3D* BezierShape::GetSpline(int i) {
    return (i >= 0 && i < SplineCount()) ? &splines_[static_cast<size_t>(i)] : nullptr;
}

Spline3D* BezierShape::NewSpline() {
    splines_.emplace_back();
    // The pointer leads into the vector, so a later NewSpline may invalidate it and NewShape does.
    return &splines_.back();
}

// Interpolate relies on this check, as it pairs splines and knots by index and takes closure and
// segment types from `a` alone.
bool BezierShapeKeyTraits::Compatible(const BezierShape& a, const BezierShape& b) {
    if (a.SplineCount() != b.SplineCount())
        return false;
    for (int s = 0; s < a.SplineCount(); ++s) {
        const Spline3D& sa = *a.GetSpline(s);
        const Spline3D& sb = *b.GetSpline(s);
        if (sa.KnotCount() != sb.KnotCount() || sa.Closed() != sb.Closed())
            return false;
        for (int k = 0; k < sa.KnotCount(); ++k) {
            if (sa.GetLineType(k) != sb.GetLineType(k))
                return false;
        }
    }
    return true;
}

void BezierShapeKeyTraits::Interpolate(const BezierShape& a, const BezierShape& b, double u, BezierShape& out) {
    // The copy brings the layout, closure and selections of `a`; the loop then replaces only the
    // knots. `b` must have at least as many splines, because its spline pointers are not tested.
    out = a;
    for (int s = 0; s < a.SplineCount(); ++s) {
        std::vector<SplineKnot>& knots = out.GetSpline(s)->Knots();
        const Spline3D& sb = *b.GetSpline(s);
        for (int k = 0; k < static_cast<int>(knots.size()); ++k) {
            const SplineKnot& ka = knots[static_cast<size_t>(k)];
            const SplineKnot kb = sb.GetKnot(k);
            knots[static_cast<size_t>(k)] =
                SplineKnot(Lerp(ka.Knot(), kb.Knot(), u), Lerp(ka.InVec(), kb.InVec(), u),
                           Lerp(ka.OutVec(), kb.OutVec(), u), ka.Ltype());
        }
    }
}

void SetShapeToNurbsConverter(ShapeToNurbsConverter converter) {
    Converter() = converter;
}

ShapeToNurbsConverter GetShapeToNurbsConverter() {
    return Converter();
}

ReferenceTarget* SplineShape::Clone() {
    auto* copy = new SplineShape;
    copy->shape = shape;
    copy->keys = keys;
    return copy;
}

ObjectState SplineShape::Eval(TimeValue t) {
    keys.Get(t, shape);
    return ObjectState(this, ObjectValidity(t));
}

Interval SplineShape::ObjectValidity(TimeValue t) {
    return keys.Validity(t);
}

int SplineShape::CanConvertToType(Class_ID type) {
    // NURBS is offered only while a converter is installed, the same condition that ConvertToType
    // tests.
    return type == ClassID() || type == defObjectClassID || (type == EDITABLE_SURF_CLASS_ID && Converter() != nullptr);
}

Object* SplineShape::ConvertToType(TimeValue t, Class_ID type) {
    if (type == ClassID())
        return this;
    if (type == EDITABLE_SURF_CLASS_ID && Converter()) {
        // The converter reads `shape`, so the shape is brought to `t` first.
        keys.Get(t, shape);
        return Converter()(shape, t);
    }
    return nullptr;
}

ObjectState SimpleSpline::Eval(TimeValue t) {
    BuildShape(t, shape);
    return ObjectState(this, ObjectValidity(t));
}

int SimpleSpline::CanConvertToType(Class_ID type) {
    return type == ClassID() || type == splineShapeClassID;
}

// The object's own class gives back this very object, while an editable spline is newly allocated;
// a caller must tell the two apart before deleting the result. Building straight into the new
// spline leaves this object's `shape` as it was.
Object* SimpleSpline::ConvertToType(TimeValue t, Class_ID type) {
    if (type == ClassID())
        return this;
    if (type != splineShapeClassID)
        return nullptr;
    auto* spline = new SplineShape;
    BuildShape(t, spline->shape);
    return spline;
}

ReferenceTarget* CircleSpline::Clone() {
    auto* copy = new CircleSpline;
    copy->radius = radius;
    copy->shape = shape;
    return copy;
}

Interval CircleSpline::ObjectValidity(TimeValue t) {
    return radius.Validity(t);
}

void CircleSpline::BuildShape(TimeValue t, BezierShape& ashape) {
    // The handle length that makes four cubic segments closest to a circle.
    constexpr float kappa = 0.5522847498f;
    const float r = radius.Get(t);
    // Eval passes the same shape each time, so without this clearing every evaluation would add
    // another circle.
    ashape.NewShape();
    Spline3D* s = ashape.NewSpline();
    const Point3 axes[4] = {Point3(1, 0, 0), Point3(0, 1, 0), Point3(-1, 0, 0), Point3(0, -1, 0)};
    for (int k = 0; k < 4; ++k) {
        const Point3 p = axes[k] * r;
        // The tangent at a knot points along the next axis. With radius 10, knot 0 lies at (10, 0,
        // 0) and its handles at about (10, -5.52, 0) and (10, 5.52, 0).
        const Point3 tangent = axes[(k + 1) % 4] * (r * kappa);
        s->AddKnot(SplineKnot(p, p - tangent, p + tangent));
    }
    s->SetClosed();
}

ReferenceTarget* RectangleSpline::Clone() {
    auto* copy = new RectangleSpline;
    copy->length = length;
    copy->width = width;
    copy->shape = shape;
    return copy;
}

Interval RectangleSpline::ObjectValidity(TimeValue t) {
    // The shape depends on both tracks, so it holds only where both intervals do.
    return length.Validity(t) & width.Validity(t);
}

void RectangleSpline::BuildShape(TimeValue t, BezierShape& ashape) {
    // Width 10 and length 4 give corners at x = ±5 and y = ±2, listed counterclockwise from (5,
    // 2).
    const float x = width.Get(t) * 0.5f;
    const float y = length.Get(t) * 0.5f;
    ashape.NewShape();
    Spline3D* s = ashape.NewSpline();
    for (const Point3& p : {Point3(x, y, 0), Point3(-x, y, 0), Point3(-x, -y, 0), Point3(x, -y, 0)})
        s->AddKnot(SplineKnot(p, p, p, LTYPE_LINE));
    s->SetClosed();
}

namespace {

// Touches the bits only when the count has changed, so a selection that still fits is left alone.
void Fit(BitArray& bits, int n) {
    if (bits.GetSize() != n)
        bits.SetSize(n, 1);
}

} // namespace

Point3 Spline3D::GetVert(int v) const {
    // Vertex v belongs to knot v / 3, and v % 3 picks the part: vertex 7 is the point of knot 2.
    // SetVert uses the same numbering.
    const SplineKnot k = GetKnot(v / 3);
    switch (v % 3) {
    case 0:
        return k.InVec();
    case 1:
        return k.Knot();
    default:
        return k.OutVec();
    }
}

void Spline3D::SetVert(int v, const Point3& p) {
    if (v < 0 || v >= Verts())
        return;
    SplineKnot& k = knots_[static_cast<size_t>(v / 3)];
    (v % 3 == 0 ? k.in_ : v % 3 == 1 ? k.point_ : k.out_) = p;
}

void BezierShape::GetClosures(BitArray& closures) const {
    closures.SetSize(SplineCount());
    for (int i = 0; i < SplineCount(); ++i)
        closures.Set(i, splines_[static_cast<size_t>(i)].Closed() != 0);
}

int BezierShape::GetNumVerts() const {
    int n = 0;
    for (const Spline3D& s : splines_)
        n += s.Verts();
    return n;
}

BitArray& BezierShape::VertSel(int spline) {
    // One set is kept per spline, plus empty ones up to an index past the end. Resizing may move
    // the sets, so a reference from an earlier call should not be held across this one.
    vertSel_.resize(static_cast<size_t>(std::max(SplineCount(), spline + 1)));
    BitArray& bits = vertSel_[static_cast<size_t>(spline)];
    Fit(bits, GetSpline(spline) ? GetSpline(spline)->Verts() : 0);
    return bits;
}

BitArray& BezierShape::SegSel(int spline) {
    segSel_.resize(static_cast<size_t>(std::max(SplineCount(), spline + 1)));
    BitArray& bits = segSel_[static_cast<size_t>(spline)];
    // The bit count follows closure as well as knots: closing an open spline of four knots takes
    // it from 3 to 4.
    Fit(bits, GetSpline(spline) ? GetSpline(spline)->Segments() : 0);
    return bits;
}

BitArray& BezierShape::SplineSel() {
    Fit(splineSel_, SplineCount());
    return splineSel_;
}

void BezierShape::SupportVSelectionWeights() {
    weightsOn_ = true;
    // Only added entries start at 0; weights already present keep their values.
    weights_.resize(static_cast<size_t>(GetNumVerts()), 0.0f);
}

void BezierShape::FreeVSelectionWeights() {
    weightsOn_ = false;
    weights_.clear();
}

float* BezierShape::GetVSelectionWeights() {
    if (!weightsOn_)
        return nullptr;
    // Knots may have been added or removed since the last call, so the array is fitted again;
    // fetch the pointer anew after such a change.
    weights_.resize(static_cast<size_t>(GetNumVerts()), 0.0f);
    return weights_.data();
}

void SplineShape::SetSelLevel(DWORD level) {
    // The two numberings disagree (2 is SS_SPLINE here but SHAPE_SEGMENT in the shape), so levels
    // are mapped by case and not copied. An unknown level selects the whole object.
    switch (level) {
    case SS_VERTEX:
        shape.selLevel = SHAPE_VERTEX;
        break;
    case SS_SEGMENT:
        shape.selLevel = SHAPE_SEGMENT;
        break;
    case SS_SPLINE:
        shape.selLevel = SHAPE_SPLINE;
        break;
    default:
        shape.selLevel = SHAPE_OBJECT;
        break;
    }
}

DWORD SplineShape::GetSelLevel() const {
    switch (shape.selLevel) {
    case SHAPE_VERTEX:
        return SS_VERTEX;
    case SHAPE_SEGMENT:
        return SS_SEGMENT;
    case SHAPE_SPLINE:
        return SS_SPLINE;
    default:
        return SS_OBJECT;
    }
}

Point3 SplineShape::GetPoint(int i) {
    for (int s = 0; s < shape.SplineCount(); ++s) {
        const Spline3D* spline = shape.GetSpline(s);
        if (i < spline->Verts())
            return spline->GetVert(i);
        // Turns a shape-wide index into one within the next spline. With splines of 4 and 2 knots
        // (12 and 6 vertices), point 14 becomes vertex 2 of the second, the out-handle of its
        // first knot.
        i -= spline->Verts();
    }
    return Point3();
}

// Walks the splines as GetPoint does and changes only the current shape, not the keys. An index
// past the last vertex changes nothing.
void SplineShape::SetPoint(int i, const Point3& p) {
    for (int s = 0; s < shape.SplineCount(); ++s) {
        Spline3D* spline = shape.GetSpline(s);
        if (i < spline->Verts()) {
            spline->SetVert(i, p);
            return;
        }
        i -= spline->Verts();
    }
}

SplineShape* CreateSplineShape() {
    return new SplineShape;
}
