// What the gizmo draws into a viewport's graphics window, read back from the window's recording.

#include "meshtools/anchorset/anchorset_settings.h"
#include "meshtools/anchorset/pivot_gizmo.h"
#include "meshtools/anchorset/pivot_modes.h"
#include "meshtools/anchorset/tests/anchorset_fixture.h"
#include "platform/zkernel/cmdmode.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/graphics_window.h"
#include "platform/zkernel/viewport_display.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace anchorset {
namespace {

using Kind = GraphicsWindow::Primitive::Kind;

// Tests the gizmo through the primitives the graphics window records, not through rendered pixels.
// The fixture caches a cube, places a valid pivot on its front face and fixes the view scale; a
// test then changes flags or the hover hit in the data, calls DrawPivotData and counts what was
// recorded. The recording is cleared before each further draw, so that a count covers one draw
// only. The sphere mesh and the viewport rectangle are checked directly, without drawing.
std::map<Kind, int> Count(const GraphicsWindow& gw) {
    std::map<Kind, int> n;
    for (const auto& p : gw.Recorded())
        ++n[p.kind];
    return n;
}

// Types that were not drawn have no entry, so comparing the whole map also catches a marker that
// should not be there.
std::map<int, int> MarkerTypes(const GraphicsWindow& gw) {
    std::map<int, int> n;
    for (const auto& p : gw.Recorded()) {
        if (p.kind == Kind::Marker)
            ++n[p.marker];
    }
    return n;
}

class Gizmo : public testing::Scene {
protected:
    void SetUp() override {
        Scene::SetUp();
        data.CacheNode(AddPoly(testing::CubeMesh(), "Cube"));
        Matrix3 pivot;
        pivot.SetTrans(Point3(0, -10, 10));
        data.SetPivot(pivot);
        // A valid pivot makes the axes appear; tests about the box or the highlight switch it off.
        data.SetPivotValid(true);
        data.pixelSize = 0.25f;
        data.viewUnit = 0.5f; // axes 30 long
        gw = ZarnSDK::Viewports::Get().Window(0);
        gw->ClearRecording();
    }
    PivotData data;
    GraphicsWindow* gw = nullptr;
};

TEST(Icosphere, HasTheSubdividedIcosahedronsPointsAndTriangles) {
    const Icosphere& s = UnitIcosphere();
    // Three subdivisions of the icosahedron: its 20 triangles become 20 * 4 * 4 * 4 = 1280, and
    // its 12 points grow to 42, 162 and then 642.
    EXPECT_EQ(s.points.size(), 642u);
    EXPECT_EQ(s.triangles.size(), 1280u);
    for (const Point3& p : s.points)
        EXPECT_NEAR(p.Length(), 1.0f, 1e-5f);
    auto has = [&](Point3 q) {
        return std::any_of(s.points.begin(), s.points.end(),
                           [&](const Point3& p) { return (p - q).Length() < 1e-5f; });
    };
    EXPECT_TRUE(has(Point3(0, 0, 1)));
    EXPECT_TRUE(has(Point3(0.894427f, 0, 0.447214f)));
    EXPECT_TRUE(has(Point3(0.723607f, 0.525731f, -0.447214f)));
    EXPECT_TRUE(has(Point3(0, 0, -1)));
    // Every triangle faces outward.
    for (const auto& t : s.triangles) {
        const Point3 a = s.points[size_t(t[0])], b = s.points[size_t(t[1])], c = s.points[size_t(t[2])];
        // The cross product is the triangle's normal by its winding, and a + b + c points from the
        // centre out through the triangle. A positive dot product means outward winding, and a
        // triangle without area fails too.
        EXPECT_GT(((b - a) ^ (c - a)) % (a + b + c), 0.0f);
    }
}

TEST_F(Gizmo, AxesAreTubesAndHandlesAreSpheres) {
    DrawPivotData(gw, data, false);
    // Hovering nothing: the arrow cursor, then three tubes of four sides, two triangles each.
    EXPECT_EQ(ZarnSDK::CursorName(ZarnSDK::CurrentCursor()), WStr(u"arrow"));
    EXPECT_EQ(Count(*gw)[Kind::Triangle], 24);
    // The tip lies 31.5 from the pivot, 1.5 beyond the end of the 30-long axis; Z likewise goes
    // from 10 to 41.5.
    EXPECT_TRUE(testing::Near(data.xTip, Point3(31.5f, -10, 10)));
    EXPECT_TRUE(testing::Near(data.zTip, Point3(0, -10, 41.5f)));
    gw->ClearRecording();
    data.axisHandlesShown = true;
    data.zFocus = false;
    DrawPivotData(gw, data, false);
    EXPECT_EQ(Count(*gw)[Kind::Triangle], 24 + 3 * 1280);
    gw->ClearRecording();
    data.zFocus = true;
    DrawPivotData(gw, data, false);
    // One sphere of 1280 triangles per handle, and a fourth for the focused axis.
    EXPECT_EQ(Count(*gw)[Kind::Triangle], 24 + 4 * 1280);
    // The axes carry their colours, and every primitive of them the axis limits.
    EXPECT_EQ(gw->Recorded().front().colour, data.xColour);
    EXPECT_EQ(gw->Recorded().front().limits, 0x304u);
}

TEST_F(Gizmo, TheBoxShowsTicksAndTwentySixMarkersOfTheChosenTypes) {
    data.SetPivotValid(false);
    data.boxShown = true;
    DrawPivotData(gw, data, false);
    EXPECT_EQ(Count(*gw)[Kind::Segment], 8 * 3 + 12);
    // 6 + 12 + 8 = 26, matching the number of a box's faces, edges and corners.
    EXPECT_EQ(MarkerTypes(*gw), (std::map<int, int>{{4, 6}, {6, 12}, {22, 8}}));
    gw->ClearRecording();
    TheSettings().cornerMarker = 99; // not a type the host knows: drawn as its default, logged
    DrawPivotData(gw, data, false);
    EXPECT_EQ(MarkerTypes(*gw)[99], 8);
    EXPECT_EQ(gw->UnknownMarkers(), 8);
    // An empty box draws nothing.
    gw->ClearRecording();
    // The box flag stays on, so the emptiness of the box alone must stop the drawing.
    data.box.Init();
    DrawPivotData(gw, data, false);
    EXPECT_EQ(Count(*gw)[Kind::Segment], 0);
}

TEST_F(Gizmo, TheHighlightFollowsTheComponentKind) {
    data.SetPivotValid(false);
    ViewExp view;
    struct Case {
        IPoint2 at;
        std::map<int, int> markers;
        const char* cursor;
    };
    // The plain face and edge pixels lie outside the 8-pixel reach of a centre: (190, 142) is
    // about 12.8 from the face centre at (200, 150), and (190, 172) is 10 from the edge's middle.
    // The last case also shows that an earlier highlight and cursor do not linger.
    const std::vector<Case> cases = {
        {{178, 172}, {{6, 1}, {13, 1}}, "cross"},   // vertex
        {{190, 142}, {{7, 1}, {5, 1}}, "system 6"}, // face
        {{200, 150}, {{7, 1}, {26, 1}}, "cross"},   // face centre
        {{190, 172}, {{8, 1}, {5, 1}}, "system 6"}, // edge
        {{100, 40}, {}, "arrow"},                   // nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.at.x << "," << c.at.y);
        gw->ClearRecording();
        // Stores the hit in the data's hover, which the draw below turns into markers and a
        // cursor.
        data.HitTest(&view, c.at, true, false, 8);
        DrawPivotData(gw, data, false);
        EXPECT_EQ(MarkerTypes(*gw), c.markers);
        EXPECT_EQ(ZarnSDK::CursorName(ZarnSDK::CurrentCursor()), WStr::FromUTF8(c.cursor));
    }
}

TEST_F(Gizmo, TheViewportRectangleIsEmptyWhenEveryCornerClipsAlike) {
    ViewExp view;
    PivotMode& mode = MainMode();
    mode.data = data;
    Box2 rect;
    mode.GetViewportRect(0, &view, &rect);
    ASSERT_FALSE(rect.IsEmpty());
    // The cube's corners reach 177.8 to 222.2 across at the front, 181.8 to 218.2 at the back.
    EXPECT_EQ(rect.left, 177 - 8);
    EXPECT_EQ(rect.right, 222 + 8);
    // Far to the left of the view: every corner clips left.
    GetCOREInterface()->ResetScene();
    mode.data.CacheNode(AddPoly(testing::CubeMesh(), "Away", Point3(-1000, 0, 0)));
    // The rectangle still holds the first result, so the call has to empty it, not just leave it
    // alone.
    mode.GetViewportRect(0, &view, &rect);
    EXPECT_TRUE(rect.IsEmpty());
    // The main mode outlives this test, so its copy of the data is replaced by an empty one.
    mode.data = PivotData();
}

TEST_F(Gizmo, ARedrawCanBeWrittenAsSvg) {
    data.boxShown = true;
    data.axisHandlesShown = true;
    DrawPivotData(gw, data, false);
    const std::string svg = gw->ToSVG();
    // Searching backwards from position 0 can only match at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" height=\"300\"", 0), 0u);
    size_t polygons = 0;
    for (size_t at = svg.find("<polygon"); at != std::string::npos; at = svg.find("<polygon", at + 1))
        ++polygons;
    EXPECT_EQ(polygons, size_t(Count(*gw)[Kind::Triangle]));
    // The process id keeps test runs going on at the same time from writing to one file.
    const auto file =
        std::filesystem::temp_directory_path() / ("anchorset_gizmo_" + std::to_string(::getpid()) + ".svg");
    ASSERT_TRUE(gw->WriteSVG(file));
    std::ifstream in(file);
    std::stringstream back;
    back << in.rdbuf();
    EXPECT_EQ(back.str(), svg);
    std::filesystem::remove(file);
    EXPECT_FALSE(gw->WriteSVG("/nonexistent-folder/x.svg"));
}

} // namespace
} // namespace anchorset
