// The curves and NURBS writers through the exporter. Written Bezier segments, B-spline curves and
// NURBS patches are rebuilt in OpenCASCADE and evaluated against the host's own shapes.

#include "cachewrite/tests/shape_export.h"

#include "platform/zkernel/inode.h"
#include "platform/zkernel/shape.h"
#include "platform/zsurfedit/nurbs_set.h"

#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_BezierCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>

namespace cachewrite {
namespace {

using namespace cachewrite_test;

// Exports small JSON scenes to Alembic archives, reads the archives back and compares them with
// the same scene in the host. A test passes scene text and option lines to Export, picks values by
// object path and property, and checks them against literals or rebuilds the geometry in
// OpenCASCADE. WrittenCurve does the rebuilding for B-spline curves, with Knots converting the
// flat knot vector. The scene stays loaded after Export, so tests can then fetch the node and
// evaluate the object that was written.
void ExpectNear(const gp_Pnt& p, const Point3& q, const std::string& what) {
    EXPECT_NEAR(p.X(), q.x, 1e-4) << what;
    EXPECT_NEAR(p.Y(), q.y, 1e-4) << what;
    EXPECT_NEAR(p.Z(), q.z, 1e-4) << what;
}

// A flat knot vector as OpenCASCADE's distinct knots and multiplicities.
void Knots(const std::vector<float>& flat, TColStd_Array1OfReal& knots, TColStd_Array1OfInteger& mults) {
    // Distinct values are gathered first because the output arrays need their final length before
    // they are filled. For [0,0,0,0,1,2,3,3,3,3] the result is knots 0, 1, 2, 3 with
    // multiplicities 4, 1, 1, 4.
    std::vector<double> k;
    std::vector<int> m;
    for (const float f : flat) {
        // A knot is compared with the last distinct one alone, so the flat vector has to be in
        // ascending order.
        if (!k.empty() && std::abs(k.back() - f) < 1e-9) {
            ++m.back();
        } else {
            k.push_back(f);
            m.push_back(1);
        }
    }
    knots.Resize(1, int(k.size()), false);
    mults.Resize(1, int(m.size()), false);
    for (size_t i = 0; i < k.size(); ++i) {
        knots(int(i) + 1) = k[i];
        mults(int(i) + 1) = m[i];
    }
}

// The written B-spline curve of one object at one sample.
Handle(Geom_BSplineCurve) WrittenCurve(const abcread::Archive& a, const std::string& object, uint64_t sample) {
    const auto p = Values<V3>(a, object, ".geom/P", sample);
    const auto flat = Values<float>(a, object, ".geom/.knots", sample);
    // A flat knot vector has as many entries as control points plus order, so the order is the
    // difference: 10 knots and 6 points give 4, a cubic. OpenCASCADE takes the degree, one less.
    const int order = int(flat.size() - p.size());
    TColgp_Array1OfPnt poles(1, int(p.size()));
    for (size_t i = 0; i < p.size(); ++i)
        poles(int(i) + 1) = gp_Pnt(p[i].x, p[i].y, p[i].z);
    TColStd_Array1OfReal knots(1, 1);
    TColStd_Array1OfInteger mults(1, 1);
    Knots(flat, knots, mults);
    if (const abcread::Property* w = Prop(a, object, ".geom/w")) {
        const auto wv = w->values<float>(sample);
        TColStd_Array1OfReal weights(1, int(wv.size()));
        for (size_t i = 0; i < wv.size(); ++i)
            weights(int(i) + 1) = wv[i];
        return new Geom_BSplineCurve(poles, weights, knots, mults, order - 1);
    }
    return new Geom_BSplineCurve(poles, knots, mults, order - 1);
}

// type, wrap, basis of a curves sample.
std::vector<int> TypeWrapBasis(const abcread::Archive& a, const std::string& object, uint64_t sample = 0) {
    const auto v = Values<uint8_t>(a, object, ".geom/curveBasisAndType", sample);
    // The sample holds four bytes, of which three are compared. Another size gives an empty
    // vector, which fails the comparison without reading past the end.
    return v.size() == 4 ? std::vector<int>{v[0], v[1], v[2]} : std::vector<int>();
}

using CurvesExport = cachewrite_test::ShapeExport;
// Sends splines down the Bezier route; the CV curve tests set the option to 1 or leave it out.
constexpr const char* kBezier = "ExportSplinesAsNURBS=0\n";

// Segments do not share vertices: three knots make two segments of four vertices, so 8 positions
// and not 7. A straight segment takes two. Type is 0 when all segments have four vertices, 1 when
// all have two, and 2 for a mix, which then needs a list of orders. A closed spline sets wrap and
// still writes its closing segment in full, as the rectangle's 4 times 2 positions show.
TEST_F(CurvesExport, EverySegmentIsACurveOfItsOwnAndClosedSplinesWrap) {
    struct Case {
        const char* name;
        const char* shape;
        std::vector<int32_t> counts;
        int type;
        size_t positions;
        std::vector<uint8_t> orders;
        int wrap;
    } cases[] = {
        {"open, curved", R"({"splines": [{"knots": [{"point": [0,0,0], "out": [1,1,0]}, {"point": [2,0,0], "in": [1,-1,0], "out": [3,1,0]},
                                                   {"point": [4,0,0], "in": [3,-1,0]}]}]})",
         {4, 4}, 0, 8, {}, 0},
        {"closed rectangle", R"({"type": "rectangle", "length": 2, "width": 4})", {2, 2, 2, 2}, 1, 8, {}, 1},
        {"closed ring", R"({"type": "circle", "radius": 2})", {4, 4, 4, 4}, 0, 16, {}, 1},
        {"line then curve", R"({"splines": [{"knots": [{"point": [0,0,0], "line": true}, {"point": [1,0,0], "out": [2,1,0]},
                                                      {"point": [3,0,0], "in": [2,2,0]}]}]})",
         {2, 4}, 2, 6, {2, 4}, 0},
        // One knot, closed: one curved segment from the knot round to itself.
        {"closed, one knot", R"({"splines": [{"closed": true, "knots": [{"point": [1,0,0], "in": [0,-1,0], "out": [0,1,0]}]}]})",
         {4}, 0, 4, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto a = Export(std::string(R"({"animation": {"start": 0, "end": 0}, "shapes": {"s": )") + c.shape +
                                  R"(}, "nodes": [{"name": "S", "shape": "s"}]})",
                              kBezier, std::string(c.name) + ".abc");
        EXPECT_EQ(Values<int32_t>(*a, "/S/S", ".geom/nVertices"), c.counts);
        EXPECT_EQ(TypeWrapBasis(*a, "/S/S"), (std::vector<int>{c.type, c.wrap, 1}));
        EXPECT_EQ(Values<V3>(*a, "/S/S", ".geom/P").size(), c.positions);
        EXPECT_EQ(Prop(*a, "/S/S", ".geom/.orders") != nullptr, !c.orders.empty());
        if (!c.orders.empty()) {
            EXPECT_EQ(Values<uint8_t>(*a, "/S/S", ".geom/.orders"), c.orders);
        }
        EXPECT_EQ(Values<float>(*a, "/S/S", ".geom/width"), std::vector<float>{0.1f});
        EXPECT_EQ(a->object("/S/S")->metaDataMap.count("is_bezier_group"), 0u);
    }
}

// The one knot is both start and end of the segment, and both routes have to arrive at the same
// curve.
TEST_F(CurvesExport, AClosedSplineOfOneKnotIsOneSegmentByEitherRoute) {
    const std::string scene =
        R"({"animation": {"start": 0, "end": 0}, "shapes": {"s": {"splines": [{"closed": true,
        "knots": [{"point": [1,0,0], "in": [0,-1,0], "out": [0,1,0]}]}]}}, "nodes": [{"name": "S", "shape": "s"}]})";
    const auto bezier = Export(scene, kBezier, "bezier.abc");
    const auto p = Values<V3>(*bezier, "/S/S", ".geom/P");
    ASSERT_EQ(p.size(), 4u);
    // Knot, its outgoing handle, its incoming handle, the knot again.
    const float want[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {1, 0, 0}};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_TRUE(p[i].x == want[i][0] && p[i].y == want[i][1] && p[i].z == want[i][2]) << i;
    EXPECT_EQ(LogText().find("has no segments"), std::string::npos) << LogText();

    const auto nurbs = Export(scene, "ExportSplinesAsNURBS=1\n", "nurbs.abc");
    ASSERT_TRUE(nurbs->object("/S/CV Curve 1"));
    EXPECT_EQ(Values<int32_t>(*nurbs, "/S/CV Curve 1", ".geom/nVertices"), std::vector<int32_t>{4});
    Handle(Geom_BSplineCurve) written = WrittenCurve(*nurbs, "/S/CV Curve 1", 0);
    ExpectNear(written->Value(0), Point3(1, 0, 0), "start");
    ExpectNear(written->Value(1), Point3(1, 0, 0), "end");
    // At 0.5 a cubic Bezier is (P0 + 3 P1 + 3 P2 + P3) / 8. In x that is (1 + 0 + 0 + 1) / 8 =
    // 0.25, and in y the handles at 1 and -1 cancel out.
    ExpectNear(written->Value(0.5), Point3(0.25f, 0, 0), "middle");
}

TEST_F(CurvesExport, WrittenSegmentsAreTheHostsBezierCurves) {
    const auto a = Export(R"({"animation": {"start": 0, "end": 0}, "shapes": {"c": {"type": "circle", "radius": 3}},
                              "nodes": [{"name": "C", "shape": "c"}]})",
                          kBezier);
    auto* circle = static_cast<SimpleSpline*>(Node("C")->GetObjectRef());
    BezierShape shape;
    circle->BuildShape(0, shape);
    const Spline3D& spline = *shape.GetSpline(0);
    const auto p = Values<V3>(*a, "/C/C", ".geom/P");
    ASSERT_EQ(p.size(), 16u);
    // Segment s owns positions 4s to 4s + 3, so segment 2 starts at p[8]. Both sides take a
    // parameter that runs from 0 to 1 within the segment.
    for (int s = 0; s < 4; ++s) {
        TColgp_Array1OfPnt poles(1, 4);
        for (int i = 0; i < 4; ++i)
            poles(i + 1) = gp_Pnt(p[size_t(4 * s + i)].x, p[size_t(4 * s + i)].y, p[size_t(4 * s + i)].z);
        Handle(Geom_BezierCurve) bezier = new Geom_BezierCurve(poles);
        for (const double u : {0.0, 0.3, 0.5, 1.0})
            ExpectNear(bezier->Value(u), spline.InterpBezier3D(s, float(u)), "segment " + std::to_string(s));
    }
}

// The range starts at frame 0 with one sample per frame, so sample numbers equal frame numbers.
// The two splines present at the start decide which objects exist.
TEST_F(CurvesExport, ShapesOfSeveralSplinesAreGroupsAndTheirSplinesMayComeAndGo) {
    const std::string two = R"([{"knots": [{"point": [0,0,0], "line": true}, {"point": [1,0,0]}]},
                                {"knots": [{"point": [0,1,0], "line": true}, {"point": [1,1,0]}]}])";
    // At frame 2 the one spline is a single open knot, so it has no segment. For frame 3 the
    // closing bracket of the text is cut off and a third spline appended, which leaves the first
    // two as they were.
    const auto a = Export(R"({"animation": {"start": 0, "end": 3},
      "shapes": {"s": {"splines": )" + two + R"(, "keys": [{"frame": 2, "splines": [{"knots": [{"point": [5,5,5]}]}]},
        {"frame": 3, "splines": )" + two.substr(0, two.size() - 1) + R"(, {"knots": [{"point": [7,7,7], "line": true}, {"point": [8,8,8]}]}]}]}},
      "nodes": [{"name": "S", "shape": "s", "attributes": {"objectId": 3}}]})",
                          kBezier);
    for (const char* name : {"/S/S:0", "/S/S:1"}) {
        ASSERT_TRUE(a->object(name)) << name;
        EXPECT_EQ(a->object(name)->metaDataMap.at("is_bezier_group"), "1");
    }
    EXPECT_TRUE(Prop(*a, "/S/S:0", ".geom/.userProperties/Zarn_ObjectID"));
    EXPECT_FALSE(Prop(*a, "/S/S:1", ".geom/.userProperties"));
    // Frame 2: one spline without segments (an empty sample), the second repeats; frame 3: the third
    // spline has no object and is left out.
    EXPECT_EQ(Prop(*a, "/S/S:0", ".geom/P")->numPoints(2), 0u);
    // Spline 1 is missing at this frame and repeats its earlier y of 1, while spline 0 is present
    // without segments and gets zero points. The two situations have to stay distinct.
    EXPECT_EQ(Values<V3>(*a, "/S/S:1", ".geom/P", 2)[0].y, 1);
    EXPECT_FALSE(a->object("/S/S:2"));
    EXPECT_NE(LogText().find("more splines than at the start"), std::string::npos) << LogText();
    EXPECT_NE(LogText().find("has no segments"), std::string::npos) << LogText();
}

using NurbsExport = cachewrite_test::ShapeExport;

// Builds the JSON of one CV curve. The control vertices and knots are pasted in as JSON text, and
// the last argument goes in just before the closing brace, so it has to bring its own leading
// comma, as the transform case below does.
std::string Curve(const std::string& name, int order, const std::string& cvs, const std::string& knots,
                  const std::string& more = "") {
    return R"({"type": "curve", "name": ")" + name + R"(", "order": )" + std::to_string(order) + R"(, "cvs": )" + cvs +
           R"(, "knots": )" + knots + more + "}";
}

// Order 4 gives type 0 and order 2 type 1, while order 3 goes out as type 2 with its order listed.
// A weight of 1.0000001 counts as one and writes no weights; a single 1.5 brings in the property.
// The placed curve matches only if the writer and the host's evaluation treat its transform alike.
TEST_F(NurbsExport, CVCurvesKeepTheirKnotsAndWriteWeightsOnlyWhenTheyAreNotOne) {
    const std::string six = "[[0,0,0],[1,1,0],[2,0,0],[3,1,0],[4,0,0],[5,1,0]]";
    const std::string knots10 = "[0,0,0,0,1,2,3,3,3,3]";
    struct Case {
        const char* name;
        std::string curve;
        int type;
        bool weights;
        std::vector<uint8_t> orders;
    } cases[] = {
        {"cubic", Curve("a", 4, six, knots10), 0, false, {}},
        {"order 3", Curve("b", 3, six, "[0,0,0,1,2,3,4,4,4]"), 2, false, {3}},
        {"order 2", Curve("c", 2, "[[0,0,0],[1,1,0]]", "[0,0,1,1]"), 1, false, {}},
        {"one weight 1.5", Curve("d", 4, "[[0,0,0],[1,1,0,1.5],[2,0,0],[3,1,0],[4,0,0],[5,1,0]]", knots10), 0, true, {}},
        {"weights a hair from 1", Curve("e", 4, "[[0,0,0,1.0000001],[1,1,0],[2,0,0],[3,1,0],[4,0,0],[5,1,0]]", knots10), 0,
         false, {}},
        {"placed", Curve("f", 4, six, knots10, R"(, "transform": [[0,1,0],[-1,0,0],[0,0,1],[10,0,0]])"), 0, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto a = Export(R"({"animation": {"start": 0, "end": 0}, "nurbs": {"n": {"objects": [)" + c.curve +
                                  R"(]}}, "nodes": [{"name": "N", "nurbs": "n"}]})",
                              "", std::string(c.name) + ".abc");
        // The offset 9 is the length of the text searched for, which ends at the opening quote of
        // the value. One character is taken, so the curves in the cases need one-letter names.
        const std::string object = std::string("/N/") + c.curve.substr(c.curve.find("\"name\": \"") + 9, 1);
        ASSERT_TRUE(a->object(object)) << object;
        EXPECT_EQ(TypeWrapBasis(*a, object), (std::vector<int>{c.type, 0, 2}));
        EXPECT_EQ(Prop(*a, object, ".geom/w") != nullptr, c.weights);
        EXPECT_EQ(Prop(*a, object, ".geom/.orders") != nullptr, !c.orders.empty());
        if (!c.orders.empty()) {
            EXPECT_EQ(Values<uint8_t>(*a, object, ".geom/.orders"), c.orders);
        }
        // The host's curve and the written one agree along the whole curve.
        auto* n = static_cast<EditableNurbsObject*>(Node("N")->GetObjectRef());
        const auto& curve = *static_cast<NURBSCVCurve*>(n->set.GetNURBSObject(0));
        Handle(Geom_BSplineCurve) written = WrittenCurve(*a, object, 0);
        // The knot vectors start at 0 and repeat their end knots as often as the order, so 0 to
        // the last knot is the whole curve. For the ten-knot cases that is 0 to 3 in steps of
        // 0.375.
        const double last = curve.GetKnot(curve.GetNumKnots() - 1);
        for (int i = 0; i <= 8; ++i) {
            Point3 host;
            ASSERT_TRUE(curve.Evaluate(0, last * i / 8, host));
            ExpectNear(written->Value(last * i / 8), host, "u " + std::to_string(i));
        }
    }
}

TEST_F(NurbsExport, SurfacesAreWrittenUFastestAsOpenCascadeEvaluatesThem) {
    std::string grid = "[";
    // The scene text has u as the outer list and v as the inner. Unequal sizes and uneven heights
    // make a swap of the two show up. At u = 1, v = 2 the height is 7 mod 4 = 3, and a fourth
    // number sets the weight to 2.
    for (int u = 0; u < 4; ++u) {
        grid += (u ? ",[" : "[");
        for (int v = 0; v < 5; ++v)
            grid += (v ? "," : "") + std::string("[") + std::to_string(u) + "," + std::to_string(v) + "," +
                    std::to_string((u * 3 + v * 2) % 4) + (u == 1 && v == 2 ? ",2" : "") + "]";
        grid += "]";
    }
    grid += "]";
    const auto a = Export(R"({"animation": {"start": 0, "end": 0}, "nurbs": {"n": {"objects": [
        {"type": "surface", "name": "S", "order": [3, 4], "cvs": )" + grid + R"(,
         "uKnots": [0,0,0,1,2,2,2], "vKnots": [0,0,0,0,1,2,2,2,2]}]}}, "nodes": [{"name": "N", "nurbs": "n"}]})");
    EXPECT_EQ(Values<int32_t>(*a, "/N/S", ".geom/nu"), std::vector<int32_t>{4});
    EXPECT_EQ(Values<int32_t>(*a, "/N/S", ".geom/nv"), std::vector<int32_t>{5});
    EXPECT_EQ(Values<int32_t>(*a, "/N/S", ".geom/uOrder"), std::vector<int32_t>{3});
    EXPECT_EQ(Values<int32_t>(*a, "/N/S", ".geom/vOrder"), std::vector<int32_t>{4});
    const auto p = Values<V3>(*a, "/N/S", ".geom/P");
    const auto w = Values<float>(*a, "/N/S", ".geom/w");
    ASSERT_EQ(p.size(), 20u);
    ASSERT_EQ(w.size(), 20u);
    EXPECT_FLOAT_EQ(p[1].x, 1); // u = 1, v = 0
    TColgp_Array2OfPnt poles(1, 4, 1, 5);
    TColStd_Array2OfReal weights(1, 4, 1, 5);
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 4; ++i) {
            // The archive's order is the reverse of the scene text's, with u running fastest: u =
            // 1, v = 2 sits at 1 + 2 * 4 = 9.
            const V3& q = p[size_t(i + j * 4)];
            poles(i + 1, j + 1) = gp_Pnt(q.x, q.y, q.z);
            weights(i + 1, j + 1) = w[size_t(i + j * 4)];
        }
    TColStd_Array1OfReal uk(1, 1), vk(1, 1);
    TColStd_Array1OfInteger um(1, 1), vm(1, 1);
    Knots(Values<float>(*a, "/N/S", ".geom/uKnot"), uk, um);
    Knots(Values<float>(*a, "/N/S", ".geom/vKnot"), vk, vm);
    Handle(Geom_BSplineSurface) written = new Geom_BSplineSurface(poles, weights, uk, vk, um, vm, 2, 3);
    auto* n = static_cast<EditableNurbsObject*>(Node("N")->GetObjectRef());
    const auto& surface = *static_cast<NURBSCVSurface*>(n->set.GetNURBSObject(0));
    // The parameters take in both ends of the surface and both sides of the inner knot at 1.
    for (const double u : {0.0, 0.4, 1.3, 2.0})
        for (const double v : {0.0, 0.7, 1.5, 2.0}) {
            Point3 host;
            ASSERT_TRUE(surface.Evaluate(0, u, v, host));
            ExpectNear(written->Value(u, v), host, "at " + std::to_string(u) + ", " + std::to_string(v));
        }
}

TEST_F(NurbsExport, TrimmedSurfacesAreLeftOutAndTrimLoopsRepeatTheLastSample) {
    const std::string cvs = "[[[0,0,0],[0,1,0]],[[1,0,0],[1,1,0]]]";
    // The trim object rules Cut out altogether, while Blink has trim loops at frame 1 alone.
    // Blink's z equals the frame number, which tells from which frame a sample was taken.
    const auto a = Export(R"({"animation": {"start": 0, "end": 2}, "nurbs": {"n": {"objects": [
        {"type": "point", "position": [0,0,0]},
        {"type": "surface", "name": "Cut", "order": [2, 2], "cvs": )" + cvs + R"(, "uKnots": [0,0,1,1], "vKnots": [0,0,1,1]},
        {"type": "trim", "surface": "Cut"},
        {"type": "surface", "name": "Blink", "order": [2, 2], "cvs": )" + cvs + R"(, "uKnots": [0,0,1,1], "vKnots": [0,0,1,1],
         "trimLoops": {"keys": [[0, 0], [1, 1], [2, 0]]},
         "keys": [{"frame": 0, "cvs": )" + cvs + R"(}, {"frame": 1, "cvs": [[[0,0,1],[0,1,1]],[[1,0,1],[1,1,1]]]},
                  {"frame": 2, "cvs": [[[0,0,2],[0,1,2]],[[1,0,2],[1,1,2]]]}]}]}},
      "nodes": [{"name": "N", "nurbs": "n"}]})");
    EXPECT_FALSE(a->object("/N/Cut"));
    ASSERT_TRUE(a->object("/N/Blink"));
    // The host has z = 1 at this frame, so 0 means that sample 0 was repeated. Sample 2 follows
    // the shape again.
    EXPECT_EQ(Values<V3>(*a, "/N/Blink", ".geom/P", 1)[0].z, 0);
    EXPECT_EQ(Values<V3>(*a, "/N/Blink", ".geom/P", 2)[0].z, 2);
    // The node's attributes go to the first written object, though the set begins with a point.
    EXPECT_TRUE(Prop(*a, "/N/Blink", ".geom/.userProperties/Zarn_ObjectID"));
}

TEST_F(NurbsExport, SplineShapesBecomeCurvesThatMoveWithTheirKeys) {
    const auto a = Export(R"({"animation": {"start": 0, "end": 2}, "shapes": {"s": {"splines": [{"closed": true, "knots": [
        {"point": [0,0,0], "in": [0,-1,0], "out": [0,1,0]}, {"point": [2,0,0], "line": true}, {"point": [2,2,0], "in": [3,2,0], "out": [1,2,0]}]}],
        "keys": [{"frame": 2, "splines": [{"closed": true, "knots": [{"point": [0,0,4], "in": [0,-1,4], "out": [0,1,4]},
                 {"point": [2,0,4], "line": true}, {"point": [2,2,4], "in": [3,2,4], "out": [1,2,4]}]}]}]}},
      "nodes": [{"name": "S", "shape": "s"}]})");
    const std::string object = "/S/CV Curve 1";
    ASSERT_TRUE(a->object(object));
    auto* spline = static_cast<SplineShape*>(Node("S")->GetObjectRef());
    for (const TimeValue frame : {0, 2}) {
        // The shape is read as it was last evaluated, so Eval has to come before GetShape. It
        // takes ticks, while the archive is asked for the frame number, which is the sample number
        // because the range starts at 0.
        spline->Eval(frame * GetTicksPerFrame());
        const Spline3D& host = *spline->GetShape().GetSpline(0);
        Handle(Geom_BSplineCurve) written = WrittenCurve(*a, object, uint64_t(frame));
        // Segment s covers the parameters s to s + 1 of the written curve. One of the three
        // segments is straight yet shares the curve's single degree, and its inner points must
        // match too, so it has to run at the host's pace and not merely along the same line.
        for (int s = 0; s < host.Segments(); ++s)
            for (const double u : {0.0, 0.25, 0.5, 1.0})
                ExpectNear(written->Value(s + u), host.InterpBezier3D(s, float(u)),
                           "frame " + std::to_string(frame) + " segment " + std::to_string(s));
    }
}

// A slash would split the object path, so it becomes an underscore. The second curve of that name
// gets _1, and the nameless one a default name.
TEST_F(NurbsExport, ObjectsOfOneNameAreNumberedAndCurvesWithWrongKnotsKeepTheirLastSample) {
    const std::string two = "[[0,0,0],[1,1,0]]";
    const auto a = Export(R"({"animation": {"start": 0, "end": 1}, "nurbs": {"n": {"objects": [)" +
                              Curve("A/B", 2, two, "[0,0,1,1]") + "," + Curve("A/B", 2, two, "[0,0,1,1]") + "," +
                              Curve("", 2, two, "[0,0,1,1]") + R"(]}}, "nodes": [{"name": "N", "nurbs": "n"}]})",
                          "", "names.abc", [] {
                              // The scene text describes a valid curve; this cuts its knots to 3
                              // on the loaded object, where 2 vertices and order 2 call for 4.
                              auto* n = static_cast<EditableNurbsObject*>(Node("N")->GetObjectRef());
                              static_cast<NURBSCVCurve*>(n->set.GetNURBSObject(2))->SetNumKnots(3);
                          });
    for (const char* name : {"/N/A_B", "/N/A_B_1", "/N/CV Curve"})
        EXPECT_TRUE(a->object(name)) << name;
    // There is no earlier sample to keep, so the first one is empty, but the object still exists.
    EXPECT_EQ(Prop(*a, "/N/CV Curve", ".geom/P")->numPoints(0), 0u);
    EXPECT_NE(LogText().find("has 3 knots, not its control vertices and order (4)"), std::string::npos) << LogText();
}

} // namespace
} // namespace cachewrite
