// The core interface "DefaultParamInterface": its published functions for scripts, its native
// operations, and the host notifications that apply the stored overrides.

#include "materials/presetkeeper/param_default_interface.h"

#include "materials/presetkeeper/defaults_store.h"
#include "platform/ZARNScrpt/script.h"
#include "platform/ZARNScrpt/value.h"
#include "platform/win/services/windows.h"
#include "platform/zarnutil/exceptions.h"
#include "platform/zattrblocks/parammap2.h"
#include "platform/zkernel/colorpipeline.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/notify.h"

#include <exception>
#include <vector>

namespace presetkeeper {

namespace {

// Or-ed onto a base type for an argument passed by reference: TYPE_ENUM with this flag gives the
// 0x102D used below.
inline constexpr ParamType2 TYPE_BYREF = 0x1000;
// Ties the declared functions to the enumeration listed at the end of Declaration; both sides must
// use the same number, or the results lose their names.
inline constexpr int kResultEnum = 7;

// Sections of replaced classes that still wait for their overrides: QueueReplacedClass adds to the
// list and ApplyPending empties it. Being a function-local static, it is built at the first call
// and so does not depend on the order in which globals are initialised.
std::vector<WStr>& PendingClassSections() {
    static std::vector<WStr> pending;
    return pending;
}
// Stays false until ApplyPendingDefaults first runs. Up to then a replaced class is only queued
// and ApplyAllDefaults does nothing.
bool g_started = false;

// A value the host cannot turn into a script value becomes undefined, so a std::exception does not
// escape into the calling script.
Value* ToScript(const FPValue& v) {
    try {
        return InterfaceFunction::FPValue_to_val(v, nullptr);
    } catch (const std::exception&) {
        return &undefined;
    }
}

// A script value as a typed value of the parameter's kind; nothing when it does not convert.
std::optional<FPValue> FromScript(Value* value, const ParamDef& def) {
    const Kind kind = KindOfType(def.type);
    // Tested before the conversion because an unsupported kind offers no value type to convert to.
    if (kind == Kind::Unsupported || !value)
        return std::nullopt;
    // A conversion that throws counts as a value that does not fit; the callers turn the empty
    // result into invalidParameterValue.
    try {
        return InterfaceFunction::val_to_FPValue(value, ValueTypeOf(kind), nullptr);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// An enumID of -1 marks a parameter without an enumeration.
FPParamDef Param(const MCHAR* name, ParamType2 type, int enumID = -1, int flags = 0) {
    return FPParamDef{name, 0, type, enumID, flags};
}

// Like Param, but with a value to fall back on. Dispatch still counts such an argument as needed,
// so the fallback must already be in the argument list when the call arrives there.
FPParamDef KeyParam(const MCHAR* name, ParamType2 type, FPValue fallback, int flags = 0) {
    FPParamDef def = Param(name, type, -1, flags);
    def.defaultValue = std::move(fallback);
    return def;
}

// The numbers and argument orders here are a contract with Dispatch: a function's id is its case
// label and its index in the table of needed counts, and an argument's position is its index in
// params. A change here has to be made there too.
FPInterfaceDeclaration Declaration() {
    const ParamType2 name = TYPE_TSTR | TYPE_BYREF;   // 0x1039
    const ParamType2 result = TYPE_ENUM | TYPE_BYREF; // 0x102D
    FPInterfaceDeclaration d{
        PARAM_DEFAULT_INTERFACE, u"DefaultParamInterface", 0, nullptr, FP_CORE, {}, {}, {}};
    d.functions = {
        {0,
         u"IsClassCompatible",
         0,
         TYPE_bool,
         -1,
         0,
         {Param(u"class", TYPE_CLASS), Param(u"result", result, kResultEnum, FPP_OUT_PARAM)}},
        {1,
         u"GetDefaultParamValue",
         0,
         TYPE_VALUE,
         -1,
         0,
         {Param(u"class", TYPE_CLASS), Param(u"parameterName", name, -1, FPP_IN_PARAM),
          Param(u"result", result, kResultEnum, FPP_OUT_PARAM)}},
        {2,
         u"SetDefaultParamValue",
         0,
         TYPE_ENUM,
         kResultEnum,
         0,
         {Param(u"class", TYPE_CLASS), Param(u"parameterName", name, -1, FPP_IN_PARAM),
          Param(u"defaultValue", TYPE_VALUE),
          KeyParam(u"persistent", TYPE_bool, FPValue::Bool(false), FPP_WRITES_HOST_SETTINGS)}},
        {3,
         u"ClearDefaultParamValue",
         0,
         TYPE_ENUM,
         kResultEnum,
         FP_WRITES_HOST_SETTINGS,
         {Param(u"class", TYPE_CLASS), Param(u"parameterName", name, -1, FPP_IN_PARAM)}},
        {4,
         u"ClearAllDefaultParamValues",
         0,
         TYPE_ENUM,
         kResultEnum,
         FP_WRITES_HOST_SETTINGS,
         {Param(u"class", TYPE_CLASS)}},
        {5,
         u"IsDefaultParamValueOverridden",
         0,
         TYPE_ENUM,
         kResultEnum,
         0,
         {Param(u"class", TYPE_CLASS), Param(u"parameterName", name, -1, FPP_IN_PARAM)}},
        {6,
         u"RestoreFactoryDefaultValue",
         0,
         TYPE_ENUM,
         kResultEnum,
         FP_WRITES_HOST_SETTINGS,
         {Param(u"class", TYPE_CLASS), Param(u"parameterName", name, -1, FPP_IN_PARAM)}},
    };
    // Dispatch hands out plain integers, so these numbers must stay equal to those of the Result
    // enumeration in defaults_store.h.
    d.enumerations = {{kResultEnum,
                       {{u"success", 0},
                        {u"incompatibleClass", 1},
                        {u"parameterNotFound", 2},
                        {u"invalidParameterValue", 3},
                        {u"classNotFound", 4},
                        {u"iniFileWriteFailure", 5},
                        {u"paramNotOverridden", 6},
                        {u"paramOverridden", 7}}}};
    return d;
}

} // namespace

// Joins scripts and native callers to the DefaultsStore singleton. It keeps no state itself: its
// methods check for null, convert between script, block and user-unit values, and pass the work
// on. Parameters are named either by class and name or by block and id, and Dispatch routes the
// published functions to the class-and-name methods.
class ParamDefaultInterface : public ZarnParamDefaultInterface {
public:
    ParamDefaultInterface() : ZarnParamDefaultInterface(Declaration()) {}

    bool IsClassCompatible(ClassDesc* cd, int* result) override {
        // A null class and a class without an internal name give different codes, though both
        // return false.
        const Result r = !cd ? classNotFound : !cd->InternalName() ? incompatibleClass : success;
        // Native callers may pass null when the returned bool is enough for them.
        if (result)
            *result = r;
        return r == success;
    }

    // Reads the default held by the definition, not the value the block holds now. Each failure
    // comes back as undefined, so the caller does not learn the reason.
    Value* GetDefaultParamValue(IParamBlock2* pb, ParamID id) override {
        if (!pb)
            return &undefined;
        FPValue v;
        return DefaultsStore::ParamDefDefaultToFPValue(pb->GetDesc()->GetParamDef(id), v) == success
                   ? ToScript(v)
                   : &undefined;
    }

    Value* GetDefaultParamValue(ClassDesc* cd, const WStr& name, int* result) override {
        // This is the answer for a null class. With a class, the lookup replaces it, and once a
        // parameter is found the conversion of its default decides.
        Result r = classNotFound;
        Value* value = &undefined;
        if (cd) {
            const FoundParam p = DefaultsStore::FindParamDefByName(cd, name, r);
            FPValue v;
            if (p.def) {
                r = DefaultsStore::ParamDefDefaultToFPValue(p.def, v);
                // On failure the value stays undefined, and the listener also names the class and
                // the parameter, since a script may ignore the result code.
                if (r == success)
                    value = ToScript(v);
                else
                    the_listener.puts((WStr(u"-- Unsupported parameter type: ") + WStr(cd->InternalName()) +
                                       u"." + name + u"\n")
                                          .data());
            }
        }
        if (result)
            *result = r;
        return value;
    }

    int ClearDefaultParamValue(ClassDesc* cd, const WStr& name) override {
        return DefaultsStore::Get().ClearStoredDefault(cd, name);
    }
    int ClearAllDefaultParamValues(ClassDesc* cd) override {
        return DefaultsStore::Get().ClearAllStoredDefaults(cd);
    }

    int SetDefaultParamValue(IParamBlock2* pb, ParamID id, Value* value, bool persistent) override {
        if (!pb)
            return classNotFound;
        // The definition is needed before the store is called, because its type decides what the
        // script value is converted to.
        const ParamDef* def = pb->GetDesc()->GetParamDef(id);
        if (!def)
            return parameterNotFound;
        const std::optional<FPValue> v = FromScript(value, *def);
        return v ? DefaultsStore::Get().SetDefaultByBlock(pb, id, *v, persistent, true)
                 : invalidParameterValue;
    }

    // Reads the block's value at the current time and turns it into the user units the store
    // expects. A table parameter is read at tabIndex, and that one entry then becomes the default
    // of the whole parameter.
    int SetDefaultParamValueFromCurrent(IParamBlock2* pb, ParamID id, int tabIndex,
                                        bool persistent) override {
        if (!pb)
            return classNotFound;
        const ParamDef* def = pb->GetDesc()->GetParamDef(id);
        if (!def)
            return parameterNotFound;
        // Without a core interface the value is read at time 0.
        const TimeValue t = GetCOREInterface() ? GetCOREInterface()->GetTime() : 0;
        // Convert goes from the block's units to user units; an angle stored as about 0.4363
        // radians, for example, becomes 25 degrees.
        ParamDimension* dim = def->GetDim();
        FPValue v;
        switch (KindOfType(def->type)) {
        case Kind::Float:
            v = FPValue::Float(dim->Convert(pb->GetFloat(id, t, tabIndex)));
            break;
        case Kind::Int:
            v = FPValue::Int(dim->Convert(pb->GetInt(id, t, tabIndex)));
            break;
        // The block counts from zero and the store from one, so a stored 2 is passed on as 3.
        // Without the added 1 the default would end up one entry too low.
        case Kind::Index:
            v = FPValue::Int(dim->Convert(pb->GetInt(id, t, tabIndex)) + 1);
            break;
        case Kind::Bool:
            v = FPValue::Bool(pb->GetInt(id, t, tabIndex) != 0, TYPE_BOOL);
            break;
        case Kind::String:
            v = FPValue::String(pb->GetStr(id, t, tabIndex));
            break;
        case Kind::Matrix:
            v = FPValue::Matrix(pb->GetMatrix3(id, t, tabIndex));
            break;
        case Kind::Point3: {
            Point3 p = pb->GetPoint3(id, t, tabIndex);
            // Only colours take this path; an ordinary point keeps its numbers. The pipeline works
            // on the raw channels, so it comes before the dimension's conversion.
            if (BaseType(def->type) == TYPE_RGBA) {
                float c[3] = {p.x, p.y, p.z};
                ThroughColourPipeline(c, 3);
                p = Point3(c[0], c[1], c[2]);
            }
            v = FPValue::Point(Point3(dim->Convert(p.x), dim->Convert(p.y), dim->Convert(p.z)));
            break;
        }
        case Kind::Point4: {
            Point4 p = pb->GetPoint4(id, t, tabIndex);
            // The same for a colour with four channels; the count given must match the length of
            // the array.
            if (BaseType(def->type) == TYPE_FRGBA) {
                float c[4] = {p.x, p.y, p.z, p.w};
                ThroughColourPipeline(c, 4);
                p = Point4(c[0], c[1], c[2], c[3]);
            }
            v = FPValue::Point(
                Point4(dim->Convert(p.x), dim->Convert(p.y), dim->Convert(p.z), dim->Convert(p.w)),
                TYPE_POINT4);
            break;
        }
        case Kind::Point2: {
            const Point2 p = pb->GetPoint2(id, t, tabIndex);
            v = FPValue::Point(Point2(dim->Convert(p.x), dim->Convert(p.y)));
            break;
        }
        // Kinds without a typed value stop here, before the store is touched.
        default:
            return invalidParameterValue;
        }
        // The last argument leaves the host notification off, unlike in SetDefaultParamValue.
        return DefaultsStore::Get().SetDefaultByBlock(pb, id, v, persistent, false);
    }

    // Overridden means that the store remembers a factory default for the parameter in this run;
    // the file is not asked, so an override that was not persistent counts as well. The lookup's
    // own code is dropped: an unknown name answers paramNotOverridden, and only a null name
    // answers parameterNotFound.
    int IsDefaultParamValueOverridden(ClassDesc* cd, const WStr& name) override {
        if (name.isNull())
            return parameterNotFound;
        Result r = success;
        const FoundParam p = DefaultsStore::FindParamDefByName(cd, name, r);
        return p.def && DefaultsStore::Get().LookupFactoryDefault(cd, p) ? paramOverridden
                                                                         : paramNotOverridden;
    }

    // A null block answers parameterNotFound here, whereas the setters answer classNotFound for
    // it.
    int IsDefaultParamValueOverridden(IParamBlock2* pb, ParamID id) override {
        if (!pb)
            return parameterNotFound;
        ParamDef* def = pb->GetDesc()->GetParamDef(id);
        // The block's own descriptor goes into the lookup because ids repeat between the blocks of
        // a class; id 0 alone would not tell two parameters apart.
        return def && DefaultsStore::Get().LookupFactoryDefault(pb->GetDesc()->cd, {def, pb->GetDesc()})
                   ? paramOverridden
                   : paramNotOverridden;
    }

    int RestoreFactoryDefaultValue(ClassDesc* cd, const WStr& name) override {
        return DefaultsStore::Get().RestoreFactoryDefault(cd, name);
    }
    int RestoreFactoryDefaultValue(IParamBlock2* pb, ParamID id) override {
        return DefaultsStore::Get().RestoreFactoryDefault(pb, id);
    }

    bool FindParamFromControl(HWND control, ClassDesc** cd, WStr* name, ParamID* id, int* tabIndex,
                              IParamBlock2** block) override {
        IParamMap2* map = nullptr;
        // Climbs from the control's parent until a dialog with a parameter map turns up. A dialog
        // without a map does not end the search, so controls in nested dialogs are found through
        // an outer one.
        for (HWND up = GetParent(control); up && !map; up = GetParent(up)) {
            // A class name too long for the buffer is cut to 19 characters and then cannot equal
            // the short dialog class name. If the call fails, the zeroed buffer compares as an
            // empty name.
            WCHAR cls[20] = {};
            GetClassNameW(up, cls, 20);
            if (std::u16string_view(cls) == WC_DIALOG)
                map = FindParamMap2ByHWND(up);
        }
        if (!map)
            return false;
        const IParamMap2::Binding* binding = map->FindBinding(control);
        if (!binding)
            return false;
        IParamBlock2* pb = map->GetParamBlock();
        const ParamDef* def = pb->GetDesc()->GetParamDef(binding->id);
        // A parameter without an internal name is refused, since the class-and-name methods could
        // not be called for it.
        if (!def || def->int_name.isNull())
            return false;
        // The outputs are written only after all checks have passed, so a false return leaves the
        // caller's variables as they were.
        if (cd)
            *cd = pb->GetDesc()->cd;
        if (name)
            *name = def->int_name;
        if (id)
            *id = binding->id;
        if (tabIndex)
            *tabIndex = binding->tabIndex;
        if (block)
            *block = pb;
        return true;
    }

    int GetDefaultParamFPValue(ClassDesc* cd, const WStr& name, FPValue& value) override {
        if (!cd)
            return classNotFound;
        if (name.isNull())
            return parameterNotFound;
        Result r = success;
        const FoundParam p = DefaultsStore::FindParamDefByName(cd, name, r);
        // The lookup's code is returned only when no parameter was found; otherwise the conversion
        // gives the answer.
        return p.def ? DefaultsStore::ParamDefDefaultToFPValue(p.def, value) : r;
    }

    int GetDefaultParamFPValue(IParamBlock2* pb, ParamID id, FPValue& value) override {
        // The -1 lies outside the Result values, so callers should compare with success and not
        // look for a particular failure.
        if (!pb)
            return -1;
        return DefaultsStore::ParamDefDefaultToFPValue(pb->GetDesc()->GetParamDef(id), value);
    }

    // Goes back to the definition's current default, which may itself be an override;
    // RestoreFactoryDefaultValue is the way to the factory one. The block's value changes, the
    // definition does not.
    int ResetParamToDefault(IParamBlock2* pb, ParamID id, int tabIndex) override {
        FPValue v;
        // This also stops a null block, so the code after it may use pb.
        if (GetDefaultParamFPValue(pb, id, v) != success)
            return invalidParameterValue;
        const ParamDef* def = pb->GetDesc()->GetParamDef(id);
        const Kind kind = KindOfType(def->type);
        if (kind != Kind::Int && kind != Kind::Bool && kind != Kind::Index)
            return invalidParameterValue;
        // The default comes in user units (frames, one-based); the block stores its own.
        int stored = kind == Kind::Bool ? (v.AsBool() ? 1 : 0) : v.AsInt();
        // Undoes both steps of the forward conversion in reverse order: a default of 3 becomes 2
        // and then goes through UnConvert. An integer skips the subtraction, so 2 frames become 2
        // times the ticks per frame.
        if (kind == Kind::Index)
            stored = def->GetDim()->UnConvert(stored - 1);
        else if (kind == Kind::Int)
            stored = def->GetDim()->UnConvert(stored);
        // The value is set even without a core interface, then at time 0 and with no redraw.
        Interface* ip = GetCOREInterface();
        const TimeValue t = ip ? ip->GetTime() : 0;
        pb->SetValue(id, t, stored, tabIndex);
        if (ip)
            ip->RedrawViews(t, REDRAW_NORMAL);
        return success;
    }

protected:
    // Entry for calls by function number. The argument count is checked before an argument is
    // read. Functions 0 and 1 write their code to the caller's result variable and return
    // something else, while 2 to 6 return the code itself.
    FPStatus Dispatch(FunctionID fid, TimeValue, FPValue& result, FPParams* p) override {
        // Least number of arguments by function id, result slots included: function 2 needs 4, for
        // class, name, value and persistent.
        static const int needed[] = {2, 3, 4, 2, 1, 2, 2};
        if (fid < 0 || fid > 6)
            return FPS_NO_SUCH_FUNCTION;
        // Too few arguments raise an exception instead of a status, while an unknown function id
        // is answered with a status.
        if (!p || p->Count() < needed[fid])
            throw ZarnSDK::Util::OutOfRangeException(
                u"Argument index out of bounds, passed into a ZarnSDK::Array::operator[]");
        ClassDesc* cd = p->params[0].AsClassDesc();
        // Functions 0 and 4 take no name. For 0 the second argument is the result slot, and for 4
        // it need not exist, so it must not be read as a string.
        const WStr name = fid == 0 || fid == 4 ? WStr() : p->params[1].AsString();
        int r = success;
        switch (fid) {
        case 0: {
            const bool ok = IsClassCompatible(cd, &r);
            WriteResult(p->params[1], r);
            result = FPValue::Bool(ok);
            return FPS_OK;
        }
        case 1: {
            Value* v = GetDefaultParamValue(cd, name, &r);
            WriteResult(p->params[2], r);
            result = FPValue::ScriptValue(v);
            return FPS_OK;
        }
        case 2: {
            // The parameter is looked up here because its type decides how the script value is
            // converted; the store then gets the name and finds it again. If the lookup fails, its
            // code becomes the answer.
            Result found = success;
            const FoundParam param = cd ? DefaultsStore::FindParamDefByName(cd, name, found) : FoundParam{};
            if (!cd)
                r = classNotFound;
            else if (!param.def)
                r = found;
            else if (const auto v = FromScript(static_cast<Value*>(p->params[2].AsScriptValue()), *param.def))
                r = DefaultsStore::Get().SetDefaultByName(cd, name, *v, p->params[3].AsBool(), true);
            else
                r = invalidParameterValue;
            break;
        }
        case 3:
            r = ClearDefaultParamValue(cd, name);
            break;
        case 4:
            r = ClearAllDefaultParamValues(cd);
            break;
        case 5:
            r = IsDefaultParamValueOverridden(cd, name);
            break;
        case 6:
            r = RestoreFactoryDefaultValue(cd, name);
            break;
        }
        // Typed as an enumeration, so that it matches the return type declared for functions 2 to
        // 6.
        result = FPValue::Int(r, TYPE_ENUM);
        return FPS_OK;
    }

private:
    // A colour as the host's colour management sees it; without colour management it stays as read.
    static void ThroughColourPipeline(float* channels, int count) {
        using namespace ZarnSDK::ColorManagement;
        // The cast gives null both when there is no manager and when the manager lacks the
        // internal interface; in either case the channels stay unchanged.
        auto* pipeline = dynamic_cast<IColorPipelineMgrInternal*>(IColorPipelineMgr::GetInstance());
        if (!pipeline || !pipeline->IsColorManagementEnabled())
            return;
        // The optional input conversion has to come first, because the output converter then works
        // on its result in the same array.
        if (pipeline->NeedsInputConversion())
            pipeline->MakeConverter(ConverterKind::Input, count)(channels);
        pipeline->MakeConverter(ConverterKind::Output, count)(channels);
    }

    // The caller's result variable, when it passed one by reference; nothing is written otherwise.
    static void WriteResult(const FPValue& slot, int r) {
        // All three tests guard IntRef: a slot passed by value, a table or another base type is
        // left alone, and the caller then simply gets no code.
        if (IsByRefType(slot.type) && !IsTabType(slot.type) && BaseType(slot.type) == TYPE_ENUM)
            *slot.IntRef() = r;
    }
};

namespace {

ParamDefaultInterface& TheInterface() {
    static ParamDefaultInterface iface;
    return iface;
}
// Builds the interface while the module's globals are initialised, so it exists without anyone
// calling TheInterface first.
[[maybe_unused]] ParamDefaultInterface& g_interface = TheInterface();

// Passes the list even when it is empty: an empty list selects no section, while a null pointer
// would select every one. Clearing it afterwards keeps a later call from applying the same
// sections again.
void ApplyPending() {
    DefaultsStore::Get().ApplyStoredDefaults(true, &PendingClassSections());
    PendingClassSections().clear();
}

} // namespace

// Opens the gate for the other two callbacks, then serves the classes that were replaced before
// this point.
void ApplyPendingDefaults(void*, NotifyInfo*) {
    g_started = true;
    ApplyPending();
}

// Depends on ApplyPendingDefaults having run; a notification that comes earlier is ignored, not
// remembered.
void ApplyAllDefaults(void*, NotifyInfo*) {
    if (g_started)
        DefaultsStore::Get().ApplyStoredDefaults(true, nullptr);
}

void QueueReplacedClass(void*, NotifyInfo* info) {
    // The record of the replaced descriptor and its replacement; without one nothing happens.
    const auto* record = info ? static_cast<const ClassDescReplaced*>(info->callParam) : nullptr;
    auto* replacement = record ? const_cast<ClassDesc*>(record->newClassDesc) : nullptr;
    // Without an internal name the class is one that IsClassCompatible refuses as well, so it is
    // not queued.
    if (!replacement || !replacement->InternalName())
        return;
    // Keeps the section's name and not the descriptor, so the queue holds no pointer that could go
    // stale.
    PendingClassSections().push_back(DefaultsStore::ClassSectionName(replacement));
    // After start-up there is nothing left to wait for, so the class gets its overrides at once.
    if (g_started)
        ApplyPending();
}

} // namespace presetkeeper
