/*
 * Rebuilds a body, read through the data interfaces, as Open CASCADE topology. BuildShape picks a
 * tolerance and hands the body to one Rebuild, which descends from lumps through shells, faces and
 * loops to edges and vertices, while two visitors turn curve and surface data into kernel
 * geometry. Vertices and edges are cached by id so that neighbouring faces meet in the same
 * objects, and a shared context records replacements made while fixing a face. Shells and solids
 * are fixed only after the faces of their lump exist. Required data that is missing or unusable
 * ends the rebuild with a GeneralException.
 */
#include "platform/qvx/solids/brep_shape.h"

#include "platform/qvx/api/exceptions.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepLib.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <ElCLib.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_Circle.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Ellipse.hxx>
#include <Geom_Line.hxx>
#include <Geom_Plane.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Geom_SphericalSurface.hxx>
#include <Geom_SurfaceOfLinearExtrusion.hxx>
#include <Geom_SurfaceOfRevolution.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <Precision.hxx>
#include <ShapeAnalysis_Curve.hxx>
#include <ShapeBuild_ReShape.hxx>
#include <ShapeFix_Face.hxx>
#include <ShapeFix_Shape.hxx>
#include <ShapeFix_Shell.hxx>
#include <ShapeFix_Solid.hxx>
#include <Standard_Failure.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Pln.hxx>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace QVX::Solids {

namespace {

[[noreturn]] void Fail(const std::string& what) {
    throw GeneralException(UTF8String("The body cannot be rebuilt: " + what + "."));
}

// Treats an answer other than kDataSuccess as fatal, so once it returns, the query's out
// parameters can be used. The text completes the message: "knot" gives "The body cannot be
// rebuilt: no knot."
void Expect(DataReturnCodeEnum answer, const char* what) {
    if (answer != kDataSuccess)
        Fail(std::string("no ") + what);
}

double Finite(double value, const char* what) {
    if (!std::isfinite(value))
        Fail(std::string(what) + " is not finite");
    return value;
}

template <typename Data>
gp_XYZ Triple(const Data& data, DataReturnCodeEnum (Data::*query)(double&, double&, double&) const,
              const char* what) {
    double x = 0, y = 0, z = 0;
    Expect((data.*query)(x, y, z), what);
    return {Finite(x, what), Finite(y, what), Finite(z, what)};
}

gp_Dir Direction(const gp_XYZ& v, const char* what) {
    // gp_Dir normalises its input and throws on a zero vector, so the length is tested first to
    // give the rebuild's own message.
    if (v.Modulus() <= gp::Resolution())
        Fail(std::string(what) + " has no direction");
    return gp_Dir(v);
}

// A flat knot list (each knot repeated by its multiplicity) as distinct knots and multiplicities.
void DistinctKnots(const std::vector<double>& flat, TColStd_Array1OfReal& knots,
                   TColStd_Array1OfInteger& mults) {
    // Example: 0, 0, 0, 1, 2, 2, 2 becomes knots 0, 1, 2 with multiplicities 3, 1, 3. Knots merge
    // only when exactly equal, and only with the one before, so the list must not decrease.
    std::vector<double> values;
    std::vector<int> counts;
    for (const double k : flat) {
        if (!values.empty() && k < values.back())
            Fail("the knots decrease");
        if (!values.empty() && k == values.back())
            ++counts.back();
        else {
            values.push_back(k);
            counts.push_back(1);
        }
    }
    if (values.size() < 2)
        Fail("a spline has fewer than two distinct knots");
    knots.Resize(1, static_cast<int>(values.size()), false);
    mults.Resize(1, static_cast<int>(values.size()), false);
    for (std::size_t i = 0; i < values.size(); ++i) {
        knots(static_cast<int>(i) + 1) = values[i];
        mults(static_cast<int>(i) + 1) = counts[i];
    }
}

std::vector<double> FlatKnots(int count, const std::function<DataReturnCodeEnum(int, double&)>& knot) {
    std::vector<double> flat;
    for (int i = 0; i < count; ++i) {
        double k = 0;
        Expect(knot(i, k), "knot");
        flat.push_back(Finite(k, "a knot"));
    }
    return flat;
}

// A zero or negative weight could make the denominator of a rational spline vanish, so only
// positive finite weights pass.
double Weight(double w) {
    if (!(w > 0) || !std::isfinite(w))
        Fail("a spline weight is not positive and finite");
    return w;
}

// Kernel failures while a curve or surface is made become the rebuild's own.
template <typename Make>
auto Guarded(const char* what, Make make) {
    try {
        return make();
    } catch (const Standard_Failure& failure) {
        Fail(std::string(what) + ": " + failure.GetMessageString());
    }
}

// Turns curve data into a kernel curve by double dispatch: the data calls the Visit for its own
// kind, which leaves the result in made. If made is still null afterwards, MakeCurve reports an
// unknown kind.
class CurveMaker : public CurveDataVisitor {
public:
    Handle(Geom_Curve) made;

    void Visit(const IStraightData& line) override {
        const gp_XYZ origin = Triple(line, &IStraightData::Origin, "line origin");
        made = new Geom_Line(gp_Pnt(origin),
                             Direction(Triple(line, &IStraightData::Direction, "line direction"), "a line"));
    }

    void Visit(const IEllipseData& ellipse) override {
        const gp_Pnt center(Triple(ellipse, &IEllipseData::Center, "ellipse centre"));
        const gp_Dir normal =
            Direction(Triple(ellipse, &IEllipseData::UnitNormal, "ellipse normal"), "a normal");
        const gp_XYZ major = Triple(ellipse, &IEllipseData::MajorAxis, "ellipse axis");
        double ratio = 0;
        Expect(ellipse.RadiusRatio(ratio), "radius ratio");
        // The length of the major axis vector is the radius along it; the ratio is that radius
        // divided by the other one.
        const double radius = major.Modulus();
        if (!(ratio > 0) || !std::isfinite(ratio) || !(radius > 0))
            Fail("an ellipse has no size");
        made = Guarded("an ellipse", [&]() -> Handle(Geom_Curve) {
            const gp_Dir x = Direction(major, "an ellipse axis");
            if (ratio == 1.0)
                return new Geom_Circle(gp_Ax2(center, normal, x), radius);
            // Geom_Ellipse needs its first radius to be the larger. Radius 4 with ratio 2 gives 4
            // along x and 2 across; radius 2 with ratio 0.5 gives 4 across and 2 along x. Turning
            // the axes shifts the parameter by a quarter turn, but Parameter finds edge ends by
            // projection and so follows.
            if (ratio > 1.0)
                return new Geom_Ellipse(gp_Ax2(center, normal, x), radius, radius / ratio);
            // The longer radius runs along the other axis.
            return new Geom_Ellipse(gp_Ax2(center, normal, normal.Crossed(x)), radius / ratio, radius);
        });
    }

    void Visit(const INurbsCurveData& spline) override {
        int degree = 0, knotCount = 0, poleCount = 0;
        bool rational = false;
        Expect(spline.Degree(degree), "degree");
        Expect(spline.NumKnots(knotCount), "knot count");
        Expect(spline.NumControlPoints(poleCount), "control point count");
        Expect(spline.IsRational(rational), "rational flag");
        // A flat knot list holds one knot per control point plus degree + 1: a cubic with 4
        // control points needs 8 knots. Checked before the arrays are sized from these counts.
        if (degree < 1 || poleCount < degree + 1 || knotCount != poleCount + degree + 1)
            Fail("a spline curve's degree, knots and control points do not agree");
        TColgp_Array1OfPnt poles(1, poleCount);
        TColStd_Array1OfReal weights(1, poleCount);
        for (int i = 0; i < poleCount; ++i) {
            double x = 0, y = 0, z = 0, w = 1;
            Expect(spline.ControlPoint(i, x, y, z, w), "control point");
            poles(i + 1) = gp_Pnt(Finite(x, "a control point"), Finite(y, "a control point"),
                                  Finite(z, "a control point"));
            weights(i + 1) = rational ? Weight(w) : 1.0;
        }
        TColStd_Array1OfReal knots;
        TColStd_Array1OfInteger mults;
        DistinctKnots(FlatKnots(knotCount, [&](int i, double& k) { return spline.Knot(i, k); }), knots,
                      mults);
        made = Guarded("a spline curve", [&]() -> Handle(Geom_Curve) {
            return rational ? new Geom_BSplineCurve(poles, weights, knots, mults, degree)
                            : new Geom_BSplineCurve(poles, knots, mults, degree);
        });
    }

    // Only the basis matters: the edges and faces that use the curve bound it.
    void Visit(const ITrimmedCurveData& trimmed) override {
        // The basis gets its own maker, so a trimmed curve of a trimmed curve unwinds to the
        // innermost one. A basis that yields nothing leaves made null for MakeCurve to report.
        std::unique_ptr<ICurveData> basis;
        Expect(trimmed.BasisCurve(basis), "basis curve");
        CurveMaker maker;
        basis->AcceptVisitor(maker);
        made = maker.made;
    }
};

Handle(Geom_Curve) MakeCurve(const ICurveData& data) {
    CurveMaker maker;
    data.AcceptVisitor(maker);
    if (maker.made.IsNull())
        Fail("a curve of unknown kind");
    return maker.made;
}

// Works as CurveMaker does, and calls MakeCurve for the profiles of swept surfaces. Apart from
// subsets nothing is trimmed here; the loops added in Face bound the surface.
class SurfaceMaker : public SurfaceDataVisitor {
public:
    Handle(Geom_Surface) made;

    void Visit(const IPlaneData& plane) override {
        made = new Geom_Plane(
            gp_Pln(gp_Pnt(Triple(plane, &IPlaneData::Origin, "plane origin")),
                   Direction(Triple(plane, &IPlaneData::UnitNormal, "plane normal"), "a plane")));
    }

    void Visit(const IConeData& cone) override {
        const gp_Pnt origin(Triple(cone, &IConeData::Origin, "cone origin"));
        const gp_Dir axis = Direction(Triple(cone, &IConeData::Axis, "cone axis"), "a cone axis");
        const gp_XYZ major = Triple(cone, &IConeData::MajorAxis, "cone radius");
        double ratio = 0, degrees = 0;
        Expect(cone.RadiusRatio(ratio), "radius ratio");
        Expect(cone.HalfAngle(degrees), "half-angle");
        // The kernel's cones and cylinders are circular, so only a ratio of exactly 1 can be
        // represented.
        if (ratio != 1.0)
            Fail("an elliptic cone");
        // The half-angle comes in degrees and the kernel takes radians: 45 becomes about 0.785.
        // The length of the major axis vector is the radius of the circle at the origin.
        const double radius = major.Modulus(), angle = Finite(degrees, "a half-angle") * M_PI / 180.0;
        made = Guarded("a cone", [&]() -> Handle(Geom_Surface) {
            const gp_Ax3 frame(origin, axis, Direction(major, "a cone's major axis"));
            // The kernel refuses a cone with a zero half-angle, so a straight one becomes a
            // cylinder with the same frame and radius.
            if (std::fabs(angle) <= Precision::Angular())
                return new Geom_CylindricalSurface(frame, radius);
            return new Geom_ConicalSurface(frame, angle, radius);
        });
    }

    void Visit(const ISphereData& sphere) override {
        double radius = 0;
        Expect(sphere.Radius(radius), "radius");
        const gp_Pnt center(Triple(sphere, &ISphereData::Center, "sphere centre"));
        const gp_Dir axis = Direction(Triple(sphere, &ISphereData::Axis, "sphere axis"), "a sphere axis");
        const gp_Dir u = Direction(Triple(sphere, &ISphereData::UAxis, "sphere U axis"), "a sphere U axis");
        made = Guarded("a sphere", [&]() -> Handle(Geom_Surface) {
            // The U axis sets where longitude starts. gp_Ax3 makes it square to the axis and
            // throws when the two are parallel, which Guarded reports.
            return new Geom_SphericalSurface(gp_Ax3(center, axis, u), Finite(radius, "a radius"));
        });
    }

    void Visit(const IExtrudedSurfaceData& extruded) override {
        std::unique_ptr<ICurveData> profile;
        Expect(extruded.ProfileCurve(profile), "profile curve");
        const Handle(Geom_Curve) curve = MakeCurve(*profile);
        const gp_Dir direction =
            Direction(Triple(extruded, &IExtrudedSurfaceData::Direction, "extrusion"), "an extrusion");
        made = new Geom_SurfaceOfLinearExtrusion(curve, direction);
    }

    void Visit(const IRevolvedSurfaceData& revolved) override {
        std::unique_ptr<ICurveData> profile;
        Expect(revolved.ProfileCurve(profile), "profile curve");
        const Handle(Geom_Curve) curve = MakeCurve(*profile);
        const gp_Ax1 axis(
            gp_Pnt(Triple(revolved, &IRevolvedSurfaceData::AxisPoint, "axis point")),
            Direction(Triple(revolved, &IRevolvedSurfaceData::AxisDirection, "axis"), "an axis"));
        made = new Geom_SurfaceOfRevolution(curve, axis);
    }

    void Visit(const INurbsSurfaceData& spline) override {
        int degreeU = 0, degreeV = 0, knotsU = 0, knotsV = 0, countU = 0, countV = 0;
        bool rational = false;
        Expect(spline.DegreeU(degreeU), "degree");
        Expect(spline.DegreeV(degreeV), "degree");
        Expect(spline.NumKnotsU(knotsU), "knot count");
        Expect(spline.NumKnotsV(knotsV), "knot count");
        Expect(spline.NumControlPointsU(countU), "control point count");
        Expect(spline.NumControlPointsV(countV), "control point count");
        Expect(spline.IsRational(rational), "rational flag");
        // Each direction follows the same rule as a curve: degrees 3 and 1 with 4 by 2 control
        // points need 8 knots in U and 4 in V.
        if (degreeU < 1 || degreeV < 1 || countU < degreeU + 1 || countV < degreeV + 1 ||
            knotsU != countU + degreeU + 1 || knotsV != countV + degreeV + 1)
            Fail("a spline surface's degrees, knots and control points do not agree");
        TColgp_Array2OfPnt poles(1, countU, 1, countV);
        TColStd_Array2OfReal weights(1, countU, 1, countV);
        for (int u = 0; u < countU; ++u)
            for (int v = 0; v < countV; ++v) {
                double x = 0, y = 0, z = 0, w = 1;
                Expect(spline.ControlPoint(u, v, x, y, z, w), "control point");
                poles(u + 1, v + 1) = gp_Pnt(Finite(x, "a control point"), Finite(y, "a control point"),
                                             Finite(z, "a control point"));
                weights(u + 1, v + 1) = rational ? Weight(w) : 1.0;
            }
        TColStd_Array1OfReal uKnots, vKnots;
        TColStd_Array1OfInteger uMults, vMults;
        DistinctKnots(FlatKnots(knotsU, [&](int i, double& k) { return spline.KnotU(i, k); }), uKnots,
                      uMults);
        DistinctKnots(FlatKnots(knotsV, [&](int i, double& k) { return spline.KnotV(i, k); }), vKnots,
                      vMults);
        made = Guarded("a spline surface", [&]() -> Handle(Geom_Surface) {
            return new Geom_BSplineSurface(poles, weights, uKnots, vKnots, uMults, vMults, degreeU, degreeV);
        });
    }

    void Visit(const ISubsettedSurfData& subset) override {
        std::unique_ptr<ISurfaceData> basis;
        Expect(subset.BasisSurface(basis), "basis surface");
        SurfaceMaker maker;
        basis->AcceptVisitor(maker);
        double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
        Expect(subset.SubsetRange(u0, u1, v0, v1), "subset range");
        made = Guarded("a subsetted surface", [&]() -> Handle(Geom_Surface) {
            // A null basis is handed on as null, so that MakeSurface reports an unknown kind; the
            // trimmed surface needs a real one.
            if (maker.made.IsNull())
                return maker.made;
            return new Geom_RectangularTrimmedSurface(maker.made, u0, u1, v0, v1);
        });
    }
};

Handle(Geom_Surface) MakeSurface(const ISurfaceData& data) {
    SurfaceMaker maker;
    data.AcceptVisitor(maker);
    if (maker.made.IsNull())
        Fail("a surface of unknown kind");
    return maker.made;
}

// Builds the kernel topology of one body, sharing vertices and edges by their ids.
class Rebuild {
public:
    // One object serves one body: the caches are keyed by id alone, and another body may use the
    // same id for a different edge or vertex.
    explicit Rebuild(double tolerance) : m_tolerance(tolerance), m_context(new ShapeBuild_ReShape) {}

    TopoDS_Shape Body(const IBrep& brep) {
        TopoDS_Compound result;
        m_builder.MakeCompound(result);
        const IBodyData* body = brep.BodyData();
        if (!body)
            return result;
        const bool solid = brep.BrepType() == 2;
        int lumps = 0;
        Expect(body->NumLumps(lumps), "lump count");
        for (int i = 0; i < lumps; ++i) {
            std::unique_ptr<ILumpData> lump;
            Expect(body->Lump(i, lump), "lump");
            std::vector<TopoDS_Shell> shells;
            int count = 0;
            lump->NumShells(count); // a lump without shells answers 1 with 0
            for (int s = 0; s < count; ++s) {
                std::unique_ptr<IShellData> shell;
                Expect(lump->Shell(s, shell), "shell");
                shells.push_back(Shell(*shell));
            }
            // The shells of a lump are finished together, because a solid with a void has an outer
            // and an inner shell that must end up in one solid.
            for (const TopoDS_Shape& piece : Finish(shells, solid))
                m_builder.Add(result, piece);
        }
        return result;
    }

private:
    TopoDS_Shell Shell(const IShellData& data) {
        TopoDS_Shell shell;
        m_builder.MakeShell(shell);
        int faces = 0;
        // A failing face count leaves the shell empty and does not end the rebuild.
        if (data.NumFaces(faces) != kDataSuccess)
            return shell;
        for (int f = 0; f < faces; ++f) {
            std::unique_ptr<IFaceData> face;
            Expect(data.Face(f, face), "face");
            m_builder.Add(shell, Face(*face));
        }
        return shell;
    }

    TopoDS_Face Face(const IFaceData& data) {
        std::unique_ptr<ISurfaceData> surfaceData;
        Expect(data.Surface(surfaceData), "surface");
        TopoDS_Face face;
        m_builder.MakeFace(face, MakeSurface(*surfaceData), m_tolerance);
        int loops = 0;
        Expect(data.NumLoops(loops), "loop count");
        for (int l = 0; l < loops; ++l) {
            std::unique_ptr<ILoopData> loop;
            Expect(data.Loop(l, loop), "loop");
            bool reversed = false;
            Expect(data.IsLoopReversed(l, reversed), "loop orientation");
            // The wire is new for each loop, but its edges come from the cache, so faces along one
            // edge refer to the same edge. Reversing the wire flips its orientation flag and
            // leaves the shared edges untouched.
            const TopoDS_Wire wire = Wire(*loop);
            m_builder.Add(face, reversed ? TopoDS::Wire(wire.Reversed()) : wire);
        }
        // Parameter curves, seams, poles and the outer wire's sense come from the kernel.
        ShapeFix_Face fix(face);
        // Fixing one face may replace an edge or vertex that its neighbours use too. The shared
        // context records such replacements and Finish applies them to the whole shell; with
        // separate contexts the neighbours could lose their common edge.
        fix.SetContext(m_context);
        fix.SetPrecision(m_tolerance);
        fix.SetMaxTolerance(MaxTolerance());
        Guarded("a face", [&] { return fix.Perform(); });
        return fix.Face();
    }

    TopoDS_Wire Wire(const ILoopData& data) {
        TopoDS_Wire wire;
        m_builder.MakeWire(wire);
        int coedges = 0;
        Expect(data.NumCoEdges(coedges), "coedge count");
        for (int c = 0; c < coedges; ++c) {
            std::unique_ptr<ICoEdgeData> coedge;
            Expect(data.CoEdge(c, coedge), "coedge");
            std::unique_ptr<IEdgeData> edge;
            Expect(coedge->Edge(edge), "edge");
            // Edge returns the edge in its own start-to-end sense, so the coedge alone decides
            // which way it runs in this loop.
            const TopoDS_Edge made = Edge(*edge);
            m_builder.Add(wire, coedge->IsReversed() ? TopoDS::Edge(made.Reversed()) : made);
        }
        return wire;
    }

    TopoDS_Vertex Vertex(const IVertexData& data) {
        const unsigned long id = data.VertexId();
        // An id of 0 means no identity: such a vertex is built anew at each call and not shared.
        // For other ids the first point read stands, and later data with the same id is not
        // queried for its point.
        if (id != 0)
            if (const auto known = m_vertices.find(id); known != m_vertices.end())
                return known->second;
        const gp_Pnt point(Triple(data, &IVertexData::Point, "vertex point"));
        TopoDS_Vertex vertex;
        m_builder.MakeVertex(vertex, point, m_tolerance);
        if (id != 0)
            m_vertices.emplace(id, vertex);
        return vertex;
    }

    // The parameter of the vertex on the curve; its tolerance grows to cover a small distance.
    double Parameter(const Handle(Geom_Curve) & curve, const TopoDS_Vertex& vertex) {
        const gp_Pnt point = BRep_Tool::Pnt(vertex);
        gp_Pnt projected;
        double parameter = 0;
        const double distance =
            ShapeAnalysis_Curve().Project(curve, point, m_tolerance, projected, parameter, false);
        // With a body tolerance of 0.001 the limit is 1: a vertex 0.5 away is accepted and its
        // tolerance grows to 0.505, while one 2 away ends the rebuild. The negated comparison also
        // refuses a NaN distance.
        if (!(distance <= MaxTolerance()))
            Fail("a vertex lies off its edge's curve");
        if (distance > BRep_Tool::Tolerance(vertex))
            m_builder.UpdateVertex(vertex, distance * 1.01);
        return parameter;
    }

    // The edge runs from its start vertex to its end vertex; stored that way, whatever the curve's sense.
    TopoDS_Edge Edge(const IEdgeData& data) {
        const unsigned long id = data.EdgeId();
        if (id != 0)
            if (const auto known = m_edges.find(id); known != m_edges.end())
                return known->second;
        std::unique_ptr<ICurveData> curveData;
        Expect(data.Curve(curveData), "edge curve");
        const Handle(Geom_Curve) curve = MakeCurve(*curveData);
        std::unique_ptr<IVertexData> startData, endData;
        TopoDS_Edge edge;
        // Both vertices are needed; if either is missing, the edge is taken as the whole curve, as
        // with a full circle.
        if (data.StartVertex(startData) == kDataSuccess && data.EndVertex(endData) == kDataSuccess) {
            const TopoDS_Vertex start = Vertex(*startData), end = Vertex(*endData);
            double first = Parameter(curve, start), last = Parameter(curve, end);
            bool backwards = false;
            // On a periodic curve the end is moved ahead of the start, so the edge runs with the
            // curve. On a circle with the start at 270 degrees and the end at 90, last becomes
            // 450.
            if (curve->IsPeriodic()) {
                last = ElCLib::InPeriod(last, first, first + curve->Period());
                // Equal ends mean a full turn, not an edge of no length: both at 90 degrees gives
                // the range 90 to 450.
                if (last - first <= Precision::PConfusion())
                    last += curve->Period();
            } else if (start.IsSame(end) && curve->IsClosed()) {
                // Both ends project to the same point of a closed curve, so projection cannot tell
                // its start from its end and the whole range is used. IsSame holds when both ends
                // came from one cached vertex.
                first = curve->FirstParameter();
                last = curve->LastParameter();
            } else if (last < first) {
                // The kernel wants first below last. On a line with the start at 5 and the end at
                // 2, the edge is made from 2 to 5 with the vertices swapped, then reversed, so it
                // still runs from start to end.
                std::swap(first, last);
                backwards = true;
            }
            BRepBuilderAPI_MakeEdge make(curve, backwards ? end : start, backwards ? start : end, first,
                                         last);
            if (!make.IsDone())
                Fail("an edge does not fit between its vertices");
            edge = backwards ? TopoDS::Edge(make.Edge().Reversed()) : make.Edge();
        } else {
            // An edge made from the curve alone takes the curve's own range, which on a line would
            // have no ends.
            if (Precision::IsInfinite(curve->FirstParameter()) ||
                Precision::IsInfinite(curve->LastParameter()))
                Fail("an edge without vertices lies on an unbounded curve");
            BRepBuilderAPI_MakeEdge make(curve);
            if (!make.IsDone())
                Fail("an edge without vertices");
            edge = make.Edge();
        }
        // Raises the edge from the kernel's default tolerance to the body's; a larger one already
        // there is kept.
        m_builder.UpdateEdge(edge, m_tolerance);
        if (id != 0)
            m_edges.emplace(id, edge);
        return edge;
    }

    // Faces of a shell facing one way; a lump of a manifold body becomes a solid facing outwards.
    std::vector<TopoDS_Shape> Finish(const std::vector<TopoDS_Shell>& shells, bool solid) {
        std::vector<TopoDS_Shape> pieces;
        std::vector<TopoDS_Shell> fixed;
        for (const TopoDS_Shell& raw : shells) {
            // Must come before the shell is fixed: ShapeFix_Shell finds neighbours by their shared
            // edges, so the replaced edges have to be in place.
            const TopoDS_Shape applied = m_context->Apply(raw);
            ShapeFix_Shell fix(TopoDS::Shell(applied));
            fix.SetPrecision(m_tolerance);
            fix.SetMaxTolerance(MaxTolerance());
            Guarded("a shell", [&] { return fix.Perform(); });
            // Fixing may split a shell whose faces cannot all be turned one way, so the result is
            // searched for shells and not taken as a single one.
            for (TopExp_Explorer it(fix.Shape(), TopAbs_SHELL); it.More(); it.Next())
                fixed.push_back(TopoDS::Shell(it.Current()));
        }
        if (!solid || fixed.empty())
            return {fixed.begin(), fixed.end()};
        TopoDS_Solid body;
        m_builder.MakeSolid(body);
        for (const TopoDS_Shell& shell : fixed)
            m_builder.Add(body, shell);
        ShapeFix_Solid fix(body);
        fix.SetPrecision(m_tolerance);
        fix.SetMaxTolerance(MaxTolerance());
        Guarded("a solid", [&] { return fix.Perform(); });
        TopoDS_Shape result = fix.Shape();
        for (TopExp_Explorer it(result, TopAbs_SOLID); it.More(); it.Next()) {
            TopoDS_Solid piece = TopoDS::Solid(it.Current());
            // Turns the solid round if it encloses infinite space, so that its faces point away
            // from the material. It changes its argument, hence the named copy.
            BRepLib::OrientClosedSolid(piece);
            pieces.push_back(piece);
        }
        // If fixing left no solid, whatever it gave is kept, so the lump does not vanish from the
        // result.
        if (pieces.empty())
            pieces.push_back(result);
        return pieces;
    }

    // The most a tolerance may grow during fixing and vertex projection: a thousand times the
    // body's, but at least 1e-4. A tolerance of 1e-7 gives 1e-4, and 0.001 gives 1.
    double MaxTolerance() const { return std::max(1e3 * m_tolerance, 1e-4); }

    double m_tolerance;
    BRep_Builder m_builder;
    Handle(ShapeBuild_ReShape) m_context;
    // Both maps last for the whole body, so sharing also works across shells and lumps.
    std::map<unsigned long, TopoDS_Vertex> m_vertices;
    std::map<unsigned long, TopoDS_Edge> m_edges;
};

} // namespace

TopoDS_Shape BuildShape(const IBrep& brep) {
    const double given = brep.LinearTolerance();
    // A zero, negative, NaN or infinite tolerance is replaced by the kernel's default of 1e-7. The
    // choice matters throughout, since vertex and edge tolerances and the limit in MaxTolerance
    // derive from it.
    const double tolerance = given > 0 && std::isfinite(given) ? given : Precision::Confusion();
    TopoDS_Shape shape = Rebuild(tolerance).Body(brep);
    // The compound is checked as a whole and the general repair runs only when that fails, so a
    // valid body is returned just as Rebuild made it.
    if (!BRepCheck_Analyzer(shape).IsValid()) {
        ShapeFix_Shape fix(shape);
        fix.SetPrecision(tolerance);
        Guarded("a body", [&] { return fix.Perform(); });
        shape = fix.Shape();
    }
    return shape;
}

} // namespace QVX::Solids
