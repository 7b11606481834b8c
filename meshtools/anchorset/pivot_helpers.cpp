// Grid and point helpers at the working pivot (actions 5 and 6).

#include "meshtools/anchorset/anchorset_texts.h"
#include "meshtools/anchorset/pivot_modes.h"
#include "platform/zattrblocks/paramblock.h"
#include "platform/zkernel/animate.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/inode.h"
#include "platform/zkernel/node_monitor.h"
#include "platform/zkernel/transform_tools.h"

namespace anchorset {

namespace {

const Class_ID kGridClass(0x2010, 0);
const Class_ID kPointClass(0x2013, 0);

// The name goes through MakeNameUnique before it is set, so a second helper does not clash with
// the first. Returns null when the class gives no object, which both callers test for.
INode* NewHelperNode(Class_ID id, int nameText) {
    auto* obj = static_cast<Object*>(CreateInstance(HELPER_CLASS_ID, id));
    if (!obj)
        return nullptr;
    INode* node = GetCOREInterface()->CreateObjectNode(obj);
    WStr name(GetString(nameText) ? GetString(nameText) : u"");
    GetCOREInterface()->MakeNameUnique(name);
    node->SetName(name.data());
    return node;
}

} // namespace

// Slot 0 of the main mode's holder remembers the grid, so a second run finds it there and only
// moves and activates it. The hold is accepted and animation resumed whether or not a grid could
// be made.
void GridAtPivot() {
    Interface* ip = GetCOREInterface();
    SuspendAnimate();
    theHold.Begin();
    NodeHolder* holder = MainMode().Holder();
    INode* grid = holder ? holder->GetItem(0) : nullptr;
    if (!grid) {
        grid = NewHelperNode(kGridClass, kGridNameText);
        if (grid) {
            // A negative diagonal is no usable size and gives 50 instead; zero or more is taken as
            // it is. The size is set at creation only, so a grid that is merely moved keeps its
            // own.
            const float size = MainMode().data.boxDiagonal < 0.0f ? 50.0f : MainMode().data.boxDiagonal;
            if (IParamBlock2* pb = grid->GetObjectRef()->GetParamBlock(0)) {
                pb->SetValue(0, 0, size);
                pb->SetValue(1, 0, size);
            }
            if (holder && !holder->GetItem(0))
                holder->SetItem(0, grid);
        }
    }
    if (grid) {
        grid->SetNodeTM(0, IWorkingPivot::GetInstance()->GetTM());
        ip->SetActiveGrid(grid);
    }
    theHold.Accept(GetString(kGridText));
    ResumeAnimate();
    ip->RedrawViews(ip->GetTime());
}

// Nothing remembers the point, so each run creates another one.
void PointAtPivot() {
    Interface* ip = GetCOREInterface();
    SuspendAnimate();
    theHold.Begin();
    if (INode* point = NewHelperNode(kPointClass, kPointNameText))
        point->SetNodeTM(0, IWorkingPivot::GetInstance()->GetTM());
    theHold.Accept(GetString(kPointText));
    ResumeAnimate();
    ip->RedrawViews(ip->GetTime());
}

} // namespace anchorset
