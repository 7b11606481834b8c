#pragma once
// Structure definitions: `struct Person (name, age = 0)` defines Person; `Person name:"Ada"` (or
// `Person "Ada" 36`, members in order) makes an instance whose members are its properties. A
// definition is one of the engine's internal values (tag STRUCT_DEF_TAG); an instance's class is its
// definition.

#include "platform/ZARNScrpt/ZARNScrpt_export.h"
#include "platform/ZARNScrpt/ast.h"
#include "platform/ZARNScrpt/value_core.h"

#include <memory>
#include <vector>

class ZARNSCRPT_EXPORT StructDef : public Value {
public:
    // `definition` is the struct statement; its params are the members with their defaults.
    StructDef(ZarnScript::NodePtr definition, std::shared_ptr<const ZarnScript::Program> text);
    const std::u16string& name() const { return definition_->text; }
    int member_count() const { return static_cast<int>(definition_->params.size()); }
    // The member's index (names match without regard to case), or -1.
    int member_index(const MCHAR* name) const;
    const std::u16string& member_name(int i) const {
        return definition_->params[static_cast<size_t>(i)].name;
    }

    BOOL _is_function() override { return TRUE; }
    Value* apply(Value** arg_list, int count, void* call_context = nullptr) override;
    void sprin1(CharStream* s) override;

private:
    ZarnScript::NodePtr definition_;
    std::shared_ptr<const ZarnScript::Program> text_;
    bool embedded_; // defined by embedded source: its defaults run as such (embedded_guard.h)
};

class ZARNSCRPT_EXPORT StructInstance : public Value {
public:
    StructInstance(StructDef* definition, std::vector<Value*> members);
    StructDef* definition() const { return definition_; }

    Value* classOf_vf(Value** arg_list, int count) override;
    Value* isKindOf_vf(Value** arg_list, int count) override;
    Value* get_property(Value** arg_list, int count) override;
    Value* set_property(Value** arg_list, int count) override;
    Value* getPropNames_vf(Value** arg_list, int count) override;
    void sprin1(CharStream* s) override;
    void gc_trace() override;
    Value* make_heap_permanent() override;

private:
    StructDef* definition_;
    std::vector<Value*> members_;
};

ZARNSCRPT_EXPORT extern ValueMetaClass StructInstance_class;
