/*
 * Declares the abstract classes a body's topology and geometry are read through. A reader starts
 * at IBrep::BodyData and steps down with count and index queries, each step filling a unique_ptr
 * the reader then owns. Edges lead to curves and faces to surfaces, whose concrete kind is found
 * by passing a visitor to AcceptVisitor. Pure virtual functions must be supplied by an
 * implementation; the others carry defaults, many of which report a code other than success and
 * leave the out-value untouched, so the code has to be checked before the value is used.
 */
#pragma once
// The data interfaces through which the framework reads a solid body from the body down:
// lumps, shells, faces, loops, coedges, edges, vertices, wires, and the curves and surfaces of
// edges and faces. Operations answer a DataReturnCodeEnum and deliver values through their
// reference parameters. Child data objects are made on request and belong to the caller.

#include "platform/qvx/api/geometry_math.h"
#include "platform/qvx/api/model.h"

#include <map>
#include <memory>

namespace QVX {

// Gives data objects a link to the object they were made from. Both optional queries ignore their
// argument by default, so the string or colour passed in keeps its earlier content.
class QVX_API IBaseData {
public:
    // The derived interfaces take this constructor over with using declarations; an object built
    // without an argument has a null parent.
    explicit IBaseData(const IBaseData* parent = nullptr) : m_parent(parent) {}
    virtual ~IBaseData();
    const IBaseData* Parent() const { return m_parent; }
    // The default here is kDataNotAvailable, while many later defaults are kDataNotSupported.
    // Callers should compare with kDataSuccess rather than look for one particular failure code.
    virtual DataReturnCodeEnum DataId(UTF8String&) const { return kDataNotAvailable; }
    virtual DataReturnCodeEnum EntityColor(Color&) const { return kDataNotAvailable; }

private:
    // Not owned. Children belong to the caller and can outlive their parent object, so the parent
    // must be kept alive for as long as Parent() is followed.
    const IBaseData* m_parent;
};

// The framework deletes data objects through this base.
class QVX_API IDataResourceManager {
public:
    // Data objects have two polymorphic bases, so a pointer to this one can differ in address from
    // the IBaseData pointer of the same object. The virtual destructor lets a delete through
    // either base reach the complete object.
    virtual ~IDataResourceManager();
};

// Parents name their children in unique_ptr parameters before those classes are defined. A
// reference to such a pointer compiles with an incomplete type, but destroying the pointer needs
// the full definition.
class ILumpData;
class IShellData;
class IFaceData;
class ILoopData;
class ICoEdgeData;
class IEdgeData;
class IVertexData;
class IWireData;
class ICurveData;
class ISurfaceData;

// The way down through lumps is mandatory, while the direct edge and face lists are optional
// shortcuts. A reader that tries the shortcuts must be ready to walk lumps, shells and faces
// instead.
class QVX_API IBodyData : public IBaseData, public IDataResourceManager {
public:
    using IBaseData::IBaseData;
    virtual DataReturnCodeEnum NumLumps(int& count) const = 0;
    // The index goes with the count from NumLumps. Test the return code before dereferencing the
    // pointer.
    virtual DataReturnCodeEnum Lump(int index, std::unique_ptr<ILumpData>& lump) const = 0;
    virtual DataReturnCodeEnum NumEdges_ex(int&) const { return kDataNotSupported; }
    // The default does not reset the pointer: a unique_ptr reused from an earlier call still holds
    // the earlier edge after kDataNotSupported.
    virtual DataReturnCodeEnum Edge_ex(int, std::unique_ptr<IEdgeData>&) const { return kDataNotSupported; }
    virtual DataReturnCodeEnum NumFaces_ex(int&) const { return kDataNotSupported; }
    virtual DataReturnCodeEnum Face_ex(int, std::unique_ptr<IFaceData>&) const { return kDataNotSupported; }
    virtual DataReturnCodeEnum BBox_ex(Vector&, Vector&) const { return kDataNotSupported; }
    virtual DataReturnCodeEnum NumberOfMergers_ex(int&) const { return kDataNotSupported; }
    // Delivers a body of this same interface, so code handling the result can reuse the traversal
    // it applies to the main body.
    virtual DataReturnCodeEnum Merger_ex(int, std::unique_ptr<IBodyData>&) const { return kDataNotSupported; }
};

// Both queries are pure because shells are reached through their lump; IBodyData has no direct
// shell query to fall back on.
class QVX_API ILumpData : public IBaseData, public IDataResourceManager {
public:
    using IBaseData::IBaseData;
    virtual DataReturnCodeEnum NumShells(int& count) const = 0;
    virtual DataReturnCodeEnum Shell(int index, std::unique_ptr<IShellData>& shell) const = 0;
};

// Holds two separate lists, wires and faces, with their own counts. An index into one means
// nothing in the other.
class QVX_API IShellData : public IBaseData, public IDataResourceManager {
public:
    using IBaseData::IBaseData;
    virtual DataReturnCodeEnum NumWires(int& count) const = 0;
    virtual DataReturnCodeEnum Wire(int index, std::unique_ptr<IWireData>& wire) const = 0;
    virtual DataReturnCodeEnum NumFaces(int& count) const = 0;
    virtual DataReturnCodeEnum Face(int index, std::unique_ptr<IFaceData>& face) const = 0;
    // Whether the face at the index is used against its surface's normal in this shell.
    virtual DataReturnCodeEnum IsFaceReversed(int, bool& reversed) const {
        // Unlike the kDataNotSupported defaults, this one writes its value and reports success, so
        // an implementation with reversed faces must override it or they are read as not reversed.
        reversed = false;
        return kDataSuccess;
    }
    virtual DataReturnCodeEnum ShellType_ex(int&) const { return kDataNotSupported; }
    // On kDataNotSupported the flag keeps the caller's initial value, which must not be read as an
    // answer.
    virtual DataReturnCodeEnum IsSheet_ex(bool&) const { return kDataNotSupported; }
};

// Combines a surface with the loops that bound the used part of it. The surface query gives the
// geometry and the loop queries give the boundary.
class QVX_API IFaceData : public IBaseData, public IDataResourceManager {
public:
    using IBaseData::IBaseData;
    virtual DataReturnCodeEnum Loop(int index, std::unique_ptr<ILoopData>& loop) const = 0;
    virtual DataReturnCodeEnum Surface(std::unique_ptr<ISurfaceData>& surface) const = 0;
    // The face's normal runs against its surface's.
    virtual bool IsSurfaceReversed() const { return false; }
    virtual DataReturnCodeEnum NumLoops(int& count) const = 0;
    // Answers "no" with success by default, so an implementation with double-sided faces has to
    // override it.
    virtual DataReturnCodeEnum IsDoubleSided(bool& doubleSided) const {
        doubleSided = false;
        return kDataSuccess;
    }
    // The default means "unknown" here, in contrast to IsDoubleSided and HasSingularities, whose
    // defaults are a definite false.
    virtual DataReturnCodeEnum IsOuterLoopNaturalBoundary(bool&) const { return kDataNotSupported; }
    virtual DataReturnCodeEnum HasSingularities(bool& singular) const {
        singular = false;
        return kDataSuccess;
    }
    // Pure, whereas ILoopData::IsOuter is optional, so this is the query that an implementation is
    // bound to supply for finding the outer loop.
    virtual DataReturnCodeEnum IsFirstLoopOuter(bool& outer) const = 0;
    // Loop direction is asked of the face by loop index; ILoopData itself has no query for it.
    virtual DataReturnCodeEnum IsLoopReversed(int index, bool& reversed) const = 0;
    // Concerns the face, while ISurfaceData::ParameterRange concerns the surface under it. Both
    // are optional, and supporting one does not imply the other.
    virtual DataReturnCodeEnum ParameterRange_ex(ParameterBox&) const { return kDataNotSupported; }
};

// A boundary given as a list of coedges, through which the edges are reached.
class QVX_API ILoopData : public IBaseData, public IDataResourceManager {
public:
    using IBaseData::IBaseData;
    virtual DataReturnCodeEnum NumCoEdges(int& count) const = 0;
    virtual DataReturnCodeEnum CoEdge(int index, std::unique_ptr<ICoEdgeData>& coedge) const = 0;
    virtual DataReturnCodeEnum IsOuter(bool&) const { return kDataNotSupported; }
    virtual DataReturnCodeEnum LoopType_ex(int&) const { return kDataNotSupported; }
};

// One use of an edge by a loop or wire. It adds the direction of use, so direction-dependent code
// must combine IsReversed with the start and end of the edge.
class QVX_API ICoEdgeData : public IBaseData, public IDataResourceManager {
public:
    using IBaseData::IBaseData;
    // Two coedges of one edge may deliver different data objects. Compare EdgeId, not pointers, to
    // recognise a shared edge.
    virtual DataReturnCodeEnum Edge(std::unique_ptr<IEdgeData>& edge) const = 0;
    // The coedge runs against its edge.
    virtual bool IsReversed() const = 0;
    // The result has the same type as a spatial curve, so the caller must remember that it came
    // from here and that its coordinates are surface parameters.
    virtual DataReturnCodeEnum ParameterSpaceCurve_ex(std::unique_ptr<ICurveData>&) const {
        return kDataNotSupported;
    }
};

// A piece of a curve between two vertices. Curve gives the whole carrier, so the ends must come
// from the vertices or, where supported, from EdgeRange_ex.
class QVX_API IEdgeData : public IBaseData, public IDataResourceManager {
public:
    using IBaseData::IBaseData;
    // Returns a plain bool, which leaves no way to report failure; without an override the edge
    // counts as not degenerate.
    virtual bool IsDegenerate() const { return false; }
    virtual DataReturnCodeEnum StartVertex(std::unique_ptr<IVertexData>& vertex) const = 0;
    virtual DataReturnCodeEnum EndVertex(std::unique_ptr<IVertexData>& vertex) const = 0;
    // The whole curve the edge lies on.
    virtual DataReturnCodeEnum Curve(std::unique_ptr<ICurveData>& curve) const = 0;
    // Equal for every data object of one edge during a run.
    virtual unsigned long EdgeId() const = 0;
    virtual bool IsSeam() const { return false; }
    // When this is unsupported, the limits can be sought by passing the vertex points to the
    // curve's Param_ex, which is optional too.
    virtual DataReturnCodeEnum EdgeRange_ex(Interval&) const { return kDataNotSupported; }
    virtual DataReturnCodeEnum LocalTolerance_ex(double&) const { return kDataNotSupported; }
    virtual DataReturnCodeEnum IsFree_ex(bool&) const { return kDataNotSupported; }
};

// The end of the topological descent: a position and an id, with an optional tolerance of its own.
class QVX_API IVertexData : public IBaseData, public IDataResourceManager {
public:
    using IBaseData::IBaseData;
    virtual DataReturnCodeEnum Point(double& x, double& y, double& z) const = 0;
    virtual unsigned long VertexId() const = 0;
    virtual DataReturnCodeEnum LocalTolerance_ex(double&) const { return kDataNotSupported; }
};

// Offers the same two coedge queries as ILoopData but shares no interface with it, so code for
// both needs a template or two paths. Wires hang from a shell, not from a face.
class QVX_API IWireData : public IBaseData, public IDataResourceManager {
public:
    using IBaseData::IBaseData;
    virtual DataReturnCodeEnum NumCoEdges(int& count) const = 0;
    virtual DataReturnCodeEnum CoEdge(int index, std::unique_ptr<ICoEdgeData>& coedge) const = 0;
};

// These classes derive from ICurveData, which itself names the visitor, so the visitor can only
// refer to them by forward declaration.
class IStraightData;
class IEllipseData;
class INurbsCurveData;
class ITrimmedCurveData;

// Separates the concrete curve kinds without casts. Empty bodies let a visitor override just the
// kinds it handles; other kinds pass without any signal, so a caller that must notice them needs a
// flag set in its overrides. Overriding one Visit hides the other overloads by name in the derived
// class, but AcceptVisitor calls through this base and still finds them.
class QVX_API CurveDataVisitor {
public:
    virtual ~CurveDataVisitor();
    virtual void Visit(const IStraightData&) {}
    virtual void Visit(const IEllipseData&) {}
    virtual void Visit(const INurbsCurveData&) {}
    virtual void Visit(const ITrimmedCurveData&) {}
};

// Common part of the curve kinds. Closedness and periodicity are pure here, while evaluation, end
// points and parameter range may be unsupported.
class QVX_API ICurveData : public IBaseData, public IDataResourceManager {
public:
    using IBaseData::IBaseData;
    virtual DataReturnCodeEnum ParameterRange(Interval&) const { return kDataNotSupported; }
    virtual DataReturnCodeEnum IsClosed(bool& closed) const = 0;
    virtual DataReturnCodeEnum IsPeriodic(bool& periodic) const = 0;
    virtual void AcceptVisitor(CurveDataVisitor& visitor) const = 0;
    // Optional for curves in general; ITrimmedCurveData has its own mandatory StartPoint and
    // EndPoint under different names, and neither pair forwards to the other.
    virtual DataReturnCodeEnum StartPoint_ex(double&, double&, double&) const { return kDataNotSupported; }
    virtual DataReturnCodeEnum EndPoint_ex(double&, double&, double&) const { return kDataNotSupported; }
    virtual DataReturnCodeEnum Evaluate_ex(double, double&, double&, double&) const {
        return kDataNotSupported;
    }
    // The inverse of Evaluate_ex: a point goes in and its parameter comes out.
    virtual DataReturnCodeEnum Param_ex(double, double, double, double&) const { return kDataNotSupported; }
    virtual DataReturnCodeEnum CheckSum(unsigned long&) const { return kDataNotSupported; }
};

// A line fixed by a point and a direction. It has no ends of its own, so a bounded segment gets
// its limits from an edge or a trimmed curve.
class QVX_API IStraightData : public ICurveData {
public:
    using ICurveData::ICurveData;
    virtual DataReturnCodeEnum Origin(double& x, double& y, double& z) const = 0;
    // Not named a unit vector, unlike the UnitNormal queries, so normalise it before measuring
    // distances with it.
    virtual DataReturnCodeEnum Direction(double& x, double& y, double& z) const = 0;
    DataReturnCodeEnum IsClosed(bool& closed) const override {
        closed = false;
        return kDataSuccess;
    }
    DataReturnCodeEnum IsPeriodic(bool& periodic) const override {
        periodic = false;
        return kDataSuccess;
    }
    // The virtual call picks this class, and *this then has the static type IStraightData, which
    // picks the matching Visit overload. The same line must be repeated in the other kinds,
    // because in ICurveData *this would match no overload.
    void AcceptVisitor(CurveDataVisitor& visitor) const override { visitor.Visit(*this); }
};

// The minor radius is not delivered but follows from the other values: a major axis of (6, 0, 0)
// with ratio 2 gives 6 / 2 = 3. A circle has ratio 1. IsClosed and IsPeriodic remain pure, so an
// implementation must decide them.
class QVX_API IEllipseData : public ICurveData {
public:
    using ICurveData::ICurveData;
    virtual DataReturnCodeEnum Center(double& x, double& y, double& z) const = 0;
    virtual DataReturnCodeEnum UnitNormal(double& x, double& y, double& z) const = 0;
    // Along the major radius, its length the radius.
    virtual DataReturnCodeEnum MajorAxis(double& x, double& y, double& z) const = 0;
    // Major radius over minor radius.
    virtual DataReturnCodeEnum RadiusRatio(double& ratio) const = 0;
    void AcceptVisitor(CurveDataVisitor& visitor) const override { visitor.Visit(*this); }
};

// Delivers the curve as degree, knots and weighted control points. In the standard definition,
// degree 3 with 4 control points goes with 4 + 3 + 1 = 8 knots.
class QVX_API INurbsCurveData : public ICurveData {
public:
    using ICurveData::ICurveData;
    virtual DataReturnCodeEnum Degree(int& degree) const = 0;
    virtual DataReturnCodeEnum NumKnots(int& count) const = 0;
    virtual DataReturnCodeEnum NumControlPoints(int& count) const = 0;
    virtual DataReturnCodeEnum IsRational(bool& rational) const = 0;
    virtual DataReturnCodeEnum Knot(int index, double& knot) const = 0;
    // Cartesian point and weight.
    virtual DataReturnCodeEnum ControlPoint(int index, double& x, double& y, double& z, double& w) const = 0;
    // All control points at once (x, y, z, w each); null when they are read one by one.
    virtual DataReturnCodeEnum ControlPointTable(const double*& table) const {
        // Success with a null table is the normal default, so test the pointer as well as the code
        // and fall back to ControlPoint. In a table, point i starts at element 4 * i: point 2
        // occupies elements 8 to 11.
        table = nullptr;
        return kDataSuccess;
    }
    virtual DataReturnCodeEnum CurveContinuity(int&) const { return kDataNotSupported; }
    virtual DataReturnCodeEnum Negate_ex(bool&) const { return kDataNotSupported; }
    void AcceptVisitor(CurveDataVisitor& visitor) const override { visitor.Visit(*this); }
};

// A section of another curve. The basis is any ICurveData, possibly trimmed again, so a visitor
// has to call AcceptVisitor on the basis to learn its kind.
class QVX_API ITrimmedCurveData : public ICurveData {
public:
    using ICurveData::ICurveData;
    virtual DataReturnCodeEnum BasisCurve(std::unique_ptr<ICurveData>& basis) const = 0;
    virtual DataReturnCodeEnum StartPoint(double& x, double& y, double& z) const = 0;
    virtual DataReturnCodeEnum EndPoint(double& x, double& y, double& z) const = 0;
    // The trimmed part runs against the basis curve.
    virtual DataReturnCodeEnum IsSenseReversed(bool& reversed) const {
        // By default the section runs the same way as its basis; an implementation with an
        // opposite section must override this.
        reversed = false;
        return kDataSuccess;
    }
    virtual DataReturnCodeEnum EvalPointOnCurve(double, double&, double&, double&) const {
        return kDataNotSupported;
    }
    void AcceptVisitor(CurveDataVisitor& visitor) const override { visitor.Visit(*this); }
};

class IPlaneData;
class IConeData;
class ISphereData;
class IExtrudedSurfaceData;
class IRevolvedSurfaceData;
class INurbsSurfaceData;
class ISubsettedSurfData;

// The surface counterpart of CurveDataVisitor, with the same empty defaults: an unhandled kind
// goes by unnoticed.
class QVX_API SurfaceDataVisitor {
public:
    virtual ~SurfaceDataVisitor();
    virtual void Visit(const IPlaneData&) {}
    virtual void Visit(const IConeData&) {}
    virtual void Visit(const ISphereData&) {}
    virtual void Visit(const IExtrudedSurfaceData&) {}
    virtual void Visit(const IRevolvedSurfaceData&) {}
    virtual void Visit(const INurbsSurfaceData&) {}
    virtual void Visit(const ISubsettedSurfData&) {}
};

// Common part of the surface kinds. In contrast to ICurveData, closedness and periodicity have
// defaults here, and they are answered separately for u and v.
class QVX_API ISurfaceData : public IBaseData, public IDataResourceManager {
public:
    using IBaseData::IBaseData;
    virtual DataReturnCodeEnum ParameterRange(ParameterBox&) const { return kDataNotSupported; }
    virtual DataReturnCodeEnum IsClosed(bool& u, bool& v) const {
        // Sets both directions to false and reports success. The surface kinds below do not
        // override this, so an implementation of, say, a cylinder closed around its axis must do
        // so or it is read as open.
        u = v = false;
        return kDataSuccess;
    }
    virtual DataReturnCodeEnum IsPeriodic(bool& u, bool& v) const {
        u = v = false;
        return kDataSuccess;
    }
    // 0 when the surface has no id.
    virtual unsigned long SurfaceId() const { return 0; }
    virtual DataReturnCodeEnum IsSurfaceSelfIntersect(bool&) const { return kDataNotSupported; }
    virtual DataReturnCodeEnum Evaluate_ex(double, double, double&, double&, double&) const {
        return kDataNotSupported;
    }
    // Takes a point as three values and returns its u and v, the reverse of Evaluate_ex.
    virtual DataReturnCodeEnum Param_ex(double, double, double, double&, double&) const {
        return kDataNotSupported;
    }
    virtual DataReturnCodeEnum IsSingular_ex(bool&) const { return kDataNotSupported; }
    // Pure because the overload is chosen by the static type of *this, which is only specific
    // enough in the derived kinds.
    virtual void AcceptVisitor(SurfaceDataVisitor& visitor) const = 0;
    virtual DataReturnCodeEnum CheckSum(unsigned long&) const { return kDataNotSupported; }
};

// Origin and normal fix the plane itself. They do not fix which way u and v run, and the two axis
// queries that would tell are optional.
class QVX_API IPlaneData : public ISurfaceData {
public:
    using ISurfaceData::ISurfaceData;
    virtual DataReturnCodeEnum Origin(double& x, double& y, double& z) const = 0;
    virtual DataReturnCodeEnum UnitNormal(double& x, double& y, double& z) const = 0;
    virtual DataReturnCodeEnum UAxis(double&, double&, double&) const { return kDataNotSupported; }
    virtual DataReturnCodeEnum VAxis_ex(double&, double&, double&) const { return kDataNotSupported; }
    void AcceptVisitor(SurfaceDataVisitor& visitor) const override { visitor.Visit(*this); }
};

// Cones and cylinders; a cylinder has half-angle 0. Angles are in degrees.
class QVX_API IConeData : public ISurfaceData {
public:
    using ISurfaceData::ISurfaceData;
    virtual DataReturnCodeEnum Origin(double& x, double& y, double& z) const = 0;
    virtual DataReturnCodeEnum Axis(double& x, double& y, double& z) const = 0;
    // Along the major radius at the origin, its length the radius.
    virtual DataReturnCodeEnum MajorAxis(double& x, double& y, double& z) const = 0;
    virtual DataReturnCodeEnum RadiusRatio(double& ratio) const = 0;
    // Convert before using the standard trigonometric functions, which take radians: 45 degrees is
    // about 0.785.
    virtual DataReturnCodeEnum HalfAngle(double& degrees) const = 0;
    virtual DataReturnCodeEnum Expanding_ex(bool&) const { return kDataNotSupported; }
    virtual DataReturnCodeEnum Hollow_ex(bool&) const { return kDataNotSupported; }
    // Optional, so a half-angle of 0 from HalfAngle is the test for a cylinder that does not
    // depend on an override.
    virtual DataReturnCodeEnum IsCylindrical_ex(bool&) const { return kDataNotSupported; }
    virtual DataReturnCodeEnum Approximated_ex(bool&) const { return kDataNotSupported; }
    virtual DataReturnCodeEnum OriginUDerivativeDirection_ex(double&, double&, double&) const {
        return kDataNotSupported;
    }
    virtual DataReturnCodeEnum OriginVDerivativeDirection_ex(double&, double&, double&) const {
        return kDataNotSupported;
    }
    virtual DataReturnCodeEnum IsVEllipseSectionDirection(bool&) const { return kDataNotSupported; }
    virtual DataReturnCodeEnum BaseEllipseRange(Interval&) const { return kDataNotSupported; }
    virtual DataReturnCodeEnum IsRightHandCoordSystem(bool&) const { return kDataNotSupported; }
    virtual DataReturnCodeEnum UParameterScale(double&) const { return kDataNotSupported; }
    void AcceptVisitor(SurfaceDataVisitor& visitor) const override { visitor.Visit(*this); }
};

// Centre, radius and two axes are mandatory. The third axis and the ranges may be unsupported.
class QVX_API ISphereData : public ISurfaceData {
public:
    using ISurfaceData::ISurfaceData;
    virtual DataReturnCodeEnum Radius(double& radius) const = 0;
    virtual DataReturnCodeEnum Center(double& x, double& y, double& z) const = 0;
    virtual DataReturnCodeEnum UAxis(double& x, double& y, double& z) const = 0;
    virtual DataReturnCodeEnum Axis(double& x, double& y, double& z) const = 0;
    virtual DataReturnCodeEnum Hollow_ex(bool&) const { return kDataNotSupported; }
    virtual DataReturnCodeEnum VAxis_ex(double&, double&, double&) const { return kDataNotSupported; }
    virtual DataReturnCodeEnum IsVRevolveDirection(bool&) const { return kDataNotSupported; }
    // URange and VRange are independent of ParameterRange, which covers both directions in one
    // box; overriding one leaves the others at their defaults.
    virtual DataReturnCodeEnum URange(Interval&) const { return kDataNotSupported; }
    virtual DataReturnCodeEnum VRange(Interval&) const { return kDataNotSupported; }
    void AcceptVisitor(SurfaceDataVisitor& visitor) const override { visitor.Visit(*this); }
};

// The surface swept by moving a profile curve along a direction. The profile is read like any
// other curve, with a CurveDataVisitor.
class QVX_API IExtrudedSurfaceData : public ISurfaceData {
public:
    using ISurfaceData::ISurfaceData;
    virtual DataReturnCodeEnum ProfileCurve(std::unique_ptr<ICurveData>& curve) const = 0;
    virtual DataReturnCodeEnum Direction(double& x, double& y, double& z) const = 0;
    // When the limits are not available, the out-values stay unset; the mandatory profile and
    // direction do not bound the sweep by themselves.
    virtual DataReturnCodeEnum StartOfExtrusion(double&) const { return kDataNotAvailable; }
    virtual DataReturnCodeEnum EndOfExtrusion(double&) const { return kDataNotAvailable; }
    void AcceptVisitor(SurfaceDataVisitor& visitor) const override { visitor.Visit(*this); }
};

// The surface swept by turning a profile curve about an axis, given as a point and a direction. It
// has no angle query of its own; limits can come only from the general ParameterRange, if
// supported.
class QVX_API IRevolvedSurfaceData : public ISurfaceData {
public:
    using ISurfaceData::ISurfaceData;
    virtual DataReturnCodeEnum ProfileCurve(std::unique_ptr<ICurveData>& curve) const = 0;
    virtual DataReturnCodeEnum AxisPoint(double& x, double& y, double& z) const = 0;
    virtual DataReturnCodeEnum AxisDirection(double& x, double& y, double& z) const = 0;
    void AcceptVisitor(SurfaceDataVisitor& visitor) const override { visitor.Visit(*this); }
};

// The two-direction form of INurbsCurveData, with degree, knots and counts asked separately for u
// and v.
class QVX_API INurbsSurfaceData : public ISurfaceData {
public:
    using ISurfaceData::ISurfaceData;
    virtual DataReturnCodeEnum DegreeU(int& degree) const = 0;
    virtual DataReturnCodeEnum DegreeV(int& degree) const = 0;
    virtual DataReturnCodeEnum NumKnotsU(int& count) const = 0;
    virtual DataReturnCodeEnum NumKnotsV(int& count) const = 0;
    virtual DataReturnCodeEnum NumControlPointsU(int& count) const = 0;
    // The net holds the product of both counts. With 3 points in u and 5 in v there are 15, and
    // with v running fastest the point u = 1, v = 2 is number 1 * 5 + 2 = 7, counted from 0.
    virtual DataReturnCodeEnum NumControlPointsV(int& count) const = 0;
    virtual DataReturnCodeEnum IsRational(bool& rational) const = 0;
    virtual DataReturnCodeEnum KnotU(int index, double& knot) const = 0;
    virtual DataReturnCodeEnum KnotV(int index, double& knot) const = 0;
    // Cartesian point and weight; u outer, v inner.
    virtual DataReturnCodeEnum ControlPoint(int u, int v, double& x, double& y, double& z,
                                            double& w) const = 0;
    virtual DataReturnCodeEnum ControlPointTable(const double*& table) const {
        // A null table with success tells the caller to read the points singly through
        // ControlPoint.
        table = nullptr;
        return kDataSuccess;
    }
    virtual DataReturnCodeEnum OriginalSurfaceData(std::unique_ptr<ISurfaceData>&) const {
        return kDataNotSupported;
    }
    void AcceptVisitor(SurfaceDataVisitor& visitor) const override { visitor.Visit(*this); }
};

// A parameter rectangle cut from another surface, with a reversal flag for each direction. The
// basis can be any surface kind, so it needs its own AcceptVisitor call.
class QVX_API ISubsettedSurfData : public ISurfaceData {
public:
    using ISurfaceData::ISurfaceData;
    virtual DataReturnCodeEnum BasisSurface(std::unique_ptr<ISurfaceData>& basis) const = 0;
    virtual DataReturnCodeEnum IsUReversed(bool& reversed) const = 0;
    virtual DataReturnCodeEnum IsVReversed(bool& reversed) const = 0;
    // The order is both u limits, then both v limits. All four have the same type, so swapped
    // arguments compile without complaint.
    virtual DataReturnCodeEnum SubsetRange(double& uMin, double& uMax, double& vMin, double& vMax) const = 0;
    void AcceptVisitor(SurfaceDataVisitor& visitor) const override { visitor.Visit(*this); }
};

// Styles and persistent ids of a body's faces and edges, by sub-entity id.
class QVX_API ISubEntityStyles {
public:
    virtual ~ISubEntityStyles();
    // By default the map is left as it was passed in, so use its content only after
    // kValueSpecified.
    virtual IsValueSpecifiedEnum StylesMap(std::map<unsigned long, IdSet>&) const {
        return kValueNotSpecified;
    }
};

class QVX_API ISubObjectPersistentIds {
public:
    virtual ~ISubObjectPersistentIds();
    // Success is the non-zero value here: kValueSpecified is 1, while kDataSuccess is 0. A truth
    // test copied from the data queries would therefore be inverted.
    virtual IsValueSpecifiedEnum PersistentIDsMap(std::map<unsigned long, UTF8String>&) const {
        return kValueNotSpecified;
    }
};

// A solid or sheet body, read through its data interfaces.
class QVX_API IBrep : public IGeometry, public ISubEntityStyles, public ISubObjectPersistentIds {
public:
    QVX_ACCEPT(IBrep)
    // The body's own data; it belongs to the body.
    virtual const IBodyData* BodyData() const = 0;
    // 2 manifold solid, 3 one open shell, 4 several shells or a single surface.
    virtual int BrepType() const { return 0; }
    // Forwards to the virtual BrepType, so overriding that one changes both answers, while
    // overriding this one leaves BrepType as it was.
    virtual int BrepType_ex() const { return BrepType(); }
};

} // namespace QVX
