/*
 * Lets scripts define structures and use their instances. A StructDef is called like a function:
 * apply checks the arguments, creates a StructInstance and fills it in member order through
 * set_property. The instance stores bare values and finds each one by its index in the
 * definition's params, so members_ must hold one entry per param in the same order. An instance
 * keeps its definition alive for the collector, and the definition shares ownership of the parsed
 * program in which its defaults are evaluated.
 */
#include "platform/ZARNScrpt/structs.h"

#include "platform/ZARNScrpt/array.h"
#include "platform/ZARNScrpt/embedded_guard.h"
#include "platform/ZARNScrpt/exceptions.h"
#include "platform/ZARNScrpt/interpreter.h"
#include "platform/ZARNScrpt/print_guard.h"
#include "platform/ZARNScrpt/streams.h"
#include "platform/ZARNScrpt/strings.h"
#include "platform/ZARNScrpt/thread_locals.h"
#include "platform/zarnutil/textcase.h"

ValueMetaClass StructInstance_class(u"StructInstance");

// --- StructDef ---

StructDef::StructDef(ZarnScript::NodePtr definition, std::shared_ptr<const ZarnScript::Program> text)
    : Value(internal_class_tag(STRUCT_DEF_TAG)), definition_(std::move(definition)), text_(std::move(text)),
      embedded_(ZarnScript::RunningEmbeddedSource()) {}

int StructDef::member_index(const MCHAR* name) const {
    if (!name)
        return -1;
    // The search is linear and the first match wins.
    for (int i = 0; i < member_count(); ++i)
        if (ZarnSDK::Util::EqualsNoCase(member_name(i), name))
            return i;
    return -1;
}

Value* StructDef::apply(Value** arg_list, int count, void*) {
    ZarnScript::ScopedEmbeddedSource embedded(embedded_);
    const int positional = positional_count(arg_list, count);
    if (positional > member_count())
        throw ArgCountError(definition_->text.c_str(), member_count(), positional);
    // Keyword arguments follow the positional ones as a marker and then name and value pairs. With
    // one positional argument the marker is at 1, the first name at 2 and its value at 3, hence
    // the start at positional + 1 and the step of 2. An unknown name throws before any default has
    // run.
    for (int i = positional + 1; i + 1 < count; i += 2)
        if (member_index(arg_list[i]->to_string()) < 0)
            throw ZarnScriptRuntimeErrorException(WStr(u"-- ") + WStr(name()) + u" has no member " +
                                                  WStr(arg_list[i]->to_string()));
    ValueLocals<1> held;
    // Members start as undefined, not null, because sprin1 uses them without a check and defaults
    // run while the instance is only partly filled.
    std::vector<Value*> members(static_cast<size_t>(member_count()), &undefined);
    auto* made = new StructInstance(this, members);
    // Held because evaluating a default can allocate, and nothing else refers to the new instance
    // yet.
    held[0] = made;
    for (int i = 0; i < member_count(); ++i) {
        const ZarnScript::Param& p = definition_->params[static_cast<size_t>(i)];
        // A positional argument comes first, then a keyword, then the default, which is evaluated
        // anew for each instance. With struct Person (name, age = 0), the call Person "Ada" takes
        // name from the argument and age from its default.
        Value* given = i < positional ? arg_list[i] : key_arg(p.name.c_str(), arg_list, count);
        Value* v = given              ? given
                   : p.keywordDefault ? ZarnScript::EvaluateInText(*p.keywordDefault, text_)
                                      : &undefined;
        // The value goes first and the name second, as set_property expects; get_property has the
        // name first.
        Value* args[2] = {v, Name::intern(p.name.c_str())};
        made->set_property(args, 2);
    }
    return made;
}

// For struct Person (name, age = 0) this prints #Struct:Person(name, age), without the defaults.
void StructDef::sprin1(CharStream* s) {
    s->printf(u"#Struct:%s(", name().c_str());
    for (int i = 0; i < member_count(); ++i)
        s->printf(i ? u", %s" : u"%s", member_name(i).c_str());
    s->puts(u")");
}

// --- StructInstance ---

StructInstance::StructInstance(StructDef* definition, std::vector<Value*> members)
    : Value(&StructInstance_class), definition_(definition), members_(std::move(members)) {}

Value* StructInstance::classOf_vf(Value**, int count) {
    if (count != 0)
        throw ArgCountError(u"classOf", 1, count + 1);
    return definition_;
}

Value* StructInstance::isKindOf_vf(Value** arg_list, int count) {
    // Any other class, and a wrong argument count, is left to the base class.
    if (count == 1 && arg_list[0] == definition_)
        return &true_value;
    return Value::isKindOf_vf(arg_list, count);
}

Value* StructInstance::get_property(Value** arg_list, int count) {
    // A member hides a base property of the same name; the base class is asked only when no member
    // matches.
    const int i = arg_list[0]->tag == &Name_class ? definition_->member_index(arg_list[0]->to_string()) : -1;
    if (i >= 0)
        return members_[static_cast<size_t>(i)];
    return Value::get_property(arg_list, count);
}

Value* StructInstance::set_property(Value** arg_list, int count) {
    const int i = count >= 2 && arg_list[1]->tag == &Name_class
                      ? definition_->member_index(arg_list[1]->to_string())
                      : -1;
    if (i < 0)
        return Value::set_property(arg_list, count);
    // Null is stored as undefined, so an assignment cannot break the printing of members.
    members_[static_cast<size_t>(i)] = arg_list[0] ? arg_list[0] : &undefined;
    return members_[static_cast<size_t>(i)];
}

Value* StructInstance::getPropNames_vf(Value**, int count) {
    if (count != 0)
        throw ArgCountError(u"getPropNames", 1, count + 1);
    auto* names = new Array(definition_->member_count());
    for (int i = 0; i < definition_->member_count(); ++i)
        names->append(Name::intern(definition_->member_name(i).c_str()));
    return names;
}

void StructInstance::sprin1(CharStream* s) {
    // A struct can contain itself, directly or through other values. The inner visit then prints a
    // short form such as (Person ...) and ends the recursion.
    const PrintGuard guard(this);
    if (!guard.Entered()) {
        s->printf(u"(%s ...)", definition_->name().c_str());
        return;
    }
    s->printf(u"(%s", definition_->name().c_str());
    for (int i = 0; i < definition_->member_count(); ++i) {
        s->printf(u" %s:", definition_->member_name(i).c_str());
        members_[static_cast<size_t>(i)]->sprin1(s);
    }
    s->puts(u")");
}

void StructInstance::gc_trace() {
    Value::gc_trace();
    // The instance may be the last thing that refers to its definition, which is needed for each
    // member lookup.
    gc_mark(definition_);
    for (Value* v : members_)
        gc_mark(v);
}

Value* StructInstance::make_heap_permanent() {
    // What a permanent instance refers to must be permanent too. The instance itself goes first,
    // so that when members form a cycle the is_permanent test below stops the recursion.
    Value::make_heap_permanent();
    definition_->make_heap_permanent();
    for (Value* v : members_)
        if (!v->is_permanent())
            v->make_heap_permanent();
    return this;
}
