/*
 * Runs the nine actions: each command id ends in a change to the shared MainMode or AlignMode
 * state, a call into the pivot helpers, or an undoable edit of the first selected node.
 * ExecuteAction repeats the selection and coordinate-system tests behind IsEnabled, because the
 * helpers here read selected node 0 without checking for it. Undo for the object pivot move is
 * carried by a restore object holding the node's state before and after. TheActionTable builds and
 * registers the one table on first request.
 */
#include "meshtools/anchorset/anchorset_actions.h"

#include "meshtools/anchorset/anchorset_texts.h"
#include "meshtools/anchorset/pivot_modes.h"
#include "meshtools/anchorset/selection_pivot.h"
#include "platform/zkernel/animate.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/hold.h"
#include "platform/zkernel/inode.h"
#include "platform/zkernel/transform_tools.h"

#include <cmath>

namespace anchorset {

namespace {

Interface* Core() {
    return GetCOREInterface();
}

bool WorkingPivotSystem() {
    return Core()->GetRefCoordSys() == COORDS_WORKINGPIVOT;
}

bool NodeSelected() {
    return Core()->GetSelNodeCount() > 0;
}

const ActionDescription kDescriptions[kActionCount] = {
    {kPlacePivot, kPlacePivotText, kPlacePivotText, kTableText},
    {kSelectionPivot, kSelectionPivotText, kSelectionPivotText, kTableText},
    {kQuickPlace, kQuickPlaceText, kQuickPlaceText, kTableText},
    {kBoundingBox, kBoxText, kBoxText, kTableText},
    {kReorientBox, kReorientBoxText, kReorientBoxText, kTableText},
    {kGridAtPivot, kGridText, kGridText, kTableText},
    {kPointAtPivot, kPointText, kPointText, kTableText},
    {kMoveObjectPivot, kMovePivotText, kMovePivotText, kTableText},
    {kAlignPivot, kAlignPivotText, kAlignPivotText, kTableText},
};

// Indexed directly by command id, so the order must follow ActionId. The null entry belongs to
// kQuickPlace, for which GetIcon returns no icon.
const MCHAR* const kIcons[kActionCount] = {
    u"Anchorset/placePivot",       u"Anchorset/selectionPivot",      nullptr,
    u"Anchorset/pivotBoundingBox", u"Anchorset/reorientBoundingBox", u"Anchorset/pivotGrid",
    u"Anchorset/pivotPoint",       u"Anchorset/movePivot",           u"Anchorset/alignPivot"};

// A plain pointer beside the owning one: it has no destructor of its own, so the table's
// destructor can still clear it while the module's statics are being destroyed.
AnchorsetGUP_ActionTable*& Table() {
    static AnchorsetGUP_ActionTable* table = nullptr;
    return table;
}

// Kept for the module's lifetime; destroyed with it, releasing its icons.
std::unique_ptr<AnchorsetGUP_ActionTable>& Owned() {
    static std::unique_ptr<AnchorsetGUP_ActionTable> owned;
    return owned;
}

// Works as a toggle: run while the mode is active, it pops the command mode and changes nothing
// else here.
void PlacePivot() {
    Interface* ip = Core();
    PivotMode& mode = MainMode();
    if (mode.active) {
        ip->PopCommandMode();
        return;
    }
    if (!NodeSelected())
        return;
    // In the working pivot coordinate system placing continues from where the working pivot
    // stands; in any other system it starts from the first selected node's frame at the current
    // time.
    const Matrix3 start = WorkingPivotSystem() ? IWorkingPivot::GetInstance()->GetTM()
                                               : ip->GetSelNode(0)->GetNodeTM(ip->GetTime());
    mode.data.SetPivot(start);
    mode.data.SetPivotValid(true);
    // The coordinate system and centre have to be saved before they are overwritten below, or the
    // user's own choice would be lost. A saved mode id of -1 means that no command mode was
    // current.
    mode.savedRefCoordSys = ip->GetRefCoordSys();
    mode.savedCoordCenter = ip->GetCoordCenter();
    CommandMode* current = ip->GetCommandMode();
    mode.savedModeId = current ? current->ID() : -1;
    ip->SetRefCoordSys(COORDS_WORKINGPIVOT);
    ip->SetCoordCenter(ORIGIN_SYSTEM);
    ip->PushCommandMode(&mode);
}

// Needs a selected node when the coordinate centre is not ORIGIN_SYSTEM, since the start frame
// then comes from node 0's transform axis. Unlike PlacePivot it leaves the coordinate system
// alone, as ExecuteAction lets it run only in the working pivot system.
void AlignPivot() {
    Interface* ip = Core();
    PivotMode& mode = AlignMode();
    const Matrix3 start = ip->GetCoordCenter() == ORIGIN_SYSTEM ? IWorkingPivot::GetInstance()->GetTM()
                                                                : ip->GetTransformAxis(ip->GetSelNode(0), 0);
    mode.data.SetPivot(start);
    mode.data.SetPivotValid(true);
    mode.data.axisHandlesShown = true;
    CommandMode* current = ip->GetCommandMode();
    mode.savedModeId = current ? current->ID() : -1;
    mode.savedRefCoordSys = ip->GetRefCoordSys();
    ip->PushCommandMode(&mode);
}

// The node's pivot before and after a move onto the working pivot: the host keeps no record of
// object-offset changes, so the move brings its own.
class PivotMoveRestore : public RestoreObj {
public:
    struct State {
        Point3 offsetPos;
        Quat offsetRot;
        ScaleValue offsetScale;
        Matrix3 tm;
    };
    PivotMoveRestore(INode* node, TimeValue t, State before, State after)
        : node_(node), t_(t), before_(before), after_(after) {}
    // Takes a full snapshot of the offset parts and the node frame. It has to be called once
    // before the edit and once after it to give the two ends of the undo step.
    static State Of(INode* node, TimeValue t) {
        return {node->GetObjOffsetPos(), node->GetObjOffsetRot(), node->GetObjOffsetScale(),
                node->GetNodeTM(t)};
    }
    void Restore(int) override { Apply(before_); }
    void Redo() override { Apply(after_); }

private:
    // Undo and redo both write a complete state, so neither depends on what the node holds at that
    // moment. If the watched node is gone, nothing is done. The frame is set at the recorded time,
    // not at the current one.
    void Apply(const State& s) {
        INode* node = node_.get();
        if (!node)
            return;
        node->SetObjOffsetPos(s.offsetPos);
        node->SetObjOffsetRot(s.offsetRot);
        node->SetObjOffsetScale(s.offsetScale);
        node->SetNodeTM(t_, s.tm);
    }
    RefWatch<INode> node_;
    TimeValue t_;
    State before_, after_;
};

} // namespace

// Expects at least one selected node; ExecuteAction checks that first. The node takes the working
// pivot's frame, and its object offset is recomputed to cancel the difference.
bool MoveObjectPivot() {
    Interface* ip = Core();
    const TimeValue t = ip->GetTime();
    const Matrix3 w = IWorkingPivot::GetInstance()->GetTM();
    // A frame that cannot be inverted would throw the object far away: refused.
    const double det = double(w.GetRow(0) % (w.GetRow(1) ^ w.GetRow(2)));
    bool finite = std::isfinite(det);
    // The determinant ignores row 3, the translation, so each row is tested for itself.
    for (int i = 0; i < 4; ++i)
        finite = finite && std::isfinite(w.GetRow(i).x) && std::isfinite(w.GetRow(i).y) &&
                 std::isfinite(w.GetRow(i).z);
    if (!finite || std::fabs(det) < 1e-12)
        return false;
    INode* node = ip->GetSelNode(0);
    const Matrix3 o = node->GetObjectTM(t);
    // The object's frame is its offset times the node's frame, so the offset that keeps it in
    // place is the old object frame times the inverse of the new pivot. With the object at x = 10
    // and the pivot at x = 4, the offset is 6, and 6 + 4 gives 10 again.
    const Matrix3 r = o * Inverse(w);
    // The refusal above returns before this point, so the suspended animation and the open hold
    // are closed on the single path that opens them.
    SuspendAnimate();
    theHold.Begin();
    const PivotMoveRestore::State before = PivotMoveRestore::Of(node, t);
    Point3 position, scale;
    Quat rotation;
    DecomposeMatrix(r, position, rotation, scale);
    node->SetObjOffsetPos(position);
    node->SetObjOffsetRot(rotation);
    node->SetObjOffsetScale(ScaleValue(scale, Quat()));
    node->SetNodeTM(t, w);
    // Put after the edits, because the second snapshot reads the finished state from the node, and
    // before Accept, while the hold is still open.
    theHold.Put(new PivotMoveRestore(node, t, before, PivotMoveRestore::Of(node, t)));
    theHold.Accept(GetString(kMovePivotText));
    ResumeAnimate();
    return true;
}

AnchorsetGUP_ActionTable::AnchorsetGUP_ActionTable()
    : ActionTable(kActionTableId, kActionContextId,
                  WStr(GetString(kTableText) ? GetString(kTableText) : u"")) {}

// Clears the shared pointer only if it refers to this table, so destroying another instance does
// not disturb the registered one.
AnchorsetGUP_ActionTable::~AnchorsetGUP_ActionTable() {
    if (Table() == this)
        Table() = nullptr;
}

BOOL AnchorsetGUP_ActionTable::IsChecked(int cmdId) {
    if (cmdId == kPlacePivot)
        return MainMode().active;
    if (cmdId == kBoundingBox)
        return MainMode().data.boxShown;
    return FALSE;
}

// Reorienting is offered only while the main mode runs with its box shown; the other actions are
// always visible.
BOOL AnchorsetGUP_ActionTable::IsItemVisible(int cmdId) {
    if (cmdId == kReorientBox)
        return MainMode().active && MainMode().data.boxShown;
    return TRUE;
}

BOOL AnchorsetGUP_ActionTable::IsEnabled(int cmdId) {
    switch (cmdId) {
    case kPlacePivot:
    case kSelectionPivot:
    case kQuickPlace:
        return NodeSelected();
    case kReorientBox:
        return MainMode().data.boxShown;
    case kMoveObjectPivot:
        return WorkingPivotSystem();
    case kAlignPivot:
        return WorkingPivotSystem() && NodeSelected();
    default:
        return TRUE;
    }
}

// Icons are made on first request and cached. The table keeps ownership, so the returned pointer
// is valid only as long as the table. An id out of range gives null.
ZarnBmpFileIcon* AnchorsetGUP_ActionTable::GetIcon(int cmdId) {
    if (cmdId < 0 || cmdId >= kActionCount || !kIcons[cmdId])
        return nullptr;
    auto& icon = icons_[cmdId];
    if (!icon)
        icon = std::make_unique<ZarnBmpFileIcon>(kIcons[cmdId]);
    return icon.get();
}

// TRUE means the id was recognised, even if a failed selection test left nothing to do. FALSE
// comes back for an unknown id and for kAlignPivot outside the working pivot system.
BOOL AnchorsetGUP_ActionTable::ExecuteAction(int id) {
    Interface* ip = Core();
    switch (id) {
    case kPlacePivot:
        PlacePivot();
        return TRUE;
    case kSelectionPivot:
        if (NodeSelected())
            RunSelectionPivot();
        return TRUE;
    case kQuickPlace:
        if (NodeSelected())
            QuickPlace();
        return TRUE;
    case kBoundingBox:
        MainMode().data.boxShown = !MainMode().data.boxShown;
        return TRUE;
    case kReorientBox:
        MainMode().data.UpdateBox();
        ip->RedrawViews(ip->GetTime());
        return TRUE;
    case kGridAtPivot:
        GridAtPivot();
        return TRUE;
    case kPointAtPivot:
        PointAtPivot();
        return TRUE;
    case kMoveObjectPivot:
        if (NodeSelected() && WorkingPivotSystem())
            MoveObjectPivot();
        return TRUE;
    case kAlignPivot:
        if (!WorkingPivotSystem())
            return FALSE;
        if (NodeSelected())
            AlignPivot();
        return TRUE;
    default:
        return FALSE;
    }
}

AnchorsetGUP_ActionTable* TheActionTable() {
    if (!Table()) {
        Owned() = std::make_unique<AnchorsetGUP_ActionTable>();
        // The pointer is set before the table is built and registered, so a nested request during
        // those calls gets this table instead of making a second one.
        Table() = Owned().get();
        Table()->BuildActionTable(nullptr, kActionCount, kDescriptions, ModuleInstance());
        // Without an action manager the table still exists and is returned, but later calls do not
        // try to register it again.
        if (IActionManager* manager = GetActionManager()) {
            manager->RegisterActionContext(kActionContextId, GetString(kTableText));
            manager->RegisterActionTable(Table());
            manager->ActivateActionTable(Table(), kActionTableId);
        }
    }
    return Table();
}

bool ActionTableMade() {
    return Table() != nullptr;
}

} // namespace anchorset
