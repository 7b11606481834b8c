// The actions and command modes driven as a person drives them: mouse input to the current command mode
// and actions run through the host's action manager.

#include "meshtools/anchorset/anchorset_actions.h"
#include "meshtools/anchorset/anchorset_interface.h"
#include "meshtools/anchorset/anchorset_settings.h"
#include "meshtools/anchorset/pivot_modes.h"
#include "meshtools/anchorset/tests/anchorset_fixture.h"
#include "platform/zarnutil/exceptions.h"
#include "platform/zattrblocks/paramblock.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/hold.h"
#include "platform/zkernel/inode.h"
#include "platform/zkernel/transform_tools.h"
#include "platform/zkernel/viewport_display.h"

#include <cmath>

namespace anchorset {
namespace {

using testing::IsRigid;
using testing::Near;
using ZarnSDK::MouseAction;

// Each test sends pixels and action ids through the host and then reads the results back from the
// core interface, the working pivot and the undo system. SetUp leaves one cube in the scene for
// the tests to work on. Its front face is seen head on with its centre at pixel (200, 150), and 10
// units on that face span 22.2 pixels, which is where the pixel numbers in the tests come from.
class Modes : public testing::Scene {
protected:
    void SetUp() override {
        Scene::SetUp();
        // Run finds the table by id through the action manager, so the table is asked for here
        // before any test runs an action.
        TheActionTable();
        cube = AddPoly(testing::CubeMesh(), "Cube");
    }
    // True means the action manager reported the action as done. A refused action, such as
    // aligning outside the working pivot's system, gives false.
    bool Run(int action) {
        return GetActionManager()->ExecuteAction(kActionTableId, action) == IActionManager::RunResult::Done;
    }
    // The event goes to the mode stack rather than to a particular mode, so whichever mode is
    // current receives it, and the same helper also drives the plain selection mode.
    void Mouse(MouseAction a, int x, int y, int flags = 0) {
        GetCOREInterface()->GetCommandModeStack().Mouse(a, IPoint2(x, y), flags);
    }
    // Hover, press and release at one pixel.
    void Click(int x, int y, int flags = 0) {
        // The move comes first so that the mode has seen the pixel under the cursor before the
        // press. The same flags go with all three events, so a modifier passed to Click is held
        // from hover to release.
        Mouse(MouseAction::Move, x, y, flags);
        Mouse(MouseAction::Press, x, y, flags);
        Mouse(MouseAction::Release, x, y, flags);
    }
    int ModeId() { return GetCOREInterface()->GetCommandMode()->ID(); }
    Matrix3 WorkingPivot() { return IWorkingPivot::GetInstance()->GetTM(); }
    Interface* ip = GetCOREInterface();
    INode* cube = nullptr;
};

TEST_F(Modes, AClickPlacesThePivotWithOneUndoRecordAndEndsTheMode) {
    // Both settings start at values the mode does not use, so the checks after Run prove that
    // entering the mode changed them.
    ip->SetRefCoordSys(COORDS_WORLD);
    ip->SetCoordCenter(ORIGIN_LOCAL);
    EXPECT_TRUE(Run(kPlacePivot));
    EXPECT_EQ(ModeId(), kMainModeId);
    EXPECT_EQ(ip->GetRefCoordSys(), COORDS_WORKINGPIVOT);
    EXPECT_EQ(ip->GetCoordCenter(), ORIGIN_SYSTEM);
    EXPECT_EQ(ZarnSDK::ViewportDisplay::Get().Prompt(), WStr(u"Anchorset : CTRL Click to change focus mode"));
    EXPECT_TRUE(TheActionTable()->IsChecked(kPlacePivot));
    // Vertex 0 of the cube is at pixel (177.8, 172.2).
    Click(178, 172);
    EXPECT_EQ(ModeId(), CID_OBJSELECT);
    // The click is at whole pixels, slightly off the projected vertex, yet the pivot has to land
    // on the vertex itself: the position comes from the snapped geometry, not from the cursor ray.
    EXPECT_TRUE(Near(WorkingPivot().GetTrans(), Point3(-10, -10, 0)));
    EXPECT_TRUE(IsRigid(WorkingPivot()));
    EXPECT_EQ(theHold.UndoCount(), 1);
    EXPECT_EQ(ZarnSDK::ViewportDisplay::Get().PromptDepth(), 0);
    // Undo puts the earlier frame back, redo the placed one.
    ASSERT_TRUE(theHold.Undo());
    // The frame before the click had its origin at zero, so undo has to return there.
    EXPECT_TRUE(Near(WorkingPivot().GetTrans(), Point3()));
    ASSERT_TRUE(theHold.Redo());
    EXPECT_TRUE(Near(WorkingPivot().GetTrans(), Point3(-10, -10, 0)));
}

TEST_F(Modes, AClickOverNothingCommitsTheCurrentPivot) {
    Run(kPlacePivot);
    Click(178, 172, MOUSE_SHIFT); // vertex 0, the mode stays
    // The whole frame is kept, not just its origin, because the click over nothing must leave the
    // axes alone as well.
    const Matrix3 placed = WorkingPivot();
    ASSERT_TRUE(Near(placed.GetTrans(), Point3(-10, -10, 0)));
    Click(100, 40); // over nothing
    EXPECT_EQ(ModeId(), CID_OBJSELECT);
    for (int row = 0; row < 4; ++row)
        EXPECT_TRUE(Near(WorkingPivot().GetRow(row), placed.GetRow(row))) << "row " << row;
    EXPECT_EQ(theHold.UndoCount(), 1); // the same frame again is no new step
}

TEST_F(Modes, ShiftAtPressAndReleaseKeepsTheModeForAnotherPlacement) {
    Run(kPlacePivot);
    Click(178, 172, MOUSE_SHIFT);
    EXPECT_EQ(ModeId(), kMainModeId);
    // A drag from the vertex along the bottom edge to the next vertex: X points from the first to the second.
    Mouse(MouseAction::Move, 178, 172);
    // Shift is down at the press and still down at the release, which is what keeps the mode
    // running after the drag.
    Mouse(MouseAction::Press, 178, 172, MOUSE_SHIFT);
    Mouse(MouseAction::Move, 222, 172, MOUSE_SHIFT);
    Mouse(MouseAction::Release, 222, 172, MOUSE_SHIFT);
    EXPECT_EQ(ModeId(), kMainModeId);
    EXPECT_TRUE(Near(WorkingPivot().GetTrans(), Point3(-10, -10, 0)));
    // The edge runs from (-10, -10, 0) to (10, -10, 0), so an X axis along it has a clearly
    // positive x. A reversed axis would fail here.
    EXPECT_GT(WorkingPivot().GetRow(0).x, 0.5f);
    // The shift click and the drag each add one record, since both changed the frame.
    EXPECT_EQ(theHold.UndoCount(), 2);
    // Shift at the press only ends it.
    Mouse(MouseAction::Press, 200, 150, MOUSE_SHIFT);
    Mouse(MouseAction::Release, 200, 150);
    EXPECT_EQ(ModeId(), CID_OBJSELECT);
    // Running the action twice enters and leaves the mode.
    Run(kPlacePivot);
    EXPECT_EQ(ModeId(), kMainModeId);
    Run(kPlacePivot);
    EXPECT_EQ(ModeId(), CID_OBJSELECT);
}

TEST_F(Modes, CtrlClickRetargetsWithoutPlacing) {
    INode* other = AddPoly(testing::CubeMesh(), "Other", Point3(40, 0, 0));
    // Only the first cube is selected, so the Ctrl click has to change the mode's target to a
    // different node.
    ip->SelectNode(cube);
    Run(kPlacePivot);
    // The count is compared with this value to show that retargeting adds no undo step.
    const int before = theHold.UndoCount();
    // The other cube's front face centre is at pixel (288.9, 150).
    Click(289, 150, MOUSE_CTRL);
    EXPECT_EQ(MainMode().Target(), other);
    EXPECT_EQ(ModeId(), kMainModeId);
    EXPECT_EQ(theHold.UndoCount(), before);
    Click(289, 150);
    // The front face's centre is (0, -10, 10) in the cube's own space, and the node's offset of 40
    // along x gives (40, -10, 10).
    EXPECT_TRUE(Near(WorkingPivot().GetTrans(), Point3(40, -10, 10)));
}

TEST_F(Modes, QuickPlaceSnapsOnceOrRestoresTheSettings) {
    ip->SetRefCoordSys(COORDS_LOCAL);
    ip->SetCoordCenter(ORIGIN_LOCAL);
    // The action itself takes no pixel. It works from the last mouse move, so this event decides
    // where it will try to snap.
    Mouse(MouseAction::Move, 100, 40); // over nothing
    // A miss still counts as handled, so Run returns true although nothing was placed.
    EXPECT_TRUE(Run(kQuickPlace));
    EXPECT_EQ(ip->GetRefCoordSys(), COORDS_LOCAL);
    EXPECT_EQ(ip->GetCoordCenter(), ORIGIN_LOCAL);
    EXPECT_EQ(theHold.UndoCount(), 0);
    EXPECT_EQ(ModeId(), CID_OBJSELECT);
    Mouse(MouseAction::Move, 200, 150); // the front face's centre
    Run(kQuickPlace);
    EXPECT_EQ(ip->GetRefCoordSys(), COORDS_WORKINGPIVOT);
    EXPECT_EQ(ip->GetCoordCenter(), ORIGIN_SYSTEM);
    EXPECT_TRUE(Near(WorkingPivot().GetTrans(), Point3(0, -10, 10)));
    // Row 2 is the frame's Z axis, which takes the front face's outward normal.
    EXPECT_TRUE(Near(WorkingPivot().GetRow(2), Point3(0, -1, 0)));
    EXPECT_EQ(theHold.UndoCount(), 1);
    EXPECT_EQ(ModeId(), CID_OBJSELECT);
    EXPECT_NE(QuickMode().ID(), AlignMode().ID());
}

TEST_F(Modes, TheAlignModeTurnsAboutTheFocusedAxisAndDoubleClicksChooseIt) {
    EXPECT_FALSE(Run(kAlignPivot)); // not in the working pivot's system
    ip->SetRefCoordSys(COORDS_WORKINGPIVOT);
    ip->SetCoordCenter(ORIGIN_SYSTEM);
    TheSettings().gizmoSize = 10.0f; // the handles inside the window
    // Turned by 0.5 radians, the X axis starts with an x of cos 0.5 = 0.88. The later check for
    // more than 0.9 can therefore pass only if the drag really turned it.
    Matrix3 start = RotateZMatrix(0.5f);
    start.SetTrans(Point3(0, -10, 10));
    IWorkingPivot::GetInstance()->SetTM(start);
    EXPECT_TRUE(Run(kAlignPivot));
    ASSERT_EQ(ModeId(), kAlignModeId);
    // This is a reference to the mode's live data, so the checks below follow each mouse event and
    // the test can set the focus flags itself.
    PivotData& d = AlignMode().data;
    EXPECT_TRUE(d.axisHandlesShown);
    ip->RedrawViews(0); // draws the handles and so places their tips
    Point2 tip;
    ASSERT_TRUE(ZarnSDK::Viewports::Get().Active().WorldToScreen(d.xTip, tip));
    // Mouse events take whole pixels, so the projected tip is rounded before it is used as the
    // grab point.
    const int tx = int(std::lround(tip.x)), ty = int(std::lround(tip.y));
    Mouse(MouseAction::Move, tx, ty);
    EXPECT_EQ(d.hover.kind, kXHandle);
    Mouse(MouseAction::DoubleClick, tx, ty);
    // The double click gives X the focus and takes it from Z. A second one on the same handle
    // leaves no axis focused.
    EXPECT_TRUE(d.xFocus);
    EXPECT_FALSE(d.zFocus);
    Mouse(MouseAction::DoubleClick, tx, ty);
    EXPECT_FALSE(d.xFocus || d.yFocus || d.zFocus);
    // Z focus again, then drag the X handle up to the front top right corner (pixel 222.2, 127.8): X turns
    // about Z only, toward it.
    d.zFocus = true;
    Mouse(MouseAction::Move, tx, ty);
    Mouse(MouseAction::Press, tx, ty);
    Mouse(MouseAction::Move, 222, 128);
    EXPECT_TRUE(IsRigid(d.Pivot()));
    // With Z focused the turn is about Z alone, so Z must not tilt even though the corner dragged
    // to lies 10 units above the pivot.
    EXPECT_TRUE(Near(d.Pivot().GetRow(2), Point3(0, 0, 1)));
    EXPECT_GT(d.Pivot().GetRow(0).x, 0.9f);
    Mouse(MouseAction::Release, 222, 128);
    // Leaving the mode commits the turned frame.
    Mouse(MouseAction::RightClick, 0, 0);
    EXPECT_EQ(ModeId(), CID_OBJSELECT);
    EXPECT_TRUE(Near(WorkingPivot().GetRow(2), Point3(0, 0, 1)));
    EXPECT_TRUE(IsRigid(WorkingPivot()));
}

TEST_F(Modes, MovingTheObjectPivotKeepsTheObjectWhereItIs) {
    cube->SetNodeTM(0, RotateZMatrix(0.3f) * TransMatrix(Point3(5, 6, 7)));
    // The object matrix, not the node matrix, places the vertices. It has to stay the same while
    // the node matrix changes.
    const Matrix3 objectBefore = cube->GetObjectTM(0);
    ip->SetRefCoordSys(COORDS_WORKINGPIVOT);
    // Points are rows multiplied from the left, so the rotation applies first and the translation
    // of w is exactly (-3, 2, 9).
    const Matrix3 w = RotateXMatrix(0.7f) * TransMatrix(Point3(-3, 2, 9));
    IWorkingPivot::GetInstance()->SetTM(w);
    EXPECT_TRUE(Run(kMoveObjectPivot));
    EXPECT_TRUE(Near(cube->GetNodeTM(0).GetTrans(), w.GetTrans()));
    EXPECT_TRUE(Near(cube->GetNodeTM(0).GetRow(1), w.GetRow(1)));
    for (int i = 0; i < 8; ++i) {
        const Point3 p = testing::CubeMesh().v[size_t(i)].p;
        // Each vertex goes through the new and the old object matrix, which catches an object
        // offset that does not cancel the node's move.
        EXPECT_TRUE(Near(p * cube->GetObjectTM(0), p * objectBefore, 1e-3f)) << "vertex " << i;
    }
    EXPECT_EQ(theHold.UndoCount(), 1);
    // A working pivot that cannot be inverted is refused: nothing moves, no undo record.
    IWorkingPivot::GetInstance()->SetTM(ScaleMatrix(Point3(1, 0, 1)) * TransMatrix(Point3(1, 1, 1)));
    const Matrix3 nodeBefore = cube->GetNodeTM(0);
    EXPECT_FALSE(MoveObjectPivot());
    EXPECT_TRUE(Near(cube->GetNodeTM(0).GetTrans(), nodeBefore.GetTrans()));
    EXPECT_EQ(theHold.UndoCount(), 1);
    // Here only the translation is not a number, so this refusal cannot rest on a flattened axis
    // as the one above does.
    Matrix3 nan;
    nan.SetTrans(Point3(std::nanf(""), 0, 0));
    IWorkingPivot::GetInstance()->SetTM(nan);
    EXPECT_FALSE(MoveObjectPivot());
}

TEST_F(Modes, HelpersAtTheWorkingPivot) {
    const Matrix3 w = RotateYMatrix(0.4f) * TransMatrix(Point3(1, 2, 3));
    IWorkingPivot::GetInstance()->SetTM(w);
    const int nodes = ip->GetRootNode()->NumberOfChildren();
    Run(kGridAtPivot);
    Run(kGridAtPivot);
    // Two runs add one grid but, further down, two points: the grid is reused while each point is
    // a new node.
    EXPECT_EQ(ip->GetRootNode()->NumberOfChildren(), nodes + 1);
    INode* grid = ip->GetActiveGrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(Near(grid->GetNodeTM(0).GetTrans(), Point3(1, 2, 3)));
    // No box was measured yet: the grid is 50 by 50.
    EXPECT_FLOAT_EQ(grid->GetObjectRef()->GetParamBlock(0)->GetFloat(0), 50.0f);
    EXPECT_FLOAT_EQ(grid->GetObjectRef()->GetParamBlock(0)->GetFloat(1), 50.0f);
    Run(kPointAtPivot);
    Run(kPointAtPivot);
    EXPECT_EQ(ip->GetRootNode()->NumberOfChildren(), nodes + 3);
    // Children are appended in order, so the grid sits at index nodes and the points at the next
    // two. WStr compares the text of the names, not their pointers.
    EXPECT_NE(WStr(ip->GetRootNode()->GetChildNode(nodes + 1)->GetName()),
              WStr(ip->GetRootNode()->GetChildNode(nodes + 2)->GetName()));
}

TEST_F(Modes, TheTableAnswersForItsActions) {
    ActionTable* table = TheActionTable();
    EXPECT_EQ(table, GetActionManager()->FindTable(kActionTableId));
    EXPECT_EQ(table->Count(), kActionCount);
    EXPECT_EQ(table->GetContextId(), kActionContextId);
    EXPECT_FALSE(table->IsItemVisible(kReorientBox));
    // Moving the object's pivot needs the working pivot's coordinate system, which is not active
    // yet. Entering the placing mode below switches to it and enables the action.
    EXPECT_FALSE(table->IsEnabled(kMoveObjectPivot));
    EXPECT_TRUE(Run(kBoundingBox));
    EXPECT_TRUE(table->IsChecked(kBoundingBox));
    // The reorient action needs both the bounding box setting and the running main mode to be
    // visible.
    EXPECT_FALSE(table->IsItemVisible(kReorientBox)); // the main mode is not active
    Run(kPlacePivot);
    EXPECT_TRUE(table->IsItemVisible(kReorientBox));
    EXPECT_TRUE(Run(kReorientBox));
    EXPECT_TRUE(table->IsEnabled(kMoveObjectPivot));
    Run(kPlacePivot);
    Run(kBoundingBox);
    ASSERT_NE(table->GetIcon(kPlacePivot), nullptr);
    EXPECT_EQ(table->GetIcon(kPlacePivot)->Name(), WStr(u"Anchorset/placePivot"));
    // Asking twice has to give the same pointer, so the icon is not built anew on each call.
    EXPECT_EQ(table->GetIcon(kPlacePivot), table->GetIcon(kPlacePivot));
    EXPECT_EQ(table->GetIcon(kQuickPlace), nullptr);
    EXPECT_EQ(table->GetIcon(9), nullptr);
    // An unknown id gives a null icon and a false result rather than an exception.
    EXPECT_FALSE(TheActionTable()->ExecuteAction(9));
    // Without a selection the actions do nothing and still answer as handled.
    ip->ClearNodeSelection();
    EXPECT_FALSE(table->IsEnabled(kPlacePivot));
    EXPECT_TRUE(Run(kPlacePivot));
    EXPECT_EQ(ModeId(), CID_OBJSELECT);
}

TEST(AnchorsetInterface, SettingsAndMarkers) {
    TheInterface();
    FPInterface* fpi = GetCOREInterface(ANCHORSET_INTERFACE);
    ASSERT_NE(fpi, nullptr);
    // The settings are shared by the whole program, so they are reset here and again at the end to
    // keep this test's values out of others.
    Settings& s = TheSettings();
    s = Settings();
    FPValue result;
    FPParams marker{FPValue::Int(3), FPValue::Int(5)};
    // The first argument picks the marker and the second is a choice, not the stored value: 3 sets
    // all three markers, and choice 5 becomes 22, 6 and 4 for them.
    EXPECT_EQ(fpi->Invoke(AnchorsetFunctionPublish::kBoundsMarker, result, &marker), FPS_OK);
    EXPECT_EQ(s.cornerMarker, 22);
    EXPECT_EQ(s.edgeMarker, 6);
    EXPECT_EQ(s.faceMarker, 4);
    FPParams corner{FPValue::Int(0), FPValue::Int(5)};
    fpi->Invoke(AnchorsetFunctionPublish::kBoundsMarker, result, &corner);
    EXPECT_EQ(s.cornerMarker, 5);
    EXPECT_EQ(s.edgeMarker, 6);
    for (int size : {0, -4}) {
        FPParams p{FPValue::Int(size)};
        fpi->Invoke(AnchorsetFunctionPublish::kSetHitSize, result, &p);
        fpi->Invoke(AnchorsetFunctionPublish::kGetHitSize, result);
        // Zero and negative hit sizes are stored as given, with no clamping.
        EXPECT_EQ(result.AsInt(), size);
    }
    for (float bad : {std::nanf(""), INFINITY}) {
        FPParams p{FPValue::Float(bad)};
        fpi->Invoke(AnchorsetFunctionPublish::kSetGizmoSize, result, &p);
        // Values that are not finite are ignored by both setters, so the gizmo size keeps its
        // default of 60 and the hit size keeps -4 from the loop above.
        fpi->Invoke(AnchorsetFunctionPublish::kSetHitSize, result, &p);
    }
    fpi->Invoke(AnchorsetFunctionPublish::kGetGizmoSize, result);
    EXPECT_FLOAT_EQ(result.AsFloat(), 60.0f);
    EXPECT_EQ(s.hitSize, -4);
    FPParams none;
    FPParams one{FPValue::Int(0)};
    EXPECT_THROW(fpi->Invoke(AnchorsetFunctionPublish::kSetHitSize, result, &none),
                 ZarnSDK::Util::OutOfRangeException);
    // Too few arguments throw, while an unknown function id below only returns a status.
    EXPECT_THROW(fpi->Invoke(AnchorsetFunctionPublish::kBoundsMarker, result, &one),
                 ZarnSDK::Util::OutOfRangeException);
    EXPECT_EQ(fpi->Invoke(5, result), FPS_NO_SUCH_FUNCTION);
    s = Settings();
}

} // namespace
} // namespace anchorset
