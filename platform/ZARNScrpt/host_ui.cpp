// The host's script functions for its user interface: the utility panel, command modes, the viewport
// mouse and the shell.
//
//     openUtility "Real-Time Exporter"        closeUtility()
//     pushCommandMode 300   setCommandMode 1   popCommandMode()   print (commandModeId())
//     viewportMouse #press 210 140 shift:true  (#press #move #release #doubleClick #rightClick #abort)
//     pickNode $Ball                            (a click on the node, for the current pick mode)
//     modPanel.setCurrentObject $.modifiers[#Conform]   modPanel.getCurrentObject()
//     ShellLaunch "https://example.com/download" ""

#include "platform/ZARNScrpt/host_core.h"
#include "platform/ZARNScrpt/primitive.h"
#include "platform/ZARNScrpt/script.h"
#include "platform/zarnutil/textcase.h"
#include "platform/zkernel/classdir.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/inode.h"

#include <array>
#include <vector>

namespace ZarnScript {

namespace {

// The one list of recorded launches, made on first use. ShellLaunch appends to it, and
// ShellLaunches and ClearShellLaunches read and empty it.
std::vector<ShellLaunchCall>& Launches() {
    static std::vector<ShellLaunchCall> launches;
    return launches;
}

// Only positional arguments count towards the number wanted: `viewportMouse #press 210 140
// shift:true` has three, and the keyword is looked up separately.
void WantPositional(Value** args, int count, int wanted, const MCHAR* name) {
    if (positional_count(args, count) != wanted)
        throw ZarnScriptException(WStr::Format(u"-- Argument count error: %s wanted %d", name, wanted));
}

// Accepts either the class name or the internal name, without regard to case, and returns the
// first match in directory order. A class may have no internal name, so that is tested before the
// comparison. No match gives null, which OpenUtility turns into a script error.
ClassDesc* UtilityClass(const MCHAR* name) {
    for (ClassDesc* cd : ClassDirectory::Get().ClassesOf(UTILITY_CLASS_ID)) {
        if (ZarnSDK::Util::EqualsNoCase(cd->ClassName(), name) ||
            (cd->InternalName() && ZarnSDK::Util::EqualsNoCase(cd->InternalName(), name)))
            return cd;
    }
    return nullptr;
}

Value* OpenUtility(Value** args, int count) {
    WantPositional(args, count, 1, u"openUtility");
    ClassDesc* cd = UtilityClass(args[0]->to_string());
    if (!cd)
        throw ZarnScriptException(WStr(u"-- openUtility: no utility class ") + args[0]->Format());
    // An unknown utility has already raised an error, so false here means that the panel did not
    // open a class that exists.
    return bool_result(ScriptHostCore()->GetUtilityPanel().Open(cd));
}

Value* CloseUtility(Value** args, int count) {
    WantPositional(args, count, 0, u"closeUtility");
    ScriptHostCore()->GetUtilityPanel().Close();
    return &ok;
}

// Turns an id into one of the host's standard modes. An id without one raises an error that names
// the calling function, so the result is not null.
CommandMode* StandardMode(Value* id, const MCHAR* name) {
    CommandMode* mode = ScriptHostCore()->GetCommandModeStack().Standard(id->to_int());
    if (!mode)
        throw ZarnScriptException(
            WStr::Format(u"-- %s: the host has no standard command mode %d", name, id->to_int()));
    return mode;
}

// Takes standard modes only. Unlike setCommandMode, it does not look for the id among the modes
// already on the stack.
Value* PushCommandMode(Value** args, int count) {
    WantPositional(args, count, 1, u"pushCommandMode");
    ScriptHostCore()->PushCommandMode(StandardMode(args[0], u"pushCommandMode"));
    return &ok;
}

// A standard mode by its id, or back to a mode of that id further down the stack.
Value* SetCommandMode(Value** args, int count) {
    WantPositional(args, count, 1, u"setCommandMode");
    Interface* core = ScriptHostCore();
    const int id = args[0]->to_int();
    // A standard mode is tried first, so the stack is searched only for ids that are not standard,
    // such as those of modes that plug-ins pushed.
    if (CommandMode* mode = core->GetCommandModeStack().Standard(id)) {
        core->SetCommandMode(mode);
        return &ok;
    }
    for (int i = 0; i < core->GetCommandStackSize(); ++i) {
        if (core->GetCommandStackEntry(i)->ID() == id) {
            // Entry 0 is taken as the current mode, so a mode at entry i comes to the top after i
            // pops: entry 2 needs two, and entry 0 none. The function returns right after popping,
            // because the stack size and the positions used by the outer loop no longer hold.
            for (int pops = 0; pops < i; ++pops)
                core->PopCommandMode();
            return &ok;
        }
    }
    throw ZarnScriptException(WStr::Format(u"-- setCommandMode: no command mode %d", id));
}

Value* PopCommandMode(Value** args, int count) {
    WantPositional(args, count, 0, u"popCommandMode");
    ScriptHostCore()->PopCommandMode();
    return &ok;
}

Value* CommandModeId(Value** args, int count) {
    WantPositional(args, count, 0, u"commandModeId");
    CommandMode* mode = ScriptHostCore()->GetCommandMode();
    // With no current mode the id is 0, so a script gets an integer in either case.
    return Integer::intern(mode ? mode->ID() : 0);
}

Value* ViewportMouse(Value** args, int count) {
    WantPositional(args, count, 3, u"viewportMouse");
    using ZarnSDK::MouseAction;
    // Pairs the script names with the host's mouse actions. The table is built once, on the first
    // call. A new action also needs adding to the array size and to the error text below.
    static const std::array<std::pair<const MCHAR*, MouseAction>, 6> actions = {
        {{u"press", MouseAction::Press},
         {u"move", MouseAction::Move},
         {u"release", MouseAction::Release},
         {u"doubleClick", MouseAction::DoubleClick},
         {u"rightClick", MouseAction::RightClick},
         {u"abort", MouseAction::Abort}}};
    // Requires a name value, so the string "press" is refused although its text would match.
    if (args[0]->tag != &Name_class)
        throw ZarnScriptException(
            u"-- viewportMouse takes #press, #move, #release, #doubleClick, #rightClick or #abort");
    const MouseAction* action = nullptr;
    // The names in the table differ from each other, so at most one matches and the loop needs no
    // early exit. The pointer stays valid after the loop because it refers into the static table.
    for (const auto& [name, a] : actions) {
        if (ZarnSDK::Util::EqualsNoCase(name, args[0]->to_string()))
            action = &a;
    }
    if (!action)
        throw ZarnScriptException(WStr(u"-- viewportMouse: unknown mouse action ") + args[0]->Format());
    int flags = 0;
    for (const auto& [key, flag] :
         {std::pair{u"shift", MOUSE_SHIFT}, {u"ctrl", MOUSE_CTRL}, {u"alt", MOUSE_ALT}}) {
        // A modifier counts only when its keyword is present and true; `shift:false` is the same
        // as leaving it out. With `shift:true alt:true` the flags become MOUSE_SHIFT | MOUSE_ALT.
        if (Value* held = key_arg(key, args, count); held && held->to_bool())
            flags |= flag;
    }
    const IPoint2 at(args[1]->to_int(), args[2]->to_int());
    // The event goes to the command mode stack, and the script receives the stack's integer answer
    // as it is.
    return Integer::intern(ScriptHostCore()->GetCommandModeStack().Mouse(*action, at, flags));
}

// pickNode <node>: a click on the node in the viewport, as the current command mode takes it (a pick
// mode hit-tests it through its filter). True when the current mode took the click.
Value* PickNode(Value** args, int count) {
    WantPositional(args, count, 1, u"pickNode");
    INode* node = args[0]->to_node();
    return bool_result(ScriptHostCore()->GetCommandModeStack().ClickNode(node));
}

// The modify panel: which object's rollups are open.
class ModPanelInterface : public FPStaticInterface {
public:
    // These ids link the declarations in the constructor to the branches in Dispatch. A new
    // function needs an id, a declaration and a branch; without the branch, calling it gives
    // FPS_NO_SUCH_FUNCTION.
    enum { fnSetCurrentObject, fnGetCurrentObject };
    ModPanelInterface()
        : FPStaticInterface(FPInterfaceDeclaration{
              Interface_ID(0x6F1A22C4, 0x3D8B5E19),
              u"modPanel",
              0,
              nullptr,
              0,
              {{fnSetCurrentObject, u"setCurrentObject", 0, TYPE_bool, -1, 0, {{u"object", 0, TYPE_REFTARG}}},
               {fnGetCurrentObject, u"getCurrentObject", 0, TYPE_REFTARG, -1, 0, {}}},
              {},
              {}}) {}

protected:
    // Runs the function with the given id and leaves its return value in `result`, whose kind must
    // match the type declared for that function: a bool for setCurrentObject, a reference target
    // for getCurrentObject.
    FPStatus Dispatch(FunctionID fid, TimeValue, FPValue& result, FPParams* p) override {
        Interface* core = ScriptHostCore();
        if (fid == fnSetCurrentObject) {
            // The cast gives null for a target that is not a BaseObject, such as a modifier's
            // controller. That null is still passed to SetCurEditObject, and the script gets
            // false.
            auto* obj = dynamic_cast<BaseObject*>(p->params[0].AsRefTarg());
            core->SetCurEditObject(obj);
            result = FPValue::Bool(obj != nullptr);
            return FPS_OK;
        }
        if (fid == fnGetCurrentObject) {
            result = FPValue::RefTarg(core->GetCurEditObject());
            return FPS_OK;
        }
        return FPS_NO_SUCH_FUNCTION;
    }
};

// The single instance, constructed during static initialisation; Dispatch asks for the host
// interface at each call, so none is needed at this point.
ModPanelInterface g_modPanel;

// ShellLaunch <file> <parameters>: the host opens nothing here; the call is recorded and logged.
Value* ShellLaunch(Value** args, int count) {
    WantPositional(args, count, 2, u"ShellLaunch");
    ShellLaunchCall call{WStr(args[0]->to_string()), WStr(args[1]->to_string())};
    ScriptHostCore()->Log()->LogEntry(SYSLOG_INFO, 0, u"ShellLaunch", u"%s %s", call.file.data(),
                                      call.parameters.data());
    // The record is moved into the list only after logging, since the log call reads its strings
    // and the move may empty them.
    Launches().push_back(std::move(call));
    // True means that the call was recorded, not that anything was opened.
    return &true_value;
}

Primitive g_openUtility(u"openUtility", OpenUtility);
Primitive g_closeUtility(u"closeUtility", CloseUtility);
Primitive g_pushCommandMode(u"pushCommandMode", PushCommandMode);
Primitive g_setCommandMode(u"setCommandMode", SetCommandMode);
Primitive g_popCommandMode(u"popCommandMode", PopCommandMode);
Primitive g_commandModeId(u"commandModeId", CommandModeId);
Primitive g_viewportMouse(u"viewportMouse", ViewportMouse);
Primitive g_pickNode(u"pickNode", PickNode);
// The only primitive in this group with a flag, which marks it as a system command.
Primitive g_shellLaunch(u"ShellLaunch", ShellLaunch, PRIM_SYSTEM_COMMAND);

} // namespace

// Returns the live list, not a copy. Later launches and ClearShellLaunches change it and can
// invalidate references to its items, so a caller that needs a lasting record must copy it.
const std::vector<ShellLaunchCall>& ShellLaunches() {
    return Launches();
}

// Forgets the recorded calls, so that a following check sees only the launches made after it. The
// log entries already written stay.
void ClearShellLaunches() {
    Launches().clear();
}

} // namespace ZarnScript
