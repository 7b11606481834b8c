#include "platform/zkernel/splshape.h"

#include "platform/zkernel/classdir.h"

#include <algorithm>

namespace {
HostClassDesc g_splineShapeDesc(u"Editable Spline", u"EditableSpline", u"Shapes", SHAPE_OBJECT_CLASS_ID,
                                splineShapeClassID, [] { return static_cast<void*>(CreateSplineShape()); });

void Fit(BitArray& bits, int n) {
    if (bits.GetSize() != n)
        bits.SetSize(n, 1);
}
} // namespace

void Spline3D::AddKnot(const SplineKnot& knot, int where) {
    if (where < 0 || where > KnotCount())
        knots_.push_back(knot);
    else
        knots_.insert(knots_.begin() + where, knot);
}

void Spline3D::DeleteKnot(int i) {
    if (i >= 0 && i < KnotCount())
        knots_.erase(knots_.begin() + i);
}

SplineKnot Spline3D::GetKnot(int i) const {
    return (i >= 0 && i < KnotCount()) ? knots_[static_cast<size_t>(i)] : SplineKnot();
}

void Spline3D::SetKnot(int i, const SplineKnot& knot) {
    if (i >= 0 && i < KnotCount())
        knots_[static_cast<size_t>(i)] = knot;
}

int Spline3D::Segments() const {
    if (KnotCount() == 0)
        return 0;
    return closed_ ? KnotCount() : KnotCount() - 1;
}

Point3 Spline3D::GetVert(int v) const {
    const SplineKnot k = GetKnot(v / 3);
    switch (v % 3) {
    case 0:
        return k.inVec;
    case 1:
        return k.point;
    default:
        return k.outVec;
    }
}

void Spline3D::SetVert(int v, const Point3& p) {
    if (v < 0 || v >= Verts())
        return;
    SplineKnot& k = knots_[static_cast<size_t>(v / 3)];
    (v % 3 == 0 ? k.inVec : v % 3 == 1 ? k.point : k.outVec) = p;
}

Spline3D* BezierShape::GetSpline(int i) {
    return (i >= 0 && i < SplineCount()) ? &splines_[static_cast<size_t>(i)] : nullptr;
}

const Spline3D* BezierShape::GetSpline(int i) const {
    return (i >= 0 && i < SplineCount()) ? &splines_[static_cast<size_t>(i)] : nullptr;
}

Spline3D* BezierShape::NewSpline() {
    splines_.emplace_back();
    return &splines_.back();
}

void BezierShape::DeleteSpline(int i) {
    if (i < 0 || i >= SplineCount())
        return;
    splines_.erase(splines_.begin() + i);
    if (i < static_cast<int>(vertSel_.size()))
        vertSel_.erase(vertSel_.begin() + i);
    if (i < static_cast<int>(segSel_.size()))
        segSel_.erase(segSel_.begin() + i);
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
    vertSel_.resize(static_cast<size_t>(std::max(SplineCount(), spline + 1)));
    BitArray& bits = vertSel_[static_cast<size_t>(spline)];
    Fit(bits, GetSpline(spline) ? GetSpline(spline)->Verts() : 0);
    return bits;
}

BitArray& BezierShape::SegSel(int spline) {
    segSel_.resize(static_cast<size_t>(std::max(SplineCount(), spline + 1)));
    BitArray& bits = segSel_[static_cast<size_t>(spline)];
    Fit(bits, GetSpline(spline) ? GetSpline(spline)->Segments() : 0);
    return bits;
}

BitArray& BezierShape::SplineSel() {
    Fit(splineSel_, SplineCount());
    return splineSel_;
}

void BezierShape::SupportVSelectionWeights() {
    weightsOn_ = true;
    weights_.resize(static_cast<size_t>(GetNumVerts()), 0.0f);
}

void BezierShape::FreeVSelectionWeights() {
    weightsOn_ = false;
    weights_.clear();
}

float* BezierShape::GetVSelectionWeights() {
    if (!weightsOn_)
        return nullptr;
    weights_.resize(static_cast<size_t>(GetNumVerts()), 0.0f);
    return weights_.data();
}

ReferenceTarget* SplineShape::Clone() {
    SplineShape* copy = CreateSplineShape();
    copy->shape = shape;
    return copy;
}

int SplineShape::CanConvertToType(Class_ID type) {
    return (type == splineShapeClassID || type == defObjectClassID) ? 1 : 0;
}

Object* SplineShape::ConvertToType(TimeValue, Class_ID type) {
    return type == splineShapeClassID ? this : nullptr;
}

void SplineShape::SetSelLevel(DWORD level) {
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
        i -= spline->Verts();
    }
    return Point3();
}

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
