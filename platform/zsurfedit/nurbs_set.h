#pragma once
// The host's NURBS library: a NURBS set holds points, curves and surfaces, each with a kind, a type, a
// name and an id unique within its set. CV curves and CV surfaces keep their control vertices, whose
// positions and weights may be keyed; a multi-curve trim surface trims the surface whose id it names.
// GetNURBSSet reads the set of an object that has one at a time.

#include "geometry/matrix3.h"
#include "geometry/point3.h"
#include "platform/zarnutil/tab.h"
#include "platform/zarnutil/wstr.h"
#include "platform/zkernel/control.h"
#include "platform/zkernel/object.h"
#include "platform/zkernel/shape.h"
#include "platform/zkernel/track.h"
#include "platform/zsurfedit/zsurfedit_export.h"

#include <map>
#include <memory>
#include <vector>

using NURBSId = unsigned long;

enum NURBSKind { kNURBSPoint = 0, kNURBSTexturePoint = 1, kNURBSCV = 2, kNURBSCurve = 3, kNURBSSurface = 4 };
enum NURBSType { kNPoint = 0, kNCVCurve = 8, kNCVSurface = 19, kNMultiCurveTrimSurface = 39 };

class NURBSSet;

class ZSURFEDIT_EXPORT NURBSObject {
public:
    virtual ~NURBSObject();
    virtual std::unique_ptr<NURBSObject> Clone() const = 0;

    NURBSKind GetKind() const { return kind_; }
    NURBSType GetType() const { return type_; }
    const MCHAR* GetName() const { return name_.data(); }
    void SetName(const MCHAR* name) { name_ = WStr(name ? name : u""); }
    // Given by the set when the object joins it; 0 before.
    NURBSId GetId() const { return id_; }
    // The set the object belongs to, or null.
    NURBSSet* GetNSet() const { return set_; }

protected:
    NURBSObject(NURBSKind kind, NURBSType type) : kind_(kind), type_(type) {}
    NURBSObject(const NURBSObject& other) : kind_(other.kind_), type_(other.type_), name_(other.name_), id_(other.id_) {}

private:
    friend class NURBSSet;
    NURBSKind kind_;
    NURBSType type_;
    WStr name_;
    NURBSId id_ = 0;
    NURBSSet* set_ = nullptr;
};

class ZSURFEDIT_EXPORT NURBSControlVertex {
public:
    NURBSControlVertex() = default;
    explicit NURBSControlVertex(const Point3& p, double w = 1.0) : position_(p), weight_(w) {}
    Point3 GetPosition(TimeValue t, Interval* valid = nullptr) const { return position_.Get(t, valid); }
    double GetWeight(TimeValue t, Interval* valid = nullptr) const { return weight_.Get(t, valid); }
    // A key at `t` when `key`, otherwise the one value.
    void SetPosition(TimeValue t, const Point3& p, bool key = false) { position_.Set(t, p, key); }
    void SetWeight(TimeValue t, double w, bool key = false) { weight_.Set(t, w, key); }

private:
    Track<Point3> position_;
    Track<double> weight_{1.0};
};

class ZSURFEDIT_EXPORT NURBSPointObject : public NURBSObject {
public:
    NURBSPointObject() : NURBSObject(kNURBSPoint, kNPoint) {}
    std::unique_ptr<NURBSObject> Clone() const override { return std::make_unique<NURBSPointObject>(*this); }
    Point3 GetPosition(TimeValue t) const { return position.Get(t); }
    Track<Point3> position;
};

class ZSURFEDIT_EXPORT NURBSCurve : public NURBSObject {
protected:
    explicit NURBSCurve(NURBSType type) : NURBSObject(kNURBSCurve, type) {}
};

// A curve over control vertices: its order, its knots (as many as control vertices and order), and a
// transform its control vertices are placed by.
class ZSURFEDIT_EXPORT NURBSCVCurve : public NURBSCurve {
public:
    NURBSCVCurve() : NURBSCurve(kNCVCurve) {}
    std::unique_ptr<NURBSObject> Clone() const override { return std::make_unique<NURBSCVCurve>(*this); }

    int GetOrder() const { return order_; }
    void SetOrder(int order) { order_ = order; }
    int GetNumCVs() const { return static_cast<int>(cvs_.size()); }
    void SetNumCVs(int n) { cvs_.resize(n > 0 ? static_cast<size_t>(n) : 0); }
    // Null outside the curve.
    NURBSControlVertex* GetCV(int i);
    const NURBSControlVertex* GetCV(int i) const { return const_cast<NURBSCVCurve*>(this)->GetCV(i); }
    int GetNumKnots() const { return static_cast<int>(knots_.size()); }
    void SetNumKnots(int n) { knots_.resize(n > 0 ? static_cast<size_t>(n) : 0); }
    // 0 outside the knots.
    double GetKnot(int i) const;
    void SetKnot(int i, double k);
    BOOL IsClosed() const { return closed_ ? TRUE : FALSE; }
    void Close(bool closed = true) { closed_ = closed; }
    Matrix3 GetTransformMatrix(TimeValue t) const { return transform_.Get(t); }
    void SetTransformMatrix(TimeValue t, const Matrix3& m, bool key = false) { transform_.Set(t, m, key); }

    // The point at parameter u (within the knots' span), the transform applied; false for a curve
    // whose knots do not fit its control vertices and order.
    bool Evaluate(TimeValue t, double u, Point3& point) const;

private:
    int order_ = 4;
    std::vector<NURBSControlVertex> cvs_;
    std::vector<double> knots_;
    bool closed_ = false;
    Track<Matrix3> transform_;
};

using NURBSCVTab = Tab<NURBSControlVertex>;
using NURBSKnotTab = Tab<double>;

class ZSURFEDIT_EXPORT NURBSSurface : public NURBSObject {
public:
    // The surface's degrees, control vertices (those of u index i and v index j at j + i * numCVsV)
    // and knots at `t`; 0 when it has none.
    virtual BOOL GetNURBSData(TimeValue t, int& degreeU, int& degreeV, int& numCVsU, int& numCVsV,
                              NURBSCVTab& cvs, int& numKnotsU, int& numKnotsV, NURBSKnotTab& uKnots,
                              NURBSKnotTab& vKnots) const = 0;
    // The trim loops on the surface at `t`.
    virtual int NumTrimLoops(TimeValue t) const = 0;

protected:
    explicit NURBSSurface(NURBSType type) : NURBSObject(kNURBSSurface, type) {}
};

class ZSURFEDIT_EXPORT NURBSCVSurface : public NURBSSurface {
public:
    NURBSCVSurface() : NURBSSurface(kNCVSurface) {}
    std::unique_ptr<NURBSObject> Clone() const override { return std::make_unique<NURBSCVSurface>(*this); }
    BOOL GetNURBSData(TimeValue t, int& degreeU, int& degreeV, int& numCVsU, int& numCVsV, NURBSCVTab& cvs,
                      int& numKnotsU, int& numKnotsV, NURBSKnotTab& uKnots, NURBSKnotTab& vKnots) const override;
    int NumTrimLoops(TimeValue t) const override;

    // Orders, and the grid of nu x nv control vertices.
    void SetOrders(int uOrder, int vOrder) {
        uOrder_ = uOrder;
        vOrder_ = vOrder;
    }
    int GetUOrder() const { return uOrder_; }
    int GetVOrder() const { return vOrder_; }
    void SetNumCVs(int nu, int nv);
    int GetNumUCVs() const { return nu_; }
    int GetNumVCVs() const { return nv_; }
    // Null outside the grid.
    NURBSControlVertex* GetCV(int u, int v);
    const NURBSControlVertex* GetCV(int u, int v) const { return const_cast<NURBSCVSurface*>(this)->GetCV(u, v); }
    std::vector<double> uKnots;
    std::vector<double> vKnots;
    // The number of trim loops from each time on (before the first, the first's).
    std::map<TimeValue, int> trimLoops;

    // The point at (u, v); false for knots that do not fit.
    bool Evaluate(TimeValue t, double u, double v, Point3& point) const;

private:
    int uOrder_ = 4;
    int vOrder_ = 4;
    int nu_ = 0;
    int nv_ = 0;
    std::vector<NURBSControlVertex> cvs_;
};

// A surface that trims another of the set by curves: it answers that surface's data with its loops.
class ZSURFEDIT_EXPORT NURBSMultiCurveTrimSurface : public NURBSSurface {
public:
    NURBSMultiCurveTrimSurface() : NURBSSurface(kNMultiCurveTrimSurface) {}
    std::unique_ptr<NURBSObject> Clone() const override {
        return std::make_unique<NURBSMultiCurveTrimSurface>(*this);
    }
    NURBSId GetSurfaceParentId() const { return parent_; }
    void SetSurfaceParentId(NURBSId id) { parent_ = id; }
    BOOL GetNURBSData(TimeValue t, int& degreeU, int& degreeV, int& numCVsU, int& numCVsV, NURBSCVTab& cvs,
                      int& numKnotsU, int& numKnotsV, NURBSKnotTab& uKnots, NURBSKnotTab& vKnots) const override;
    int NumTrimLoops(TimeValue) const override { return loops; }

    int loops = 1;

private:
    NURBSId parent_ = 0;
};

class ZSURFEDIT_EXPORT NURBSSet {
public:
    NURBSSet() = default;
    NURBSSet(const NURBSSet& other);
    NURBSSet& operator=(const NURBSSet& other);
    ~NURBSSet();

    int GetNumObjects() const { return static_cast<int>(objects_.size()); }
    // Null outside the set.
    NURBSObject* GetNURBSObject(int index) const;
    NURBSObject* GetNURBSObjectById(NURBSId id) const;
    // Joins the set with the next free id, or the one it has when no object of the set has it; answers
    // the object's index.
    int AppendObject(std::unique_ptr<NURBSObject> object);
    void DeleteObjects() { objects_.clear(); }

private:
    std::vector<std::unique_ptr<NURBSObject>> objects_;
    NURBSId nextId_ = 1;
};

// The editable NURBS object: a shape holding a NURBS set.
class ZSURFEDIT_EXPORT EditableNurbsObject : public ShapeObject {
public:
    Class_ID ClassID() override;
    ReferenceTarget* Clone() override;
    Interval ObjectValidity(TimeValue t) override;

    NURBSSet set;
};

// Copies the NURBS set of an object that has one (the editable NURBS object, or what converts to it) into
// `nset`; non-zero on success. `relational` is not used.
ZSURFEDIT_EXPORT int GetNURBSSet(Object* obj, TimeValue t, NURBSSet& nset, BOOL relational);

// A shape as editable NURBS, exactly: each spline a cubic CV curve whose control vertices are the
// knots and handles (a line's handles at its thirds), with knots of multiplicity 3 between segments; a
// closed spline returns to its first knot. The caller owns the result.
ZSURFEDIT_EXPORT Object* ConvertShapeToNurbs(const BezierShape& shape, TimeValue t);
