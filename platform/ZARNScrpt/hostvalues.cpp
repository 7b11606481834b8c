/*
 * Gives scripts values that stand for scene nodes, node sets and published interfaces, and keeps
 * the globals table in step with the host. A node value watches its node and an interface value
 * keeps just a name, so what they stand for is looked up at use and may turn out to be gone. Nodes
 * handed out by sets, parents and child lists pass through ZarnNode::intern, which shares one map
 * under the engine lock. Interface property reads, writes and function calls end in
 * invoke_interface_function, where failures become script errors. sync_host_globals must run
 * before a lookup can see newly published interfaces.
 */
#include "platform/ZARNScrpt/hostvalues.h"
#include "platform/ZARNScrpt/object_values.h"

#include "platform/ZARNScrpt/array.h"
#include "platform/ZARNScrpt/exceptions.h"
#include "platform/ZARNScrpt/hashtable.h"
#include "platform/ZARNScrpt/host_core.h"
#include "platform/ZARNScrpt/material_values.h"
#include "platform/ZARNScrpt/numbers.h"
#include "platform/ZARNScrpt/points.h"
#include "platform/ZARNScrpt/script.h"
#include "platform/ZARNScrpt/streams.h"
#include "platform/ZARNScrpt/strings.h"
#include "platform/ZARNScrpt/time_context.h"
#include "platform/zarnutil/textcase.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/fpinterface.h"
#include "platform/zkernel/hold.h"
#include "platform/zkernel/inode.h"
#include "platform/zkernel/mtl.h"
#include <algorithm>

#include <functional>
#include <unordered_map>

namespace {

// Matches Name values alone, so a string with the same text does not count. A null name gives
// false, which set_property relies on when it was passed no property name.
bool Is(Value* name, const MCHAR* text) {
    return name && name->tag == &Name_class &&
           ZarnSDK::Util::EqualsNoCase(static_cast<Name*>(name)->text().str(), text);
}

Value* NodeOrUndefined(INode* node) {
    return node ? static_cast<Value*>(ZarnNode::intern(node)) : &undefined;
}

// The value of each node that has one; the values take themselves out as they go. Used under the
// engine lock.
std::unordered_map<INode*, ZarnNode*>& InternedNodes() {
    static auto* nodes = new std::unordered_map<INode*, ZarnNode*>; // values may outlive static destruction
    return *nodes;
}

// A node move, undone and redone at the time it was made at.
class NodeMoveRestore : public RestoreObj {
public:
    // Holds the whole transform from before and after the move, so undo and redo each set a
    // complete state and need not run relative to one another.
    NodeMoveRestore(INode* node, TimeValue t, const Matrix3& before, const Matrix3& after)
        : node_(node), t_(t), before_(before), after_(after) {}
    void Restore(int) override { Set(before_); }
    void Redo() override { Set(after_); }
    WStr Description() override { return WStr(u"Move"); }

private:
    // An undo record can outlive its node; the watch then gives null and the step does nothing.
    void Set(const Matrix3& tm) {
        if (auto* node = static_cast<INode*>(node_.get()))
            node->SetNodeTM(t_, tm);
    }
    RefWatch<ReferenceTarget> node_;
    TimeValue t_;
    Matrix3 before_, after_;
};

// Adds each parent ahead of its own children, depth first. The starting node is not added, which
// keeps the scene root out of the set of all nodes.
void Collect(INode* node, std::vector<INode*>& nodes) {
    for (int i = 0; i < node->NumberOfChildren(); ++i) {
        INode* child = node->GetChildNode(i);
        nodes.push_back(child);
        Collect(child, nodes);
    }
}

// The enum id is looked up just for enum types, so callers may pass a placeholder such as -1 with
// other types.
const FPEnum* EnumOf(const FPInterfaceDesc* desc, ParamType2 type, int enumID) {
    return BaseType(type) == TYPE_ENUM ? desc->GetEnum(enumID) : nullptr;
}

} // namespace

// --- Calls of published functions ---

Value* invoke_interface_function(FPInterface* target, FPInterfaceDesc* desc, FunctionID fid,
                                 const WStr& member, FPParams* params, ParamType2 resultType, int enumID) {
    FPValue result;
    FPStatus status;
    try {
        status = target->Invoke(fid, script_time(), result, params);
    } catch (const ZarnScriptException&) {
        // A script error raised inside the call keeps its own type and text; other standard
        // exceptions are reworded as runtime errors below.
        throw;
    } catch (const std::exception& e) {
        throw ZarnScriptRuntimeErrorException(WStr(u"-- ") + WStr::FromUTF8(e.what()));
    }
    // Both failure statuses are turned into errors before result is looked at, as a failed call
    // may have left it unset.
    if (status == FPS_NO_SUCH_FUNCTION)
        throw ZarnScriptRuntimeErrorException(WStr(u"-- ") + desc->internal_name + u"." + member +
                                              u" is not handled");
    if (status != FPS_OK)
        throw ZarnScriptRuntimeErrorException(WStr(u"-- ") + desc->internal_name + u"." + member +
                                              u" failed");
    // A void function gives ok. If one declared void still filled in a result, that result is
    // converted like any other.
    if (BaseType(resultType) == TYPE_VOID && result.IsVoid())
        return &ok;
    return InterfaceFunction::FPValue_to_val(result, EnumOf(desc, resultType, enumID));
}

// --- ZarnWrapper ---

Value* ZarnWrapper::getPropNames_vf(Value**, int count) {
    // count leaves out the receiver, so the error adds it back: one surplus argument is reported
    // as 2 given where 1 is expected.
    if (count != 0)
        throw ArgCountError(u"getPropNames", 1, count + 1);
    const std::vector<WStr> names = property_names();
    auto* array = new Array(static_cast<int>(names.size()));
    for (const WStr& n : names)
        array->append(Name::intern(n));
    return array;
}

// --- ZarnNode ---

ZarnNode::ZarnNode(INode* node) : ZarnWrapper(&ZarnNode_class), node_(node), internedAs_(node) {}

ZarnNode* ZarnNode::intern(INode* node) {
    auto& nodes = InternedNodes();
    const auto it = nodes.find(node);
    // A value whose node is gone may still be listed under a new node at the same address.
    if (it != nodes.end() && it->second->node() == node)
        return it->second;
    auto* value = new ZarnNode(node);
    // Indexing replaces a stale entry for this address, where an insert would leave the old one in
    // place.
    nodes[node] = value;
    return value;
}

// Searches by the address the value was listed under, because node_ may already read null. That
// address is just a key here and is not dereferenced.
ZarnNode::~ZarnNode() {
    auto& nodes = InternedNodes();
    const auto it = nodes.find(internedAs_);
    // A newer value may have taken over the entry after this one's node was deleted, so the entry
    // is erased only if it is still this value's.
    if (it != nodes.end() && it->second == this)
        nodes.erase(it);
}

INode* ZarnNode::node() const {
    return static_cast<INode*>(node_.get());
}

// The throwing counterpart of node(), for callers that cannot go on without a live node.
INode* ZarnNode::to_node() {
    INode* node = static_cast<INode*>(node_.get());
    if (!node)
        throw RuntimeError(u"Attempt to access deleted scene object");
    return node;
}

ReferenceTarget* ZarnNode::to_zarnobject() {
    return to_node();
}

void ZarnNode::sprin1(CharStream* s) {
    const INode* node = static_cast<INode*>(node_.get());
    // Printing must work for a deleted node too, so the watch is read directly instead of through
    // to_node, which would throw.
    if (!node) {
        s->puts(u"<Deleted scene node>");
        return;
    }
    s->puts(u"$" + name_literal_text(WStr(node->GetName())));
}

// Lists one spelling for each property; get_property and set_property also take position for pos.
std::vector<WStr> ZarnNode::property_names() {
    return {u"name", u"pos", u"parent", u"children", u"modifiers", u"material"};
}

Value* ZarnNode::get_property(Value** arg_list, int count) {
    Value* prop = arg_list[0];
    INode* node = static_cast<INode*>(node_.get());
    if (!node) {
        // With errors suppressed, a null result tells the caller that the access failed.
        if (dontThrowAccessorError)
            return nullptr;
        // Throws, since the node is known to be gone, so the code below can rely on a live node.
        to_node();
    }
    if (Is(prop, u"name"))
        return new String(WStr(node->GetName()));
    if (Is(prop, u"pos") || Is(prop, u"position"))
        return new Point3Value(node->GetNodeTM(script_time()).GetTrans());
    if (Is(prop, u"parent")) {
        // The scene root is hidden from scripts: a top-level node has undefined as its parent.
        INode* parent = node->GetParentNode();
        return parent && parent != ScriptHostCore()->GetRootNode() ? NodeOrUndefined(parent) : &undefined;
    }
    if (Is(prop, u"children")) {
        // The array is a snapshot; linking or unlinking children later does not change it.
        auto* children = new Array(node->NumberOfChildren());
        for (int i = 0; i < node->NumberOfChildren(); ++i)
            children->append(ZarnNode::intern(node->GetChildNode(i)));
        return children;
    }
    if (Is(prop, u"modifiers"))
        return new ZarnModifierArray(node);
    if (Is(prop, u"material"))
        return MaterialOrUndefined(node->GetMtl());
    return Value::get_property(arg_list, count);
}

Value* ZarnNode::set_property(Value** arg_list, int count) {
    // The value comes first and the property name second. Without a name, prop stays null, no test
    // below matches and the base class handles the call.
    Value* prop = count >= 2 ? arg_list[1] : nullptr;
    if (Is(prop, u"name")) {
        to_node()->SetName(arg_list[0]->to_string());
        return arg_list[0];
    }
    if (Is(prop, u"pos") || Is(prop, u"position")) {
        INode* node = to_node();
        const TimeValue t = script_time();
        const Matrix3 before = node->GetNodeTM(t);
        // Starts from the current transform and replaces just its translation, so rotation and
        // scale are kept.
        Matrix3 tm = before;
        tm.SetTrans(arg_list[0]->to_point3());
        node->SetNodeTM(t, tm);
        // The record is made after the move and reads the transform back, so redo restores what
        // the node really took, even if that differs from tm. Outside a hold no record is made.
        if (theHold.Holding())
            theHold.Put(new NodeMoveRestore(node, t, before, node->GetNodeTM(t)));
        return arg_list[0];
    }
    return Value::set_property(arg_list, count);
}

Value* ZarnNode::eq_vf(Value** arg_list, int count) {
    if (count != 1)
        throw ArgCountError(u"==", 2, count + 1);
    return bool_result(same_key(arg_list[0]));
}

Value* ZarnNode::ne_vf(Value** arg_list, int count) {
    // Negates eq_vf, so both operators share one argument check and one rule for deleted nodes.
    return bool_result(eq_vf(arg_list, count) == &false_value);
}

std::size_t ZarnNode::hash_key() {
    // Hashes the node address that same_key compares, so two values for the same live node hash
    // alike.
    return std::hash<const void*>()(node_.get());
}

bool ZarnNode::same_key(Value* other) {
    // The null check keeps two values with deleted nodes from comparing equal through their null
    // pointers; such a value equals just itself.
    return other == this || (other->tag == &ZarnNode_class && node_.get() &&
                             static_cast<ZarnNode*>(other)->node_.get() == node_.get());
}

// --- ObjectSet ---

ObjectSet::ObjectSet(const MCHAR* name, Members members)
    : Value(&ObjectSet_class), name_(name), members_(members) {}

// Builds a fresh list at each call. map walks that copy, so a mapper that changes the selection
// does not shift the loop under itself.
std::vector<INode*> ObjectSet::nodes() const {
    std::vector<INode*> nodes;
    Interface* core = ScriptHostCore();
    if (members_ == Members::Selection) {
        for (int i = 0; i < core->GetSelNodeCount(); ++i)
            nodes.push_back(core->GetSelNode(i));
    } else {
        Collect(core->GetRootNode(), nodes);
    }
    return nodes;
}

void ObjectSet::map(ValueMapper& mapper) {
    for (INode* node : nodes())
        mapper.map(ZarnNode::intern(node));
}

void ObjectSet::sprin1(CharStream* s) {
    s->printf(u"$%s", name_.data());
}

Value* ObjectSet::get_vf(Value** arg_list, int count) {
    if (count != 1)
        throw ArgCountError(u"get", 2, count + 1);
    const int i = script_index(arg_list[0], u"ObjectSet");
    const std::vector<INode*> members = nodes();
    // An index past the end gives undefined rather than an error: with three members, index 3
    // fails the test 3 < 3.
    return i < static_cast<int>(members.size())
               ? static_cast<Value*>(ZarnNode::intern(members[static_cast<size_t>(i)]))
               : &undefined;
}

Value* ObjectSet::get_property(Value** arg_list, int count) {
    // Counting builds the full list first, so for all objects it costs a walk of the whole tree.
    if (same_name(arg_list[0], n_count))
        return Integer::intern(static_cast<int>(nodes().size()));
    return Value::get_property(arg_list, count);
}

// --- InterfaceValue ---

InterfaceValue::InterfaceValue(const WStr& name) : ZarnWrapper(&Interface_class), name_(name) {}

bool InterfaceValue::exists() {
    return FindPublishedInterface(name_.data()) != nullptr;
}

FPInterfaceDesc* InterfaceValue::desc() {
    // Looked up by name each time because the interface can be withdrawn between uses; callers
    // should not keep the descriptor beyond the current operation.
    FPInterface* fpi = FindPublishedInterface(name_.data());
    if (!fpi)
        throw ZarnScriptRuntimeErrorException(u"-- Unknown interface: " + name_);
    return fpi->GetDesc();
}

void InterfaceValue::sprin1(CharStream* s) {
    s->printf(u"<Interface:%s>", name_.data());
}

std::vector<WStr> InterfaceValue::property_names() {
    std::vector<WStr> names;
    FPInterfaceDesc* d = desc();
    for (const auto& p : d->props)
        names.push_back(p.internal_name);
    for (const auto& f : d->functions)
        names.push_back(f.internal_name);
    return names;
}

Value* InterfaceValue::function(const MCHAR* name) {
    for (const auto& f : desc()->functions)
        if (ZarnSDK::Util::EqualsNoCase(f.internal_name.str(), name))
            return new InterfaceFunctionValue(this, f.internal_name);
    return nullptr;
}

Value* InterfaceValue::get_property(Value** arg_list, int count) {
    FPInterfaceDesc* d = desc();
    const MCHAR* name = arg_list[0]->to_string();
    // Properties are tried before functions, so a property hides a function of the same name. The
    // descriptor serves as the call target as well, and reading the property means calling its
    // getter.
    if (const FPPropDef* prop = d->GetPropDef(name))
        return invoke_interface_function(d, d, prop->getter_ID, WStr(name), nullptr, prop->prop_type,
                                         prop->enumID);
    if (Value* fn = function(name))
        return fn;
    if (dontThrowAccessorError)
        return nullptr;
    (void)count;
    throw ZarnScriptRuntimeErrorException(WStr(u"-- Unknown property: ") + d->internal_name + u"." +
                                          WStr(name));
}

Value* InterfaceValue::set_property(Value** arg_list, int count) {
    if (count < 2)
        throw ArgCountError(u"set_property", 3, count + 1);
    FPInterfaceDesc* d = desc();
    const MCHAR* name = arg_list[1]->to_string();
    const FPPropDef* prop = d->GetPropDef(name);
    // A property without a setter gets the same error as an unknown one.
    if (!prop || prop->setter_ID == FP_NO_FUNCTION)
        throw ZarnScriptRuntimeErrorException(WStr(u"-- No property to set: ") + d->internal_name + u"." +
                                              WStr(name));
    FPParams params;
    params.params.append(InterfaceFunction::val_to_FPValue(arg_list[0], prop->prop_type,
                                                           EnumOf(d, prop->prop_type, prop->enumID)));
    // The setter's own result is not used; the assigned value is returned instead, as in the other
    // setters here.
    invoke_interface_function(d, d, prop->setter_ID, WStr(name), &params, TYPE_VOID, -1);
    return arg_list[0];
}

// --- InterfaceFunctionValue ---

InterfaceFunctionValue::InterfaceFunctionValue(InterfaceValue* owner, const WStr& name)
    : PublishedFunctionValue(&InterfaceFunction_class), owner_(owner), name_(name) {}

const FPFunctionDef* published_function(FPInterface* fpi, const WStr& name) {
    const FPFunctionDef* fn = nullptr;
    if (fpi)
        for (const auto& f : fpi->GetDesc()->functions)
            if (ZarnSDK::Util::EqualsNoCase(f.internal_name.str(), name.str()))
                fn = &f;
    return fn;
}

const FPFunctionDef* InterfaceFunctionValue::function_def() {
    // Goes by the name instead of owner_->desc(), which would throw: a withdrawn interface has to
    // give null here.
    return published_function(FindPublishedInterface(owner_->name().data()), name_);
}

Value* InterfaceFunctionValue::apply(Value** arg_list, int count, void*) {
    // Fetched first so that a withdrawn interface is reported as an unknown interface, not as an
    // unknown function.
    FPInterfaceDesc* desc = owner_->desc();
    const FPFunctionDef* fn = function_def();
    if (!fn)
        throw ZarnScriptRuntimeErrorException(WStr(u"-- Unknown function: ") + desc->internal_name + u"." +
                                              name_);
    return call_interface_function(desc, desc, *fn, arg_list, count);
}

void InterfaceFunctionValue::sprin1(CharStream* s) {
    s->printf(u"%s.%s()", owner_->name().data(), name_.data());
}

void InterfaceFunctionValue::gc_trace() {
    Value::gc_trace();
    // A script may hold just the function after the interface's global is removed, so the function
    // has to keep its owner alive.
    gc_mark(owner_);
}

// --- The host's globals ---

void sync_host_globals(HashTable* table) {
    static bool setsAdded = false;
    // The flag belongs to the process, not to the table, so this expects one globals table
    // throughout.
    if (!setsAdded) {
        setsAdded = true;
        table->put(Name::intern(u"selection"), new ObjectSet(u"selection", ObjectSet::Members::Selection));
        table->put(Name::intern(u"objects"), new ObjectSet(u"objects", ObjectSet::Members::All));
    }
    static unsigned seen = ~0u;
    const unsigned generation = PublishedInterfacesGeneration();
    // Cheap exit for the usual case in which nothing was published or withdrawn since the last
    // call.
    if (generation == seen)
        return;
    seen = generation;
    // Interfaces withdrawn since: their globals go.
    std::vector<Value*> gone;
    // Keys are gathered first and removed afterwards, so the table is not changed while it is
    // being walked.
    table->HashTable::map_keys_and_vals(
        [](Value* key, Value* value, void* arg) {
            // The tag is checked before the cast. The test looks at the value, so a key bound
            // directly to a withdrawn interface goes, whatever its name.
            if (value->tag == &Interface_class && !static_cast<InterfaceValue*>(value)->exists())
                static_cast<std::vector<Value*>*>(arg)->push_back(key);
        },
        &gone);
    for (Value* key : gone)
        table->remove(key);
    for (FPInterfaceDesc* desc : PublishedInterfaces()) {
        Name* key = Name::intern(desc->internal_name);
        // A name already in the table keeps its value. An existing interface value needs no
        // replacement, since it finds its interface by name.
        if (!table->lookup(key))
            table->put(key, new InterfaceValue(desc->internal_name));
    }
    sync_class_constructors(table);
}
