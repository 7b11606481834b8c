#pragma once
// The three viewport command modes that place the working pivot with the mouse: the main snapping
// mode, the align mode with its axis handles, and quick place, which snaps once as it is pushed. The
// main and align modes draw their state through their display callback (pivot_gizmo.cpp).

#include "meshtools/anchorset/pivot_data.h"
#include "platform/zkernel/cmdmode.h"
#include "platform/zkernel/hold.h"
#include "platform/zkernel/node_holder.h"
#include "platform/zkernel/viewport_display.h"

#include <memory>

class NodeHolder;

namespace anchorset {

inline constexpr int kMainModeId = 0x4F318B9B;
inline constexpr int kAlignModeId = 0x4F318B9C;
// Quick place has an id of its own, so that the align mode's "still my mode" test never takes it.
inline constexpr int kQuickPlaceModeId = 0x4F318B9D;

inline constexpr DWORD kHoverColourId = 0x685F0FB5;
inline constexpr DWORD kDragColourId = 0x685F0FB6;
inline constexpr DWORD kBoxColourId = 0x685F0FB7;

class PivotMode;

class PivotMouseProc : public MouseCallBack {
public:
    explicit PivotMouseProc(PivotMode* mode) : mode_(mode) {}
    int proc(HWND hwnd, int msg, int point, int flags, IPoint2 m) override;

private:
    PivotMode* mode_;
};

// What the main and the align mode share.
class PivotMode : public CommandMode, public ViewportDisplayCallback, public SingleRefMaker {
public:
    explicit PivotMode(bool align);
    ~PivotMode() override;

    int Class() override { return VIEWPORT_COMMAND; }
    int ID() override { return align_ ? kAlignModeId : kMainModeId; }
    MouseCallBack* MouseProc(int* numPoints) override {
        if (numPoints)
            *numPoints = 2;
        return &proc_;
    }
    void EnterMode() override;
    void ExitMode() override;

    // --- Display (pivot_gizmo.cpp) ---
    void Display(TimeValue t, ViewExp* vpt, int flags) override;
    void GetViewportRect(TimeValue t, ViewExp* vpt, Box2* rect) override;
    BOOL Foreground() override { return FALSE; }

    RefResult NotifyRefChanged(const Interval& changeInt, ReferenceTarget* hTarget, PartID& partID,
                               RefMessage message, BOOL propagate) override;

    // The mouse, as the host gives it.
    int Mouse(int msg, int point, int flags, IPoint2 m);

    NodeHolder* Holder() const { return static_cast<NodeHolder*>(GetRef()); }
    INode* Target() const;
    // Takes the holder's target again into the pivot data.
    void Recache();
    // Before the module unloads.
    void Release();

    bool active = false;
    int dragging = 0;
    PivotData data;
    int savedRefCoordSys = 0;
    int savedCoordCenter = 0;
    bool releasedWithoutShift = false;
    int savedModeId = -1;
    Point3 targetPosition;

private:
    void Press(int flags, IPoint2 m);
    void Move(IPoint2 m);
    void ReleaseButton(int flags, IPoint2 m);
    void EndStep();
    void ExitSteps();

    bool align_;
    PivotMouseProc proc_;
};

class QuickPlaceMouseProc : public MouseCallBack {
public:
    int proc(HWND hwnd, int msg, int point, int flags, IPoint2 m) override;
};

class QuickPlaceMode : public CommandMode {
public:
    int Class() override { return VIEWPORT_COMMAND; }
    int ID() override { return kQuickPlaceModeId; }
    MouseCallBack* MouseProc(int* numPoints) override {
        if (numPoints)
            *numPoints = 2;
        return &proc_;
    }
    void EnterMode() override {}
    void ExitMode() override {}

    bool nothingPlaced = false;
    int savedRefCoordSys = 7;
    int savedCoordCenter = 2;

private:
    QuickPlaceMouseProc proc_;
};

// The undo record of a placement: the frame and the coordinate settings before it and the frame it
// committed.
class PivotDataRestore : public RestoreObj {
public:
    PivotDataRestore(const Matrix3& before, int refCoordSys, int coordCenter, const Matrix3& committed);
    void Restore(int isUndo) override;
    void Redo() override;
    int Size() override { return 116; }
    WStr Description() override { return WStr(); }

private:
    Matrix3 before_;
    int refCoordSys_;
    int coordCenter_;
    Matrix3 committed_;
};

PivotMode& MainMode();
PivotMode& AlignMode();
QuickPlaceMode& QuickMode();

// Makes the frame the working pivot with an undo record (a frame equal to the working pivot's makes
// none). Refuses frames that are not finite.
void CommitPivot(const Matrix3& frame);
// The action sequence of quick place.
void QuickPlace();
// Actions 5 and 6: a grid (remembered, moved again on the next run) or a point at the working pivot.
void GridAtPivot();
void PointAtPivot();

} // namespace anchorset
