#pragma once
// Spline shapes: Bezier splines of knots, each knot a point with an incoming and an outgoing handle
// (stored as positions), joined by segments; a shape holds splines, its sub-object selection (vertices,
// segments, splines) and optional soft-selection weights of its vertices. A spline's vertices are three
// per knot, in-handle, knot, out-handle, knot after knot; a shape's points are its splines' vertices,
// spline after spline.

#include "geometry/bitarray.h"
#include "geometry/point3.h"
#include "platform/zkernel/object.h"
#include "platform/zkernel/zkernel_export.h"

#include <vector>

inline constexpr SClass_ID SHAPE_OBJECT_CLASS_ID = SHAPE_CLASS_ID;

// Knot types and segment (line) types.
inline constexpr int KTYPE_AUTO = 0;
inline constexpr int KTYPE_CORNER = 1;
inline constexpr int KTYPE_BEZIER = 2;
inline constexpr int KTYPE_BEZIER_CORNER = 3;
inline constexpr int LTYPE_CURVE = 0;
inline constexpr int LTYPE_LINE = 1;

// Selection levels of a shape as it stores them (BezierShape::selLevel).
inline constexpr DWORD SHAPE_OBJECT = 0, SHAPE_VERTEX = 1, SHAPE_SEGMENT = 2, SHAPE_SPLINE = 3;
// Selection levels of the shape's selection interface (SplineShape::SetSelLevel).
inline constexpr DWORD SS_OBJECT = 1, SS_SPLINE = 2, SS_SEGMENT = 4, SS_VERTEX = 8;

class ZKERNEL_EXPORT SplineKnot {
public:
    SplineKnot() = default;
    SplineKnot(int knotType, int lineType, Point3 p, Point3 in, Point3 out)
        : ktype(knotType), ltype(lineType), point(p), inVec(in), outVec(out) {}
    int ktype = KTYPE_CORNER;
    int ltype = LTYPE_CURVE; // of the segment that starts at the knot
    Point3 point, inVec, outVec;
};

class ZKERNEL_EXPORT Spline3D {
public:
    int KnotCount() const { return static_cast<int>(knots_.size()); }
    // Inserts before `where`; -1 (or past the end) appends.
    void AddKnot(const SplineKnot& knot, int where = -1);
    void DeleteKnot(int i);
    // A knot outside the spline reads as a default knot; writes to one are ignored.
    SplineKnot GetKnot(int i) const;
    void SetKnot(int i, const SplineKnot& knot);
    Point3 GetKnotPoint(int i) const { return GetKnot(i).point; }
    Point3 GetInVec(int i) const { return GetKnot(i).inVec; }
    Point3 GetOutVec(int i) const { return GetKnot(i).outVec; }
    int GetKnotType(int i) const { return GetKnot(i).ktype; }
    int GetLineType(int segment) const { return GetKnot(segment).ltype; }

    int Closed() const { return closed_ ? 1 : 0; }
    void SetClosed(int flag = 1) { closed_ = flag != 0; }
    void SetOpen() { closed_ = false; }
    // Closed: one segment per knot; open: one fewer (none for a lone knot).
    int Segments() const;

    // Vertices: three per knot (in-handle, knot, out-handle).
    int Verts() const { return 3 * KnotCount(); }
    Point3 GetVert(int v) const;
    void SetVert(int v, const Point3& p);

private:
    std::vector<SplineKnot> knots_;
    bool closed_ = false;
};

class ZKERNEL_EXPORT BezierShape {
public:
    int SplineCount() const { return static_cast<int>(splines_.size()); }
    Spline3D* GetSpline(int i);
    const Spline3D* GetSpline(int i) const;
    // A new empty spline at the end.
    Spline3D* NewSpline();
    void DeleteSpline(int i);
    // One bit per spline, set for the closed ones.
    void GetClosures(BitArray& closures) const;
    // The vertices of every spline (three per knot).
    int GetNumVerts() const;

    // --- Selection (sized to the splines when asked for) ---
    DWORD selLevel = SHAPE_OBJECT;
    // Vertices of spline i, three bits per knot.
    BitArray& VertSel(int spline);
    // Segments of spline i.
    BitArray& SegSel(int spline);
    // One bit per spline.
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

class ZKERNEL_EXPORT ShapeObject : public GeomObject {
public:
    SClass_ID SuperClassID() override { return SHAPE_OBJECT_CLASS_ID; }
};

// The editable spline object.
class ZKERNEL_EXPORT SplineShape : public ShapeObject {
public:
    Class_ID ClassID() override { return splineShapeClassID; }
    ReferenceTarget* Clone() override;
    int CanConvertToType(Class_ID type) override;
    Object* ConvertToType(TimeValue t, Class_ID type) override;

    BezierShape& GetShape() { return shape; }
    // The selection interface's level (SS_OBJECT, SS_SPLINE, SS_SEGMENT, SS_VERTEX) and the stored one.
    void SetSelLevel(DWORD level);
    DWORD GetSelLevel() const;

    int IsDeformable() override { return 1; }
    int NumPoints() override { return shape.GetNumVerts(); }
    Point3 GetPoint(int i) override;
    void SetPoint(int i, const Point3& p) override;

    BezierShape shape;
};

ZKERNEL_EXPORT SplineShape* CreateSplineShape();
