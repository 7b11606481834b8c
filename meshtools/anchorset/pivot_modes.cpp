/*
 * Lets the user place the working pivot by pointing at parts of a node in a viewport. The main and
 * align modes share one class: entering takes the first selected node as target, mouse events run
 * hit tests into the pivot data, and a release or the exit hands the resulting frame to
 * CommitPivot. Quick place does the same once, with temporary data, while its mode is pushed and
 * popped. CommitPivot is the common end of these paths and records undo before it moves the pivot.
 * The modes are shared static objects, so target, drag state and saved settings last from one
 * event to the next.
 */
#include "meshtools/anchorset/pivot_modes.h"

#include "meshtools/anchorset/anchorset_settings.h"
#include "meshtools/anchorset/anchorset_texts.h"
#include "platform/zkernel/colormanager.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/inode.h"
#include "platform/zkernel/node_monitor.h"
#include "platform/zkernel/transform_tools.h"

#include <cmath>

namespace anchorset {

namespace {

const MCHAR* const kFocusPrompt = u"Anchorset : CTRL Click to change focus mode";
const MCHAR* const kDragPrompt = u"Anchorset : Drag over component to align axis";

Interface* Core() {
    return GetCOREInterface();
}

Point3 Rgb(COLORREF c) {
    return Point3(GetRValue(c) / 255.0f, GetGValue(c) / 255.0f, GetBValue(c) / 255.0f);
}

// Looks at all four rows, so a NaN or infinity in the translation refuses the frame just as one in
// an axis does.
bool Finite(const Matrix3& m) {
    for (int i = 0; i < 4; ++i) {
        const Point3 r = m.GetRow(i);
        if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.z))
            return false;
    }
    return true;
}

// Compares exactly, without a tolerance: the smallest difference counts as a new frame.
bool Same(const Matrix3& a, const Matrix3& b) {
    for (int i = 0; i < 4; ++i) {
        if (a.GetRow(i) != b.GetRow(i))
            return false;
    }
    return true;
}

} // namespace

// --- The undo record ---

PivotDataRestore::PivotDataRestore(const Matrix3& before, int refCoordSys, int coordCenter,
                                   const Matrix3& committed)
    : before_(before), refCoordSys_(refCoordSys), coordCenter_(coordCenter), committed_(committed) {}

// The frame always goes back, but the coordinate settings only while both are still those a
// placement sets. If the user has chosen another system or centre since, that choice stays.
void PivotDataRestore::Restore(int) {
    IWorkingPivot::GetInstance()->SetTM(before_);
    if (Core()->GetRefCoordSys() == COORDS_WORKINGPIVOT && Core()->GetCoordCenter() == ORIGIN_SYSTEM) {
        Core()->SetRefCoordSys(refCoordSys_);
        Core()->SetCoordCenter(coordCenter_);
    }
}

void PivotDataRestore::Redo() {
    IWorkingPivot::GetInstance()->SetTM(committed_);
    Core()->SetRefCoordSys(COORDS_WORKINGPIVOT);
    Core()->SetCoordCenter(ORIGIN_SYSTEM);
}

// The frame is made orthonormal before the comparison, so what is compared is what would be
// stored.
void CommitPivot(const Matrix3& m) {
    if (!Finite(m))
        return;
    const Matrix3 frame = Orthonormal(m);
    IWorkingPivot* pivot = IWorkingPivot::GetInstance();
    // Committing the frame the working pivot has already (the exit after a release) is no new step.
    if (Same(pivot->GetTM(), frame))
        return;
    if (!theHold.Holding())
        theHold.Begin();
    // The record reads the frame to go back to from the pivot itself, so it has to be built before
    // SetTM below.
    theHold.Put(
        new PivotDataRestore(pivot->GetTM(), Core()->GetRefCoordSys(), Core()->GetCoordCenter(), frame));
    theHold.Accept(GetString(kCategoryText));
    pivot->SetTM(frame);
}

// --- The main and align modes ---

PivotMode::PivotMode(bool align) : align_(align), proc_(this) {
    // The holder is this mode's one reference, so its change messages arrive in NotifyRefChanged.
    // Slot 1 is the target node; slot 0 is used by GridAtPivot.
    SetRef(static_cast<ReferenceTarget*>(CreateInstance(REF_TARGET_CLASS_ID, NODE_HOLDER_CLASS_ID)));
}

PivotMode::~PivotMode() = default;

// The target slot is emptied first, as the holder can no longer be reached through the mode once
// the reference is dropped.
void PivotMode::Release() {
    if (NodeHolder* holder = Holder())
        holder->SetItem(1, nullptr);
    SetRef(nullptr);
}

INode* PivotMode::Target() const {
    NodeHolder* holder = Holder();
    return holder ? holder->GetItem(1) : nullptr;
}

void PivotMode::Recache() {
    INode* node = Target();
    if (!node) {
        data.Reset();
        return;
    }
    targetPosition = node->GetObjectTM(Core()->GetTime()).GetTrans();
    data.CacheNode(node);
}

RefResult PivotMode::NotifyRefChanged(const Interval& changeInt, ReferenceTarget* hTarget, PartID& partID,
                                      RefMessage message, BOOL propagate) {
    // Only a change reported by the holder itself rebuilds the cache; every message still goes on
    // to the base class.
    if (message == REFMSG_CHANGE && hTarget == GetRef())
        Recache();
    return ReferenceMaker::NotifyRefChanged(changeInt, hTarget, partID, message, propagate);
}

void PivotMode::EnterMode() {
    Interface* ip = Core();
    ip->RegisterViewportDisplayCallback(FALSE, this);
    // With nothing selected the mode stays inactive. ExitSteps then takes the display callback off
    // again and, as active is false, neither commits nor pops a prompt that was not pushed.
    if (ip->GetSelNodeCount() == 0) {
        ExitSteps();
        return;
    }
    INode* node = ip->GetSelNode(0);
    // The node is cached only if it is not the target already. ExitSteps empties the slot, so the
    // next entry caches afresh.
    if (NodeHolder* holder = Holder(); holder && node != holder->GetItem(1)) {
        holder->SetItem(1, node);
        Recache();
    }
    // ExitSteps commits only a valid pivot, so the align mode marks its own as valid on entry,
    // without waiting for a hit.
    if (align_)
        data.SetPivotValid(true);
    active = true;
    if (IColorManager* colours = GetColorManager()) {
        data.hoverColour = Rgb(colours->GetColor(static_cast<int>(kHoverColourId)));
        data.dragColour = Rgb(colours->GetColor(static_cast<int>(kDragColourId)));
        data.boxColour = Rgb(colours->GetColor(static_cast<int>(kBoxColourId)));
    }
    data.xColour = GetUIColor(68);
    data.yColour = GetUIColor(69);
    data.zColour = GetUIColor(70);
    ip->SetRefCoordSys(COORDS_WORKINGPIVOT);
    if (!align_)
        ip->SetCoordCenter(ORIGIN_SYSTEM);
    ip->PushPrompt(kFocusPrompt);
}

// Leaves by one of two ways: a valid pivot is committed and the working pivot system kept,
// otherwise the saved coordinate settings come back. The pivot data is reset last, because the
// commit still reads it. A second call finds active false and an empty slot and only unregisters
// the callback.
void PivotMode::ExitSteps() {
    Interface* ip = Core();
    if (active) {
        if (data.PivotValid()) {
            ip->SetRefCoordSys(COORDS_WORKINGPIVOT);
            if (!align_)
                ip->SetCoordCenter(ORIGIN_SYSTEM);
            CommitPivot(data.Pivot());
        } else {
            ip->SetRefCoordSys(savedRefCoordSys);
            if (!align_)
                ip->SetCoordCenter(savedCoordCenter);
        }
        ip->PopPrompt();
    }
    ip->UnRegisterViewportDisplayCallback(FALSE, this);
    active = false;
    if (NodeHolder* holder = Holder(); holder && holder->GetItem(1)) {
        holder->SetItem(1, nullptr);
        data.Reset();
    }
}

void PivotMode::ExitMode() {
    ExitSteps();
}

void PivotMode::EndStep() {
    Interface* ip = Core();
    ip->PopCommandMode();
    CommandMode* current = ip->GetCommandMode();
    // The mode uncovered by the pop may be this same one, pushed twice. Going to the saved
    // standard mode then keeps the user from landing in it again.
    if (current && current->ID() == ID())
        ip->SetStdCommandMode(savedModeId);
    ip->SetRefCoordSys(COORDS_WORKINGPIVOT);
    if (!align_) {
        ip->SetCoordCenter(ORIGIN_SYSTEM);
        dragging = 0;
    }
}

// Notes whether Shift was up at the press. The mode goes on after a placement only if Shift is
// held at both press and release; a press without it ends the mode even when Shift is down by the
// release.
void PivotMode::Press(int flags, IPoint2 m) {
    releasedWithoutShift = false;
    dragging = 1;
    data.HitTest(&Core()->GetActiveViewExp(), m, false, true, TheSettings().hitSize);
    Core()->PushPrompt(kDragPrompt);
    if (!(flags & MOUSE_SHIFT))
        releasedWithoutShift = true;
}

void PivotMode::Move(IPoint2 m) {
    data.HitTest(&Core()->GetActiveViewExp(), m, dragging == 0, true, TheSettings().hitSize);
    Core()->RedrawViews(Core()->GetTime());
}

// Either changes the target or places the pivot. A release on an axis handle, or with Ctrl in the
// main mode, picks the node under the cursor and commits nothing; any other release runs a last
// hit test and commits its frame.
void PivotMode::ReleaseButton(int flags, IPoint2 m) {
    Interface* ip = Core();
    if (dragging)
        ip->PopPrompt(); // the drag prompt of the press
    const bool onHandle = data.hover.kind >= kXHandle && data.hover.kind <= kZHandle;
    if (onHandle || (!align_ && (flags & MOUSE_CTRL))) {
        INode* picked = ip->PickNode(nullptr, m);
        // Picking empty space or the present target changes nothing, so the cache is not rebuilt
        // needlessly.
        if (picked && picked != Target()) {
            Holder()->SetItem(1, picked);
            Recache();
        }
    } else {
        data.HitTest(&ip->GetActiveViewExp(), m, true, true, TheSettings().hitSize);
        ip->SetRefCoordSys(COORDS_WORKINGPIVOT);
        ip->SetCoordCenter(ORIGIN_SYSTEM);
        CommitPivot(data.Pivot());
        if (!(flags & MOUSE_SHIFT) || releasedWithoutShift) {
            if (align_) {
                ip->PopCommandMode();
                CommandMode* current = ip->GetCommandMode();
                if (current && current->ID() == kAlignModeId)
                    ip->SetStdCommandMode(savedModeId);
                ip->SetRefCoordSys(COORDS_WORKINGPIVOT);
            } else {
                EndStep();
            }
        }
    }
    dragging = 0;
    releasedWithoutShift = false;
}

// Returns 1 for a message it has dealt with and 0 for one it does not know. MouseProc asks for two
// points: point 0 is the press, the next one the release.
int PivotMode::Mouse(int msg, int point, int flags, IPoint2 m) {
    switch (msg) {
    case MOUSE_ABORT:
        if (align_) {
            dragging = 0;
            data.ClearHits();
        }
        EndStep();
        return 1;
    case MOUSE_POINT:
        if (point == 0)
            Press(flags, m);
        else
            ReleaseButton(flags, m);
        return 1;
    case MOUSE_MOVE:
    case MOUSE_FREEMOVE:
        Move(m);
        return 1;
    case MOUSE_DBLCLICK:
        if (align_) {
            bool* focus[3] = {&data.xFocus, &data.yFocus, &data.zFocus};
            // The handle's distance from kXHandle picks the flag: 1 gives yFocus. Switching it on
            // clears xFocus and zFocus, so at most one axis stays in focus; a second double click
            // switches it off and leaves none. Kinds outside the three handles are ignored.
            const int axis = data.hover.kind - kXHandle;
            if (axis >= 0 && axis < 3) {
                *focus[axis] = !*focus[axis];
                if (*focus[axis]) {
                    for (int i = 0; i < 3; ++i) {
                        if (i != axis)
                            *focus[i] = false;
                    }
                }
                dragging = 0;
                releasedWithoutShift = false;
            }
        }
        return 1;
    case MOUSE_KEYBOARD:
        return 1;
    case MOUSE_PROPCLICK:
        EndStep();
        return 1;
    default:
        return 0;
    }
}

int PivotMouseProc::proc(HWND, int msg, int point, int flags, IPoint2 m) {
    Core()->GetTime();
    return mode_->Mouse(msg, point, flags, m);
}

// Built on the first call and the same object from then on; GridAtPivot relies on this to find its
// grid in the holder again.
PivotMode& MainMode() {
    static PivotMode mode(false);
    return mode;
}

PivotMode& AlignMode() {
    static PivotMode mode(true);
    return mode;
}

// --- Quick place ---

QuickPlaceMode& QuickMode() {
    static QuickPlaceMode mode;
    return mode;
}

int QuickPlaceMouseProc::proc(HWND, int msg, int, int, IPoint2) {
    Interface* ip = Core();
    // All the work happens on the init message, before any click. The outcome is left in
    // nothingPlaced, which QuickPlace reads once the mode is popped.
    if (msg == MOUSE_INIT) {
        const IPoint2 at = ip->GetCommandModeStack().CursorPosition();
        PivotData temporary;
        temporary.CacheNode(ip->GetSelNodeCount() > 0 ? ip->GetSelNode(0) : nullptr);
        temporary.HitTest(&ip->GetActiveViewExp(), at, true, false, TheSettings().hitSize);
        if (temporary.hover.kind != kNothing) {
            CommitPivot(temporary.FrameFromHit(temporary.hover));
            QuickMode().nothingPlaced = false;
        } else {
            QuickMode().nothingPlaced = true;
        }
    }
    return msg == MOUSE_ABORT || msg == MOUSE_MOVE || msg == MOUSE_INIT || msg == MOUSE_FREEMOVE ? 1 : 0;
}

void QuickPlace() {
    Interface* ip = Core();
    QuickPlaceMode& mode = QuickMode();
    // Saved only when another system is in use, so that the working pivot's own settings never
    // replace the ones to return to.
    if (ip->GetRefCoordSys() != COORDS_WORKINGPIVOT) {
        mode.savedRefCoordSys = ip->GetRefCoordSys();
        mode.savedCoordCenter = ip->GetCoordCenter();
    }
    ip->SetRefCoordSys(COORDS_WORKINGPIVOT);
    ip->SetCoordCenter(ORIGIN_SYSTEM);
    // Pushing runs the snap and popping at once ends the mode, so the flag tested below already
    // holds the result.
    ip->PushCommandMode(&mode);
    ip->PopCommandMode();
    if (mode.nothingPlaced) {
        ip->SetRefCoordSys(mode.savedRefCoordSys);
        ip->SetCoordCenter(mode.savedCoordCenter);
        ip->RedrawViews(ip->GetTime());
    }
    mode.nothingPlaced = false;
}

} // namespace anchorset
