// Script values of modifiers: a node's modifier stack and its modifiers, with their parameters and the
// functions of their mixin interfaces.

#include "platform/ZARNScrpt/array.h"
#include "platform/ZARNScrpt/exceptions.h"
#include "platform/ZARNScrpt/host_core.h"
#include "platform/ZARNScrpt/hostvalues.h"
#include "platform/ZARNScrpt/numbers.h"
#include "platform/ZARNScrpt/object_values.h"
#include "platform/ZARNScrpt/script.h"
#include "platform/ZARNScrpt/streams.h"
#include "platform/ZARNScrpt/strings.h"
#include "platform/ZARNScrpt/time_context.h"
#include "platform/zarnutil/textcase.h"
#include "platform/zattrblocks/paramblock.h"
#include "platform/zkernel/classdesc.h"
#include "platform/zkernel/classdir.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/inode.h"

ValueMetaClass ZarnModifier_class(u"ZarnModifier");
ValueMetaClass MixinFunction_class(u"MixinFunction");

namespace {

// False for a null name and for values that are neither a Name nor a String, so callers can pass
// an optional argument untested; ZarnModifier::set_property does so when it got no property name.
// Case is ignored.
bool NameIs(Value* name, const MCHAR* text) {
    return name && (name->tag == &Name_class || name->tag == &String_class) &&
           ZarnSDK::Util::EqualsNoCase(name->to_string(), text);
}

WStr ClassName(Modifier* mod, bool localized) {
    WStr name;
    mod->GetClassName(name, localized);
    return name;
}

// A function of an interface that an object (a modifier, a material) mixes in, called on that object.
class MixinFunctionValue : public PublishedFunctionValue {
public:
    MixinFunctionValue(ReferenceTarget* mod, Interface_ID id, const WStr& name)
        : PublishedFunctionValue(&MixinFunction_class), mod_(mod), id_(id), name_(name) {}
    // Found in the descriptor's own list: the call refers to it.
    const FPFunctionDef* function_def() override { return published_function(TargetInterface(), name_); }
    WStr call_name() override { return name_; }
    Value* apply(Value** arg_list, int count, void*) override {
        // A script can store the function and delete the object before calling it, so each call
        // tests the watched pointer first.
        if (!mod_.get())
            throw RuntimeError(u"Attempt to access deleted object");
        // Looked up by name again on every call, as the value keeps no descriptor pointer between
        // calls.
        const FPFunctionDef* fn = function_def();
        if (!fn)
            throw ZarnScriptRuntimeErrorException(WStr(u"-- Unknown function: ") + name_);
        FPInterface* fpi = TargetInterface();
        return call_interface_function(fpi, fpi->GetDesc(), *fn, arg_list, count);
    }
    void sprin1(CharStream* s) override { s->printf(u"%s()", name_.data()); }

private:
    // Asks the object for its interface each time instead of keeping the pointer, so a deleted
    // object gives null and not a stale interface.
    FPInterface* TargetInterface() {
        ReferenceTarget* mod = mod_.get();
        return mod ? dynamic_cast<FPInterface*>(mod->GetInterface(id_)) : nullptr;
    }

    RefWatch<ReferenceTarget> mod_;
    Interface_ID id_;
    WStr name_;
};

// The parameter of that internal name among the modifier's blocks.
std::pair<IParamBlock2*, ParamID> FindParameter(Modifier* mod, const MCHAR* name) {
    // The first block with a match wins, and a null block counts as no match. A parameter without
    // an internal name is passed over even when an index is found. On a miss the block is null,
    // and callers test that rather than the id.
    for (int b = 0; b < mod->NumParamBlocks(); ++b) {
        IParamBlock2* block = mod->GetParamBlock(b);
        const int i = block ? block->GetDesc()->NameToIndex(name) : -1;
        if (i >= 0 && !block->GetDesc()->paramdefs[static_cast<size_t>(i)].int_name.isNull())
            return {block, block->IndextoID(i)};
    }
    return {nullptr, ParamID(-1)};
}

} // namespace

Value* ParameterValue(IParamBlock2* block, ParamID id) {
    const ParamType2 type = block->GetParameterType(id);
    // An array parameter reads as its length, so one with three entries gives Integer 3 whatever
    // they hold. This has to come before the switch, whose cases read single values only.
    if (IsTabType(type))
        return Integer::intern(block->Count(id));
    // Animated parameters are read at the script's time, the same time SetParameter writes at.
    const TimeValue t = script_time();
    switch (BaseType(type)) {
    case TYPE_FLOAT:
    case TYPE_ANGLE:
    case TYPE_PCNT_FRAC:
    case TYPE_WORLD:
        return Float::intern(block->GetFloat(id, t));
    case TYPE_BOOL:
    case TYPE_bool:
        return bool_result(block->GetInt(id, t) != 0);
    case TYPE_INT:
    case TYPE_INDEX:
        return Integer::intern(block->GetInt(id, t));
    case TYPE_INODE: {
        INode* node = block->GetINode(id, t);
        // An empty node parameter reads as undefined, and SetParameter takes undefined to empty it
        // again.
        return node ? static_cast<Value*>(ZarnNode::intern(node)) : &undefined;
    }
    case TYPE_POINT3:
    case TYPE_RGBA:
        return new Point3Value(block->GetPoint3(id, t));
    default:
        // String types are recognised by a predicate and not by a case label, so they are handled
        // under default; what is left has no script form and throws.
        if (IsStringType(type))
            return new String(block->GetStr(id, t));
        throw ZarnScriptRuntimeErrorException(
            WStr::Format(u"-- A parameter of type %d has no script form", type));
    }
}

void SetParameter(IParamBlock2* block, ParamID id, Value* v) {
    const ParamType2 type = block->GetParameterType(id);
    const TimeValue t = script_time();
    // Stays FALSE for a type that no case handles, which makes the check at the end report it like
    // a refusal by the block.
    BOOL done = FALSE;
    switch (BaseType(type)) {
    case TYPE_FLOAT:
    case TYPE_ANGLE:
    case TYPE_PCNT_FRAC:
    case TYPE_WORLD:
        done = block->SetValue(id, t, v->to_float());
        break;
    case TYPE_BOOL:
    case TYPE_bool:
        done = block->SetValue(id, t, v->to_bool() ? 1 : 0);
        break;
    case TYPE_INT:
    case TYPE_INDEX:
        done = block->SetValue(id, t, v->to_int());
        break;
    case TYPE_INODE:
        // The cast gives the null pointer the type INode*, so that both branches agree and the
        // node overload of SetValue is chosen.
        done = block->SetValue(id, t, v == &undefined ? static_cast<INode*>(nullptr) : v->to_node());
        break;
    case TYPE_POINT3:
    case TYPE_RGBA:
        done = block->SetValue(id, t, v->to_point3());
        break;
    default:
        if (IsStringType(type))
            done = block->SetValue(id, t, v->to_string());
        break;
    }
    // Reached by unhandled types and by values the block refused. A caller that gets control back
    // can therefore take the value as stored.
    if (!done)
        throw ZarnScriptRuntimeErrorException(WStr(u"-- Cannot set the parameter to ") + v->Format());
}

// --- ZarnModifierArray ---

ZarnModifierArray::ZarnModifierArray(INode* node) : Value(&ZarnModifierArray_class), node_(node) {}

// Follows the chain of derived objects from the node's object reference down to the first object
// that is not derived, which is the base object, and collects each one's modifiers in order.
// Indices, printing and mapping all use this order. A node that is gone, or one without modifiers,
// gives an empty list.
std::vector<Modifier*> ZarnModifierArray::modifiers() const {
    std::vector<Modifier*> mods;
    auto* node = static_cast<INode*>(node_.get());
    for (Object* obj = node ? node->GetObjectRef() : nullptr;
         auto* derived = dynamic_cast<IDerivedObject*>(obj); obj = derived->GetObjRef()) {
        for (int i = 0; i < derived->NumModifiers(); ++i)
            mods.push_back(derived->GetModifier(i));
    }
    return mods;
}

void ZarnModifierArray::map(ValueMapper& mapper) {
    // The list is gathered once, before the first call of the mapper, and each modifier is passed
    // in a wrapper of its own.
    for (Modifier* mod : modifiers())
        mapper.map(new ZarnModifier(mod));
}

void ZarnModifierArray::sprin1(CharStream* s) {
    s->puts(u"#(");
    bool first = true;
    for (Modifier* mod : modifiers()) {
        if (!first)
            s->puts(u", ");
        first = false;
        ZarnModifier(mod).sprin1(s);
    }
    s->puts(u")");
}

Value* ZarnModifierArray::get_vf(Value** arg_list, int count) {
    // The receiver counts as an operand in the message, hence the 1 added to both numbers.
    if (count != 1)
        throw ArgCountError(u"get", 2, count + 1);
    const std::vector<Modifier*> mods = modifiers();
    Value* key = arg_list[0];
    // A name may be the class name in either form or the modifier's own displayed name, and the
    // first match in stack order wins. A name without a match gives undefined and no error.
    if (key->tag == &Name_class || key->tag == &String_class) {
        for (Modifier* mod : mods) {
            if (NameIs(key, ClassName(mod, false).data()) || NameIs(key, ClassName(mod, true).data()) ||
                NameIs(key, mod->GetObjectName(true).data()))
                return new ZarnModifier(mod);
        }
        return &undefined;
    }
    const int i = script_index(key, u"ZarnModifierArray");
    // An index past the end gives undefined: with two modifiers, 2 < 2 fails and nothing is read.
    return i < static_cast<int>(mods.size())
               ? static_cast<Value*>(new ZarnModifier(mods[static_cast<size_t>(i)]))
               : &undefined;
}

Value* ZarnModifierArray::get_property(Value** arg_list, int count) {
    if (same_name(arg_list[0], n_count))
        return Integer::intern(static_cast<int>(modifiers().size()));
    return Value::get_property(arg_list, count);
}

// --- ZarnModifier ---

ZarnModifier::ZarnModifier(Modifier* mod) : ZarnWrapper(&ZarnModifier_class), mod_(mod) {}

Modifier* ZarnModifier::modifier() const {
    return static_cast<Modifier*>(mod_.get());
}

// The throwing counterpart of modifier(), for callers that cannot go on without a live modifier.
Modifier* ZarnModifier::to_modifier() {
    Modifier* mod = modifier();
    if (!mod)
        throw RuntimeError(u"Attempt to access deleted modifier");
    return mod;
}

ReferenceTarget* ZarnModifier::to_zarnobject() {
    return to_modifier();
}

void ZarnModifier::sprin1(CharStream* s) {
    Modifier* mod = modifier();
    if (!mod) {
        s->puts(u"<Deleted modifier>");
        return;
    }
    s->puts(mod->GetObjectName(false) + u":" + ClassName(mod, false));
}

// Lists the two built-in properties first and then the named parameters of each block. Mixin
// functions are left out, although get_property finds them too.
std::vector<WStr> ZarnModifier::property_names() {
    std::vector<WStr> names{u"name", u"enabled"};
    Modifier* mod = to_modifier();
    for (int b = 0; b < mod->NumParamBlocks(); ++b) {
        if (IParamBlock2* block = mod->GetParamBlock(b))
            for (const ParamDef& def : block->GetDesc()->paramdefs)
                if (!def.int_name.isNull())
                    names.push_back(def.int_name);
    }
    return names;
}

// Gives a callable value bound to the target, or null when the target is null, its class is not in
// the directory or no function matches. The null lets get_property fall back to its base class.
Value* mixin_function(ReferenceTarget* target, const WStr& name) {
    ClassDesc* cd =
        target ? ClassDirectory::Get().FindClass(target->SuperClassID(), target->ClassID()) : nullptr;
    if (!cd)
        return nullptr;
    for (int i = 0; i < cd->NumFPInterfaces(); ++i) {
        FPInterfaceDesc* desc = cd->GetFPInterface(i)->GetDesc();
        // The class only declares the interface; this target must also answer for it, or the later
        // call would have nothing to run on.
        if (!(desc->flags & FP_MIXIN) || !target->GetInterface(desc->ID))
            continue;
        for (const auto& f : desc->functions)
            if (ZarnSDK::Util::EqualsNoCase(f.internal_name.str(), name.str()))
                return new MixinFunctionValue(target, desc->ID, f.internal_name);
    }
    return nullptr;
}

// Resolves a name in a fixed order: the built-in properties, the parameters, the mixin functions,
// then the base class. A parameter therefore hides a mixin function of the same name.
Value* ZarnModifier::get_property(Value** arg_list, int count) {
    Modifier* mod = modifier();
    if (!mod) {
        if (dontThrowAccessorError)
            return nullptr;
        // Throws, since the modifier is known to be gone, so the code below never works with a
        // null pointer.
        to_modifier();
    }
    Value* prop = arg_list[0];
    if (NameIs(prop, u"name"))
        return new String(mod->GetObjectName(true));
    if (NameIs(prop, u"enabled"))
        return bool_result(mod->IsEnabled());
    const WStr name(prop->to_string());
    if (const auto [block, id] = FindParameter(mod, name.data()); block)
        return ParameterValue(block, id);
    if (Value* fn = mixin_function(mod, name))
        return fn;
    return Value::get_property(arg_list, count);
}

Value* ZarnModifier::set_property(Value** arg_list, int count) {
    // The new value comes first and the property name second, unlike get_property, where the name
    // is at index 0.
    Value* prop = count >= 2 ? arg_list[1] : nullptr;
    Modifier* mod = to_modifier();
    if (NameIs(prop, u"enabled")) {
        arg_list[0]->to_bool() ? mod->EnableMod() : mod->DisableMod();
        return arg_list[0];
    }
    // Only parameters are left to try here. Setting "name" has no case of its own and goes to the
    // base class unless a parameter is called that.
    if (prop) {
        if (const auto [block, id] = FindParameter(mod, prop->to_string()); block) {
            SetParameter(block, id, arg_list[0]);
            return arg_list[0];
        }
    }
    return Value::set_property(arg_list, count);
}

Value* ZarnModifier::eq_vf(Value** arg_list, int count) {
    if (count != 1)
        throw ArgCountError(u"==", 2, count + 1);
    return bool_result(same_key(arg_list[0]));
}

std::size_t ZarnModifier::hash_key() {
    // Hashes the modifier's address and not the wrapper's, because each lookup makes a new wrapper
    // and same_key treats wrappers of one modifier as equal.
    return std::hash<const void*>()(mod_.get());
}

bool ZarnModifier::same_key(Value* other) {
    // Wrappers of deleted modifiers hold null. Without the test for it, any two of them would
    // count as the same key; as it is, such a wrapper equals only itself.
    return other == this || (other->tag == &ZarnModifier_class && mod_.get() &&
                             static_cast<ZarnModifier*>(other)->mod_.get() == mod_.get());
}

// --- $ ---

Value* current_selection() {
    // Exactly one selected node gives that node itself. None or several give a set, so a script
    // can loop over an empty selection as well.
    Interface* core = ScriptHostCore();
    if (core->GetSelNodeCount() == 1)
        return ZarnNode::intern(core->GetSelNode(0));
    return new ObjectSet(u"selection", ObjectSet::Members::Selection);
}
