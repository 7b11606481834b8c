#pragma once
// Shapes: splines of Bezier segments. A Spline3D is a row of knots, each with its point and its two
// handles; the segment that starts at a knot is a curve (a cubic Bezier through the two knots and the
// handles between them) or a line. A BezierShape holds splines. The editable spline object
// (SplineShape) keeps one shape, or keys of it; a simple spline (SimpleSpline) builds its shape from
// parameters. Shapes convert to an editable spline and, through the host's NURBS library, exactly to
// editable NURBS.

#include "geometry/bitarray.h"
#include "geometry/point3.h"
#include "platform/zkernel/keyed_value.h"
#include "platform/zkernel/object.h"
#include "platform/zkernel/track.h"
#include "platform/zkernel/zkernel_export.h"

#include <vector>

inline constexpr Class_ID splineShapeClassID(0xA, 0);
inline constexpr Class_ID EDITABLE_SURF_CLASS_ID(0x76A11646, 0x12A822FB);

// Selection levels of a shape as it stores them (BezierShape::selLevel).
inline constexpr DWORD SHAPE_OBJECT = 0, SHAPE_VERTEX = 1, SHAPE_SEGMENT = 2, SHAPE_SPLINE = 3;
// Selection levels of the editable spline's selection interface (SplineShape::SetSelLevel).
inline constexpr DWORD SS_OBJECT = 1, SS_SPLINE = 2, SS_SEGMENT = 4, SS_VERTEX = 8;

// The type of the segment that starts at a knot.
inline constexpr int LTYPE_CURVE = 0;
inline constexpr int LTYPE_LINE = 1;

class ZKERNEL_EXPORT SplineKnot {
public:
    SplineKnot() = default;
    SplineKnot(const Point3& point, const Point3& in, const Point3& out, int ltype = LTYPE_CURVE)
        : point_(point), in_(in), out_(out), ltype_(ltype) {}
    const Point3& Knot() const { return point_; }
    const Point3& InVec() const { return in_; }
    const Point3& OutVec() const { return out_; }
    int Ltype() const { return ltype_; }
    friend bool operator==(const SplineKnot&, const SplineKnot&) = default;

private:
    friend class Spline3D;
    Point3 point_;
    Point3 in_;
    Point3 out_;
    int ltype_ = LTYPE_CURVE;
};

class ZKERNEL_EXPORT Spline3D {
public:
    int KnotCount() const { return static_cast<int>(knots_.size()); }
    // Segments: one per knot when closed (the last returns to knot 0), else one fewer.
    int Segments() const;
    BOOL Closed() const { return closed_ ? TRUE : FALSE; }
    void SetClosed(BOOL closed = TRUE) { closed_ = closed != FALSE; }
    // The knot; knots outside the spline are at the origin.
    SplineKnot GetKnot(int i) const;
    void AddKnot(const SplineKnot& knot) { knots_.push_back(knot); }
    // The type of the segment that starts at knot i.
    int GetLineType(int i) const { return GetKnot(i).Ltype(); }
    // The point of segment `seg` at u in [0, 1].
    Point3 InterpBezier3D(int seg, float u) const;
    // Vertices, as deformers see them: three per knot (in-handle, knot, out-handle).
    int Verts() const { return 3 * KnotCount(); }
    Point3 GetVert(int v) const;
    void SetVert(int v, const Point3& p);

    friend bool operator==(const Spline3D&, const Spline3D&) = default;
    std::vector<SplineKnot>& Knots() { return knots_; }
    const std::vector<SplineKnot>& Knots() const { return knots_; }

private:
    std::vector<SplineKnot> knots_;
    bool closed_ = false;
};

class ZKERNEL_EXPORT BezierShape {
public:
    int SplineCount() const { return static_cast<int>(splines_.size()); }
    // Null outside the shape.
    Spline3D* GetSpline(int i);
    const Spline3D* GetSpline(int i) const { return const_cast<BezierShape*>(this)->GetSpline(i); }
    Spline3D* NewSpline();
    void NewShape() { splines_.clear(); }
    // The same splines; selections are no part of the shape's geometry.
    friend bool operator==(const BezierShape& a, const BezierShape& b) { return a.splines_ == b.splines_; }
    // One bit per spline, set for the closed ones.
    void GetClosures(BitArray& closures) const;
    // The vertices of every spline (three per knot).
    int GetNumVerts() const;

    // --- Selection (sized to the splines when asked for) ---
    DWORD selLevel = SHAPE_OBJECT;
    // Vertices of spline i, three bits per knot; segments of spline i; one bit per spline.
    BitArray& VertSel(int spline);
    BitArray& SegSel(int spline);
    BitArray& SplineSel();

    // --- Soft selection: one weight per vertex of the shape ---
    bool VSelectionWeightsSupported() const { return weightsOn_; }
    // Gives the shape weights (0) when it has none.
    void SupportVSelectionWeights();
    void FreeVSelectionWeights();
    // Null without weights; GetNumVerts() values otherwise.
    float* GetVSelectionWeights();

private:
    std::vector<Spline3D> splines_;
    std::vector<BitArray> vertSel_, segSel_;
    BitArray splineSel_;
    bool weightsOn_ = false;
    std::vector<float> weights_;
};

// Shapes of one layout (splines, knots, closure, segment types) interpolate point by point.
struct ZKERNEL_EXPORT BezierShapeKeyTraits {
    static bool Same(const BezierShape& a, const BezierShape& b) { return a == b; }
    static bool Compatible(const BezierShape& a, const BezierShape& b);
    static void Interpolate(const BezierShape& a, const BezierShape& b, double u, BezierShape& out);
};

class ZKERNEL_EXPORT ShapeObject : public GeomObject {
public:
    SClass_ID SuperClassID() override { return SHAPE_CLASS_ID; }
};

// The host's NURBS library converts shapes exactly to editable NURBS; it installs its converter here
// when it loads (the result is the caller's).
using ShapeToNurbsConverter = Object* (*)(const BezierShape& shape, TimeValue t);
ZKERNEL_EXPORT void SetShapeToNurbsConverter(ShapeToNurbsConverter converter);
ZKERNEL_EXPORT ShapeToNurbsConverter GetShapeToNurbsConverter();

// The editable spline: one shape, or keys of it (evaluating brings the shape to the time).
class ZKERNEL_EXPORT SplineShape : public ShapeObject {
public:
    Class_ID ClassID() override { return splineShapeClassID; }
    ReferenceTarget* Clone() override;
    ObjectState Eval(TimeValue t) override;
    Interval ObjectValidity(TimeValue t) override;
    int CanConvertToType(Class_ID type) override;
    Object* ConvertToType(TimeValue t, Class_ID type) override;

    BezierShape& GetShape() { return shape; }
    void SetKey(TimeValue t, const BezierShape& key) { keys.SetKey(t, key); }
    // The selection interface's level (SS_OBJECT, SS_SPLINE, SS_SEGMENT, SS_VERTEX) and the stored one.
    void SetSelLevel(DWORD level);
    DWORD GetSelLevel() const;

    int IsDeformable() override { return 1; }
    int NumPoints() override { return shape.GetNumVerts(); }
    Point3 GetPoint(int i) override;
    void SetPoint(int i, const Point3& p) override;

    BezierShape shape;
    KeyedValue<BezierShape, BezierShapeKeyTraits> keys;
};

ZKERNEL_EXPORT SplineShape* CreateSplineShape();

// A spline the host builds from parameters; it converts to an editable spline at a time.
class ZKERNEL_EXPORT SimpleSpline : public ShapeObject {
public:
    ObjectState Eval(TimeValue t) override;
    int CanConvertToType(Class_ID type) override;
    Object* ConvertToType(TimeValue t, Class_ID type) override;
    // The shape at `t`.
    virtual void BuildShape(TimeValue t, BezierShape& ashape) = 0;

    BezierShape shape;
};

// A circle about z of a keyed radius: four curved knots.
class ZKERNEL_EXPORT CircleSpline : public SimpleSpline {
public:
    Class_ID ClassID() override { return Class_ID(0x2001, 0); }
    ReferenceTarget* Clone() override;
    Interval ObjectValidity(TimeValue t) override;
    void BuildShape(TimeValue t, BezierShape& ashape) override;

    Track<float> radius{1.0f};
};

// A rectangle on the xy plane about the origin of a keyed length (along y) and width (along x): four
// line segments.
class ZKERNEL_EXPORT RectangleSpline : public SimpleSpline {
public:
    Class_ID ClassID() override { return Class_ID(0x2002, 0); }
    ReferenceTarget* Clone() override;
    Interval ObjectValidity(TimeValue t) override;
    void BuildShape(TimeValue t, BezierShape& ashape) override;

    Track<float> length{1.0f};
    Track<float> width{1.0f};
};
