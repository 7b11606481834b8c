// The host's action system and viewports from scripts.
//
//     runAction 0x34024111 0          runs action 0 of the table 0x34024111: true when it was carried out
//     actionTableInfo 0x34024111      #(id, name, context id, context name, action count)
//     actionInfo 0x34024111 1         #(id, name, checked, enabled, visible, icon) of the table's action 1
//                                     (by index from 1)
//     redrawViews()                   the viewports draw their display callbacks again
//     viewportSVG 0 "/tmp/vp.svg"     writes what viewport 0 drew as SVG
//     workingPivot()                  the working pivot's frame: #(x axis, y axis, z axis, position);
//                                     refCoordSys(), coordCenter()

#include "platform/ZARNScrpt/array.h"
#include "platform/ZARNScrpt/host_core.h"
#include "platform/ZARNScrpt/points.h"
#include "platform/ZARNScrpt/primitive.h"
#include "platform/ZARNScrpt/script.h"
#include "platform/ZARNScrpt/strings.h"
#include "platform/zkernel/actiontable.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/graphics_window.h"
#include "platform/zkernel/transform_tools.h"
#include "platform/zkernel/viewports.h"

namespace ZarnScript {

namespace {

// Builds the arrays that the info functions return, with the items in the order listed; scripts
// read them by position, so that order is part of each function's interface.
Value* ArrayOf(std::initializer_list<Value*> items) {
    auto* array = new Array(static_cast<int>(items.size()));
    for (Value* v : items)
        array->append(v);
    return array;
}

// Checks the positional arguments for an exact number, before a caller reads args by index. Too
// many is an error just as too few is.
void WantPositional(Value** args, int count, int wanted, const MCHAR* name) {
    if (positional_count(args, count) != wanted)
        throw ZarnScriptException(WStr::Format(u"-- Argument count error: %s wanted %d", name, wanted));
}

// Finds the action table whose id is in the argument, or raises a script error that names the
// calling function, so callers can use the result without a null check. The id is cast to unsigned
// for the hexadecimal format.
ActionTable* TableArg(Value* v, const MCHAR* name) {
    ActionTable* table = GetActionManager()->FindTable(v->to_int());
    if (!table)
        throw ZarnScriptException(WStr::Format(u"-- %s: no action table 0x%X", name, unsigned(v->to_int())));
    return table;
}

// Separates an action that ran or declined, returned as true or false, from a call that could not
// reach one. An unknown table, an unknown action and an inactive table each raise their own script
// error.
Value* RunAction(Value** args, int count) {
    WantPositional(args, count, 2, u"runAction");
    using R = IActionManager::RunResult;
    const int tableId = args[0]->to_int();
    const int actionId = args[1]->to_int();
    switch (GetActionManager()->ExecuteAction(tableId, actionId)) {
    case R::Done:
        return &true_value;
    case R::NotDone:
        return &false_value;
    case R::NoTable:
        throw ZarnScriptException(WStr::Format(u"-- runAction: no action table 0x%X", unsigned(tableId)));
    case R::NoAction:
        throw ZarnScriptException(
            WStr::Format(u"-- runAction: the table 0x%X has no action %d", unsigned(tableId), actionId));
    case R::Inactive:
        throw ZarnScriptException(
            WStr::Format(u"-- runAction: the table 0x%X is not active", unsigned(tableId)));
    }
    // Each case above returns or throws, so this is reached only by a result outside the listed
    // ones, which counts as not done.
    return &false_value;
}

Value* ActionTableInfo(Value** args, int count) {
    WantPositional(args, count, 1, u"actionTableInfo");
    ActionTable* table = TableArg(args[0], u"actionTableInfo");
    // The context may have no name; an empty string then takes its place below, so the array still
    // has five items.
    const MCHAR* context = GetActionManager()->ContextName(table->GetContextId());
    return ArrayOf({Integer::intern(table->GetId()), new String(table->GetName()),
                    Integer::intern(table->GetContextId()), new String(WStr(context ? context : u"")),
                    Integer::intern(table->Count())});
}

Value* ActionInfo(Value** args, int count) {
    WantPositional(args, count, 2, u"actionInfo");
    ActionTable* table = TableArg(args[0], u"actionInfo");
    // Scripts count from 1 and the table from 0, so index 1 reads item 0 and index 0 asks for item
    // -1. The range check rests on the table's operator[] giving null for an index outside it.
    // This is a position in the table, not the action id that runAction takes.
    ActionItem* item = (*table)[args[1]->to_int() - 1];
    if (!item)
        throw ZarnScriptException(u"-- actionInfo: the index lies outside the table");
    // An action may have no icon; undefined then fills the sixth place, so the positions in the
    // array stay fixed.
    ZarnBmpFileIcon* icon = item->GetIcon();
    return ArrayOf({Integer::intern(item->GetId()), new String(item->GetShortName()),
                    bool_result(item->IsChecked()), bool_result(item->IsEnabled()),
                    bool_result(item->IsVisible()),
                    icon ? static_cast<Value*>(new String(icon->Name())) : &undefined});
}

Value* RedrawViews(Value** args, int count) {
    WantPositional(args, count, 0, u"redrawViews");
    // Redraws at the host's current time, so the call does not move the time slider.
    ScriptHostCore()->RedrawViews(ScriptHostCore()->GetTime());
    return &ok;
}

Value* ViewportSVG(Value** args, int count) {
    WantPositional(args, count, 2, u"viewportSVG");
    const int i = args[0]->to_int();
    auto& viewports = ZarnSDK::Viewports::Get();
    // Viewports are numbered from 0: with four of them, 0 to 3 are accepted and 4 raises the
    // error. The check must come before Window(i) is used.
    if (i < 0 || i >= viewports.Count())
        throw ZarnScriptException(WStr::Format(u"-- viewportSVG: no viewport %d", i));
    // The path is converted to UTF-8 for the writer. A failed write is returned as false, not
    // raised as a script error.
    return bool_result(viewports.Window(i)->WriteSVG(WStr(args[1]->to_string()).ToUTF8()));
}

Value* WorkingPivot(Value** args, int count) {
    WantPositional(args, count, 0, u"workingPivot");
    // The matrix keeps its axes in rows 0 to 2 and its position in row 3, which gives the array
    // its order.
    const Matrix3 tm = IWorkingPivot::GetInstance()->GetTM();
    return ArrayOf({new Point3Value(tm.GetRow(0)), new Point3Value(tm.GetRow(1)),
                    new Point3Value(tm.GetRow(2)), new Point3Value(tm.GetRow(3))});
}

// Returns the host's own integer code unchanged, with no translation into a name.
Value* RefCoordSys(Value** args, int count) {
    WantPositional(args, count, 0, u"refCoordSys");
    return Integer::intern(ScriptHostCore()->GetRefCoordSys());
}

Value* CoordCenter(Value** args, int count) {
    WantPositional(args, count, 0, u"coordCenter");
    return Integer::intern(ScriptHostCore()->GetCoordCenter());
}

// These static objects bind each script name to its function while the program initialises, so a
// new function needs its own Primitive here before scripts can call it.
Primitive g_runAction(u"runAction", RunAction);
Primitive g_actionTableInfo(u"actionTableInfo", ActionTableInfo);
Primitive g_actionInfo(u"actionInfo", ActionInfo);
Primitive g_redrawViews(u"redrawViews", RedrawViews);
// The flags set this one apart from the other primitives here because it writes to disk, at the
// path given as its second argument.
Primitive g_viewportSVG(u"viewportSVG", ViewportSVG, PRIM_SYSTEM_COMMAND | PRIM_WRITES_SECOND_FILE);
Primitive g_workingPivot(u"workingPivot", WorkingPivot);
Primitive g_refCoordSys(u"refCoordSys", RefCoordSys);
Primitive g_coordCenter(u"coordCenter", CoordCenter);

} // namespace

} // namespace ZarnScript
