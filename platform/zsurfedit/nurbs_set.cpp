/*
 * Evaluates rational curves and surfaces, manages the ids and ownership of the objects in a set,
 * and moves shapes into and out of NURBS form. Both Evaluate methods sample their control vertices
 * at a time, lift them to homogeneous points and run DeBoor, dividing by the weight at the end.
 * Objects refer to one another by id through the set that owns them, so a copied set must point
 * its clones back at itself. A static initialiser registers ConvertShapeToNurbs with the kernel,
 * and GetNURBSSet can then reach shapes through the ordinary object conversion.
 */
#include "platform/zsurfedit/nurbs_set.h"

#include <algorithm>
#include <array>

namespace {

// Rational de Boor: the point of the curve of `order` over the homogeneous points at u.
bool DeBoor(int order, const std::vector<double>& knots, std::vector<std::array<double, 4>> points, double u,
            std::array<double, 4>& out) {
    const int n = static_cast<int>(points.size());
    // With the knot count equal to points plus order, every knot index used below stays in range.
    // Evaluate passes this refusal on to its caller.
    if (order < 1 || n < order || static_cast<int>(knots.size()) != n + order)
        return false;
    const int p = order - 1;
    // The span k with knots[k] <= u < knots[k + 1], kept within the curve's domain.
    int k = p;
    // Stopping at n - 1 lets the end of the domain use the last span, although no half-open span
    // contains it. With 7 points of order 4 and knots 0,0,0,0,1,1,1,2,2,2,2, u = 1 moves k from 3
    // to 6, past the repeated knots, and u = 2 also gives 6.
    while (k < n - 1 && u >= knots[static_cast<size_t>(k + 1)])
        ++k;
    // Just the order points that influence span k are copied, so d[j] stands for points[j + k -
    // p].
    std::vector<std::array<double, 4>> d(points.begin() + (k - p), points.begin() + (k + 1));
    for (int r = 1; r <= p; ++r) {
        // Going down in j keeps d[j - 1] at the previous level until it has been read; going up
        // would blend values already overwritten.
        for (int j = p; j >= r; --j) {
            const double left = knots[static_cast<size_t>(j + k - p)];
            const double right = knots[static_cast<size_t>(j + 1 + k - r)];
            // Coinciding knots would divide by zero, so the blend then takes d[j - 1] alone.
            const double alpha = right == left ? 0.0 : (u - left) / (right - left);
            for (int c = 0; c < 4; ++c)
                d[static_cast<size_t>(j)][static_cast<size_t>(c)] =
                    (1.0 - alpha) * d[static_cast<size_t>(j - 1)][static_cast<size_t>(c)] +
                    alpha * d[static_cast<size_t>(j)][static_cast<size_t>(c)];
        }
    }
    out = d[static_cast<size_t>(p)];
    return true;
}

// Multiplying by the weight first lets plain linear blending produce a rational curve once
// Euclidean has divided by the blended weight.
std::array<double, 4> Homogeneous(const Point3& p, double w) {
    return {p.x * w, p.y * w, p.z * w, w};
}

Point3 Euclidean(const std::array<double, 4>& h) {
    return Point3(float(h[0] / h[3]), float(h[1] / h[3]), float(h[2] / h[3]));
}

} // namespace

NURBSObject::~NURBSObject() = default;

// The pointer reaches into cvs_, so a later SetNumCVs may leave it dangling.
NURBSControlVertex* NURBSCVCurve::GetCV(int i) {
    return (i >= 0 && i < GetNumCVs()) ? &cvs_[static_cast<size_t>(i)] : nullptr;
}

double NURBSCVCurve::GetKnot(int i) const {
    return (i >= 0 && i < GetNumKnots()) ? knots_[static_cast<size_t>(i)] : 0.0;
}

void NURBSCVCurve::SetKnot(int i, double k) {
    if (i >= 0 && i < GetNumKnots())
        knots_[static_cast<size_t>(i)] = k;
}

// The output point is written on success only. The transform is applied once, to the finished
// point, and not to each control vertex.
bool NURBSCVCurve::Evaluate(TimeValue t, double u, Point3& point) const {
    std::vector<std::array<double, 4>> points;
    for (const NURBSControlVertex& cv : cvs_)
        points.push_back(Homogeneous(cv.GetPosition(t), cv.GetWeight(t)));
    std::array<double, 4> h;
    if (!DeBoor(order_, knots_, std::move(points), u, h))
        return false;
    point = Euclidean(h) * GetTransformMatrix(t);
    return true;
}

void NURBSCVSurface::SetNumCVs(int nu, int nv) {
    nu_ = std::max(nu, 0);
    nv_ = std::max(nv, 0);
    // The whole grid is replaced by default vertices, so positions and weights set earlier are
    // lost even if the size is unchanged. The knot vectors are left alone and must be set to
    // match.
    cvs_.assign(static_cast<size_t>(nu_) * static_cast<size_t>(nv_), NURBSControlVertex());
}

NURBSControlVertex* NURBSCVSurface::GetCV(int u, int v) {
    if (u < 0 || u >= nu_ || v < 0 || v >= nv_)
        return nullptr;
    // Vertices of one u row lie together: with nv_ = 4, vertex (2, 1) is at 1 + 2 * 4 = 9.
    // GetNURBSData copies cvs_ straight through and so hands out this same layout.
    return &cvs_[static_cast<size_t>(v) + static_cast<size_t>(u) * static_cast<size_t>(nv_)];
}

int NURBSCVSurface::NumTrimLoops(TimeValue t) const {
    if (trimLoops.empty())
        return 0;
    // Finds the first entry later than t, then steps back to the one in force. With entries 0:1
    // and 100:3, time 50 gives 1, time 100 gives 3, and time -10 falls back to the first entry's
    // 1.
    auto after = trimLoops.upper_bound(t);
    return after == trimLoops.begin() ? after->second : std::prev(after)->second;
}

BOOL NURBSCVSurface::GetNURBSData(TimeValue t, int& degreeU, int& degreeV, int& numCVsU, int& numCVsV,
                                  NURBSCVTab& cvs, int& numKnotsU, int& numKnotsV, NURBSKnotTab& outU,
                                  NURBSKnotTab& outV) const {
    // An empty grid returns before any output is touched, so callers must check the result before
    // reading them.
    if (nu_ == 0 || nv_ == 0)
        return FALSE;
    degreeU = uOrder_ - 1;
    degreeV = vOrder_ - 1;
    numCVsU = nu_;
    numCVsV = nv_;
    cvs.ZeroCount();
    for (const NURBSControlVertex& cv : cvs_) {
        // Each vertex handed out is built from the values at t, so it carries none of the source's
        // keys.
        NURBSControlVertex at(cv.GetPosition(t), cv.GetWeight(t));
        cvs.AppendItem(at);
    }
    numKnotsU = static_cast<int>(uKnots.size());
    numKnotsV = static_cast<int>(vKnots.size());
    outU.ZeroCount();
    outV.ZeroCount();
    outU.Append(numKnotsU, uKnots.data());
    outV.Append(numKnotsV, vKnots.data());
    return TRUE;
}

bool NURBSCVSurface::Evaluate(TimeValue t, double u, double v, Point3& point) const {
    // Along v for every row of u, then along u over the rows' points.
    std::vector<std::array<double, 4>> rows;
    // Each u row collapses to one homogeneous point at v. The weights stay in these points for the
    // second pass; dividing here as well would give a wrong surface whenever weights differ.
    for (int i = 0; i < nu_; ++i) {
        std::vector<std::array<double, 4>> row;
        for (int j = 0; j < nv_; ++j) {
            const NURBSControlVertex& cv = *GetCV(i, j);
            row.push_back(Homogeneous(cv.GetPosition(t), cv.GetWeight(t)));
        }
        std::array<double, 4> h;
        if (!DeBoor(vOrder_, vKnots, std::move(row), v, h))
            return false;
        rows.push_back(h);
    }
    std::array<double, 4> h;
    if (!DeBoor(uOrder_, uKnots, std::move(rows), u, h))
        return false;
    point = Euclidean(h);
    return true;
}

BOOL NURBSMultiCurveTrimSurface::GetNURBSData(TimeValue t, int& degreeU, int& degreeV, int& numCVsU,
                                              int& numCVsV, NURBSCVTab& cvs, int& numKnotsU, int& numKnotsV,
                                              NURBSKnotTab& uKnots, NURBSKnotTab& vKnots) const {
    // The parent is found by id in the set this object belongs to now, so a trim surface in a
    // copied set reads the copied parent. Outside a set there is no data to answer with.
    const auto* parent = GetNSet() ? dynamic_cast<NURBSSurface*>(GetNSet()->GetNURBSObjectById(parent_)) : nullptr;
    // A surface naming itself as parent would otherwise call this method without end.
    if (!parent || parent == this)
        return FALSE;
    return parent->GetNURBSData(t, degreeU, degreeV, numCVsU, numCVsV, cvs, numKnotsU, numKnotsV, uKnots, vKnots);
}

NURBSSet::NURBSSet(const NURBSSet& other) : nextId_(other.nextId_) {
    for (const auto& object : other.objects_) {
        // A clone keeps its id but starts with no set, because the base copy constructor leaves
        // set_ null. Ids that trim surfaces hold therefore still resolve in the copy.
        objects_.push_back(object->Clone());
        objects_.back()->set_ = this;
    }
}

NURBSSet& NURBSSet::operator=(const NURBSSet& other) {
    if (this != &other) {
        // All cloning happens before this set changes. The clones then belong to the local copy,
        // so each has to be pointed at this set before that copy goes out of scope.
        NURBSSet copy(other);
        objects_ = std::move(copy.objects_);
        for (auto& object : objects_)
            object->set_ = this;
        nextId_ = copy.nextId_;
    }
    return *this;
}

NURBSSet::~NURBSSet() = default;

NURBSObject* NURBSSet::GetNURBSObject(int index) const {
    return (index >= 0 && index < GetNumObjects()) ? objects_[static_cast<size_t>(index)].get() : nullptr;
}

NURBSObject* NURBSSet::GetNURBSObjectById(NURBSId id) const {
    for (const auto& object : objects_) {
        if (object->id_ == id)
            return object.get();
    }
    return nullptr;
}

// The object must not be null, as its id is read at once. An id that is free is kept: with nextId_
// at 3, an object arriving with id 7 stays 7 and nextId_ becomes 8. DeleteObjects does not reset
// the counter, so ids of deleted objects are not handed out again.
int NURBSSet::AppendObject(std::unique_ptr<NURBSObject> object) {
    if (object->id_ == 0 || GetNURBSObjectById(object->id_))
        object->id_ = nextId_;
    nextId_ = std::max(nextId_, object->id_ + 1);
    object->set_ = this;
    objects_.push_back(std::move(object));
    return GetNumObjects() - 1;
}

Class_ID EditableNurbsObject::ClassID() {
    return EDITABLE_SURF_CLASS_ID;
}

ReferenceTarget* EditableNurbsObject::Clone() {
    auto* copy = new EditableNurbsObject;
    // Set assignment clones each object, so the two editable objects share none.
    copy->set = set;
    return copy;
}

Interval EditableNurbsObject::ObjectValidity(TimeValue t) {
    Interval valid = FOREVER;
    for (int i = 0; i < set.GetNumObjects(); ++i) {
        NURBSObject* object = set.GetNURBSObject(i);
        // One interval is threaded through the position and weight of each vertex visited, so that
        // keyed tracks can narrow it from FOREVER.
        const auto visit = [&](const NURBSControlVertex& cv) {
            cv.GetPosition(t, &valid);
            cv.GetWeight(t, &valid);
        };
        if (auto* curve = dynamic_cast<NURBSCVCurve*>(object)) {
            for (int c = 0; c < curve->GetNumCVs(); ++c)
                visit(*curve->GetCV(c));
        } else if (auto* surface = dynamic_cast<NURBSCVSurface*>(object)) {
            for (int u = 0; u < surface->GetNumUCVs(); ++u)
                for (int v = 0; v < surface->GetNumVCVs(); ++v)
                    visit(*surface->GetCV(u, v));
        }
    }
    return valid;
}

int GetNURBSSet(Object* obj, TimeValue t, NURBSSet& nset, BOOL) {
    if (!obj)
        return 0;
    if (auto* nurbs = dynamic_cast<EditableNurbsObject*>(obj)) {
        // On a zero result nset keeps its former contents; on success its former objects are
        // destroyed, along with pointers callers hold to them.
        nset = nurbs->set;
        return 1;
    }
    if (!obj->CanConvertToType(EDITABLE_SURF_CLASS_ID))
        return 0;
    Object* converted = obj->ConvertToType(t, EDITABLE_SURF_CLASS_ID);
    auto* nurbs = dynamic_cast<EditableNurbsObject*>(converted);
    if (nurbs)
        nset = nurbs->set;
    // Conversion may answer obj itself, which belongs to the caller and must survive. A separate
    // result is deleted here, after its set has been copied, even when it is not an editable NURBS
    // object.
    if (converted && converted != obj)
        converted->DeleteMe();
    return nurbs ? 1 : 0;
}

Object* ConvertShapeToNurbs(const BezierShape& shape, TimeValue) {
    auto* out = new EditableNurbsObject;
    for (int s = 0; s < shape.SplineCount(); ++s) {
        const Spline3D& spline = *shape.GetSpline(s);
        const int segments = spline.Segments();
        if (segments < 1)
            continue;
        auto curve = std::make_unique<NURBSCVCurve>();
        // The number comes from the spline's index, so a spline skipped for having no segments
        // leaves a gap in the names.
        curve->SetName(WStr::Format(u"CV Curve %d", s + 1).data());
        curve->SetOrder(4);
        // Each segment adds its start knot and two handles, and the last knot closes the list. Two
        // segments give 7 vertices and 7 + 4 = 11 knots, the count DeBoor demands.
        curve->SetNumCVs(3 * segments + 1);
        curve->SetNumKnots(3 * segments + 5);
        int cv = 0;
        const auto put = [&](const Point3& p) { curve->GetCV(cv++)->SetPosition(0, p); };
        for (int seg = 0; seg < segments; ++seg) {
            const SplineKnot a = spline.GetKnot(seg);
            // When a spline has as many segments as knots, the remainder wraps the last segment to
            // knot 0; the final put after the loop relies on the same wrap.
            const SplineKnot b = spline.GetKnot((seg + 1) % spline.KnotCount());
            put(a.Knot());
            if (a.Ltype() == LTYPE_LINE) {
                // Handles at the thirds make the cubic run along the line at even speed, so the
                // parameter matches plain linear interpolation.
                put(a.Knot() + (b.Knot() - a.Knot()) / 3.0f);
                put(a.Knot() + (b.Knot() - a.Knot()) * (2.0f / 3.0f));
            } else {
                put(a.OutVec());
                put(b.InVec());
            }
        }
        put(spline.GetKnot(segments % spline.KnotCount()).Knot());
        // Clamped: four knots at each end, three at every joint, one segment per unit.
        int k = 0;
        // Two segments give 0,0,0,0,1,1,1,2,2,2,2. Three equal knots at a joint make the curve
        // pass through that spline knot and keep the neighbouring segments independent, so corners
        // survive.
        for (int i = 0; i < 4; ++i)
            curve->SetKnot(k++, 0.0);
        for (int seg = 1; seg < segments; ++seg)
            for (int i = 0; i < 3; ++i)
                curve->SetKnot(k++, double(seg));
        for (int i = 0; i < 4; ++i)
            curve->SetKnot(k++, double(segments));
        out->set.AppendObject(std::move(curve));
    }
    return out;
}

namespace {
// The host loads its NURBS library with the kernel: shapes convert to NURBS from then on.
const bool g_converterInstalled = [] {
    // Runs while this file's globals are initialised, so no caller has to register the converter
    // by hand.
    SetShapeToNurbsConverter(&ConvertShapeToNurbs);
    return true;
}();
} // namespace
