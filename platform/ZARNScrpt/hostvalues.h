#pragma once
// Values that stand for host objects: scene nodes, node sets, a node's modifiers and published
// interfaces with their functions.

#include "platform/ZARNScrpt/ZARNScrpt_export.h"
#include "platform/ZARNScrpt/value_core.h"
#include "platform/zkernel/animatable.h"
#include "platform/zkernel/fpinterface.h"

#include <vector>

class HashTable;
class INode;
class Modifier;

// A value wrapping a host object.
class ZARNSCRPT_EXPORT ZarnWrapper : public Value {
public:
    using Value::Value;
    BOOL _is_zarnobject() override { return TRUE; }
    // The names getPropNames lists.
    virtual std::vector<WStr> property_names() { return {}; }
    Value* getPropNames_vf(Value** arg_list, int count) override;
};

// A scene node: $name, one value per node while the value lives. Reads as deleted once the node is
// gone. Its position is read and set at the thread's script time; a move while the host records undo
// becomes an undo record.
class ZARNSCRPT_EXPORT ZarnNode : public ZarnWrapper {
public:
    // The node's value: the one that exists, or a new one.
    static ZarnNode* intern(INode* node);
    ~ZarnNode() override;
    // The node, or null once it is deleted.
    INode* node() const;
    INode* to_node() override;
    ReferenceTarget* to_zarnobject() override;
    void sprin1(CharStream* s) override;
    Value* get_property(Value** arg_list, int count) override;
    Value* set_property(Value** arg_list, int count) override;
    std::vector<WStr> property_names() override;
    Value* eq_vf(Value** arg_list, int count) override;
    Value* ne_vf(Value** arg_list, int count) override;
    std::size_t hash_key() override;
    bool same_key(Value* other) override;

private:
    explicit ZarnNode(INode* node);
    RefWatch<ReferenceTarget> node_;
    INode* internedAs_;
};

// A set of scene nodes as the host keeps it: `selection` (the selected nodes) or `objects` (every node
// in tree order). The members are read when the set is used.
class ZARNSCRPT_EXPORT ObjectSet : public Value {
public:
    enum class Members { Selection, All };
    ObjectSet(const MCHAR* name, Members members);
    BOOL _is_collection() override { return TRUE; }
    void map(ValueMapper& mapper) override;
    void sprin1(CharStream* s) override;
    Value* get_vf(Value** arg_list, int count) override;
    Value* get_property(Value** arg_list, int count) override;
    std::vector<INode*> nodes() const;

private:
    WStr name_;
    Members members_;
};

// A node's modifiers, the top of its stack first: items by number (from 1) or by name (#Conform: the
// class name or the name the stack shows, without regard to case), `count`.
class ZARNSCRPT_EXPORT ZarnModifierArray : public Value {
public:
    explicit ZarnModifierArray(INode* node);
    BOOL _is_collection() override { return TRUE; }
    void map(ValueMapper& mapper) override;
    void sprin1(CharStream* s) override;
    Value* get_vf(Value** arg_list, int count) override;
    Value* get_property(Value** arg_list, int count) override;
    std::vector<Modifier*> modifiers() const;

private:
    RefWatch<ReferenceTarget> node_;
};

// A modifier: its parameters by internal name (read and set at the script's time), `name`, `enabled`,
// and the functions of the published interfaces it mixes in ($.modifiers[#Conform].appendTarget $Ball).
class ZARNSCRPT_EXPORT ZarnModifier : public ZarnWrapper {
public:
    explicit ZarnModifier(Modifier* mod);
    // The modifier, or null once it is deleted.
    Modifier* modifier() const;
    ReferenceTarget* to_zarnobject() override;
    void sprin1(CharStream* s) override;
    Value* get_property(Value** arg_list, int count) override;
    Value* set_property(Value** arg_list, int count) override;
    std::vector<WStr> property_names() override;
    Value* eq_vf(Value** arg_list, int count) override;
    std::size_t hash_key() override;
    bool same_key(Value* other) override;

private:
    Modifier* to_modifier();
    RefWatch<ReferenceTarget> mod_;
};

// A published interface, found by its name whenever it is used: Iface.prop, Iface.prop = v, Iface.fn.
class ZARNSCRPT_EXPORT InterfaceValue : public ZarnWrapper {
public:
    explicit InterfaceValue(const WStr& name);
    const WStr& name() const { return name_; }
    // The interface, or an error naming it once it is gone.
    FPInterfaceDesc* desc();
    bool exists();
    void sprin1(CharStream* s) override;
    Value* get_property(Value** arg_list, int count) override;
    Value* set_property(Value** arg_list, int count) override;
    std::vector<WStr> property_names() override;
    // The function of that name (without regard to case), or null.
    Value* function(const MCHAR* name);

private:
    WStr name_;
};

// A function value that calls one function of a published interface: an interface's own, or one that an
// object mixes in. A host's guard of embedded source reads what the call is about to do from it.
class ZARNSCRPT_EXPORT PublishedFunctionValue : public Value {
public:
    using Value::Value;
    BOOL _is_function() override { return TRUE; }
    // The descriptor a call finds now; null when the interface, the object or the function is gone.
    virtual const FPFunctionDef* function_def() = 0;
    // The call as reports name it: "Interface.function", or the function's name.
    virtual WStr call_name() = 0;
};

// The function of an interface's descriptor by name without regard to case (the last of a name); null
// without the interface or the function.
ZARNSCRPT_EXPORT const FPFunctionDef* published_function(FPInterface* fpi, const WStr& name);

// One function of a published interface: Iface.fn 1 2.
class ZARNSCRPT_EXPORT InterfaceFunctionValue : public PublishedFunctionValue {
public:
    InterfaceFunctionValue(InterfaceValue* owner, const WStr& name);
    const WStr& interface_name() const { return owner_->name(); }
    const WStr& function_name() const { return name_; }
    const FPFunctionDef* function_def() override;
    WStr call_name() override { return interface_name() + u"." + name_; }
    Value* apply(Value** arg_list, int count, void* call_context = nullptr) override;
    void sprin1(CharStream* s) override;
    void gc_trace() override;

private:
    InterfaceValue* owner_;
    WStr name_;
};

// Publishes the host's objects into the globals (called by the globals table itself).
void sync_host_globals(HashTable* table);

// Calls a function of a published interface (`target`, described by `desc`) and gives its result as a
// script value; a status other than success, and an exception of the call, become script errors.
ZARNSCRPT_EXPORT Value* invoke_interface_function(FPInterface* target, FPInterfaceDesc* desc, FunctionID fid,
                                                  const WStr& member, FPParams* params, ParamType2 resultType,
                                                  int enumID);
// The script argument that fills each parameter of the function (null where none does): positional
// arguments fill the parameters without a default, in order, keywords those with one. Throws as the call
// would for more positional arguments than that or a keyword it does not know.
ZARNSCRPT_EXPORT std::vector<Value*> interface_arguments(const FPFunctionDef& fn, Value** arg_list,
                                                         int count);
// The same from script arguments, converted to the function's parameter types.
ZARNSCRPT_EXPORT Value* call_interface_function(FPInterface* target, FPInterfaceDesc* desc,
                                                const FPFunctionDef& fn, Value** arg_list, int count);
// The function of that name (without regard to case) of an interface the object mixes in, called on the
// object; null when it has none.
ZARNSCRPT_EXPORT Value* mixin_function(ReferenceTarget* target, const WStr& name);
// `$`: the selected node when exactly one is selected, else the selection.
ZARNSCRPT_EXPORT Value* current_selection();
