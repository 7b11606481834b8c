/*
 * Walks a parsed script's syntax tree and computes its values. RunProgram and EvaluateInText start
 * at top level and ScriptFunction::apply starts a function body, each with a fresh Scope and
 * Evaluator. Eval wraps each visit to a node with a stack check and error positions, then EvalNode
 * picks the work by node kind and recurses through Eval. Variables are thunks, found first in the
 * Scope's locals and then in the globals table, which lets a by-reference parameter share the
 * caller's thunk. Many operations first ask GuardEmbeddedAccess or GuardEmbeddedCall, and a
 * refusal skips the operation without raising an error here.
 */
#include "platform/ZARNScrpt/interpreter.h"

#include "platform/ZARNScrpt/embedded_guard.h"
#include "platform/ZARNScrpt/host_core.h"
#include "platform/ZARNScrpt/primitive.h"
#include "platform/ZARNScrpt/scene_names.h"
#include "platform/ZARNScrpt/structs.h"
#include "platform/ZARNScrpt/time_context.h"
#include "platform/ZARNScrpt/value.h"
#include "platform/zarnutil/textcase.h"
#include "platform/zkernel/classdir.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/hold.h"
#include "platform/zkernel/inode.h"

#include <pthread.h>

#include <cstdint>
#include <optional>
#include <unordered_map>

namespace ZarnScript {

namespace {

// Script function calls nested deeper than this fail instead of exhausting the stack.
constexpr int kMaxCallDepth = 200;

// The lowest stack address evaluation may reach on this thread: below it a script that nests deeper
// through its calls than the stack holds fails instead of overflowing it. Room is left for the host
// code a primitive runs from there.
std::uintptr_t StackFloor() {
    // Worked out once per thread, on first use, since each thread has its own stack and the
    // attribute query is too costly to repeat for every node.
    thread_local const std::uintptr_t floor = [] {
        constexpr std::size_t kReserve = std::size_t(1) << 20;
        pthread_attr_t attr;
        void* low = nullptr;
        std::size_t size = 0;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            pthread_attr_getstack(&attr, &low, &size);
            pthread_attr_destroy(&attr);
        }
        // The stack grows downwards, so the floor is its lowest address plus the 1 MiB reserve: an
        // 8 MiB stack leaves about 7 MiB for evaluation. A stack of 2 MiB or less, or a failed
        // query, gives 0, which no frame address is below, so the check in Eval then stops nothing
        // and only the call depth limit remains.
        return low && size > 2 * kReserve ? reinterpret_cast<std::uintptr_t>(low) + kReserve : 0;
    }();
    return floor;
}

// A script function call's locals, by name without regard to case.
struct Scope {
    // Hash and equality must agree: names that NoCase calls equal have to hash alike, so each
    // character is folded before it is mixed in. Changing one without the other would make lookups
    // miss locals that exist.
    struct Folded {
        std::size_t operator()(const std::u16string& s) const {
            std::size_t h = 1469598103934665603ull;
            for (MCHAR c : s)
                h = (h ^ ZarnSDK::Util::FoldCase(c)) * 1099511628211ull;
            return h;
        }
    };
    struct NoCase {
        bool operator()(const std::u16string& a, const std::u16string& b) const {
            return ZarnSDK::Util::EqualsNoCase(a, b);
        }
    };
    std::unordered_map<std::u16string, Thunk*, Folded, NoCase> locals;
    // Borrowed from whoever starts the evaluation, so that shared pointer must outlive the Scope.
    // Functions and structures defined meanwhile copy it and so keep the program alive after the
    // run.
    const std::shared_ptr<const Program>* text = nullptr;
};

// Value slots linked while a node is evaluated, sized at run time.
using DynamicLocals = DynamicValueLocals;

bool Same(std::u16string_view a, std::u16string_view b) {
    return ZarnSDK::Util::EqualsNoCase(a, b);
}

// Being noreturn, it lets callers such as Lookup end without a return value. Eval calls
// SetSourcePosition again for each enclosing node while the exception passes up, so
// SetSourcePosition decides which position is kept.
[[noreturn]] void Error(const Node& at, const WStr& what) {
    ZarnScriptRuntimeErrorException e(what);
    e.SetSourcePosition(at.line, at.column);
    throw e;
}

// Null means the word is no keyword. Lookup uses this to read the constant, Variable to refuse an
// assignment to it.
Value* Keyword(const std::u16string& word) {
    if (Same(word, u"true"))
        return &true_value;
    if (Same(word, u"false"))
        return &false_value;
    if (Same(word, u"undefined"))
        return &undefined;
    if (Same(word, u"unsupplied"))
        return &unsupplied;
    if (Same(word, u"ok"))
        return &ok;
    return nullptr;
}

// Loops because a thunk may evaluate to another thunk. A null on the way becomes undefined, so
// callers always get a value they can use.
Value* Deref(Value* v) {
    while (v && v->_is_thunk())
        v = v->eval();
    return v ? v : &undefined;
}

// Serves one Scope, which it borrows and which must outlive it. The inFunction flag matters only
// in Variable, where it decides the home of a name that does not exist yet.
class Evaluator {
public:
    // Inside a function, a new variable is a local of the call; at top level, a global.
    Evaluator(Scope* scope, bool inFunction) : scope_(scope), inFunction_(inFunction) {}

    Value* Eval(const Node& n) {
        // Checked on entry, before any work for the node, because nested nodes come back through
        // here: deep nesting then ends as a script error while there is still stack left to throw
        // and unwind.
        if (reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) < StackFloor())
            Error(n, u"the script nests too deeply: the stack is used up");
        try {
            return EvalNode(n);
        } catch (ZarnScriptException& e) {
            e.SetSourcePosition(n.line, n.column);
            throw;
        }
    }

private:
    Value* EvalNode(const Node& n) {
        switch (n.kind) {
        case Node::Kind::Int:
            return Integer::intern(static_cast<int>(n.i));
        case Node::Kind::Int64:
            return Integer64::intern(n.i);
        case Node::Kind::Float:
            return Float::intern(static_cast<float>(n.d));
        case Node::Kind::Double:
            return Double::intern(n.d);
        case Node::Kind::String:
            return new String(WStr(n.text));
        case Node::Kind::Name:
            return Name::intern(n.text.c_str());
        // A bare $ has empty text and means the current selection. A name that finds no node gives
        // undefined, not an error.
        case Node::Kind::NodeRef: {
            if (n.text.empty())
                return current_selection();
            INode* node = find_node_in_level(n.text.c_str());
            return node ? static_cast<Value*>(ZarnNode::intern(node)) : &undefined;
        }
        case Node::Kind::Ident:
            return Lookup(n);
        case Node::Kind::Member:
            return Member(n);
        case Node::Kind::Index: {
            // The object is evaluated before the index, and each result stays in a linked slot
            // while later evaluation runs. get_vf then reads its one argument directly from the
            // second slot.
            DynamicLocals held(2);
            held[0] = Eval(*n.a);
            held[1] = Eval(*n.b);
            if (!GuardEmbeddedAccess(held[0]))
                return &undefined;
            return held[0]->get_vf(&held[1], 1);
        }
        case Node::Kind::Array: {
            auto* array = new Array(static_cast<int>(n.args.size()));
            DynamicLocals held(1);
            // The array is linked before its elements are evaluated, since they can run any script
            // code while nothing else refers to it yet.
            held[0] = array;
            for (const auto& item : n.args)
                array->append(Eval(*item.value));
            return array;
        }
        case Node::Kind::Point:
            return Point(n);
        case Node::Kind::BitArray:
            return Bits(n);
        case Node::Kind::Range:
            Error(n, u"-- A range belongs in a bit array");
        case Node::Kind::Call:
            return Call(n);
        case Node::Kind::Negate: {
            Value* v = Eval(*n.a);
            return GuardEmbeddedAccess(v) ? v->uminus_vf(nullptr, 0) : &undefined;
        }
        case Node::Kind::Not: {
            const auto truth = Truth(*n.a);
            return truth ? bool_result(!*truth) : &undefined;
        }
        case Node::Kind::Binary:
            return Binary(n);
        case Node::Kind::And:
        case Node::Kind::Or: {
            const bool isAnd = n.kind == Node::Kind::And;
            const auto first = Truth(*n.a);
            if (!first)
                return &undefined;
            // The first operand settles the answer when it is false for `and` or true for `or`,
            // and the second is then not evaluated. For `false and f()`, false differs from isAnd
            // (true), so false is returned and f is not called. Otherwise the second operand alone
            // is the answer.
            if (*first != isAnd)
                return bool_result(*first);
            const auto second = Truth(*n.b);
            return second ? bool_result(*second) : &undefined;
        }
        case Node::Kind::Block: {
            // An empty block gives undefined.
            Value* last = &undefined;
            for (const auto& st : n.args)
                last = Eval(*st.value);
            return last;
        }
        case Node::Kind::Assign:
            return Assign(n);
        case Node::Kind::Reference:
            // The variable is created if missing, so a call can pass &x before x has a value and
            // let the function fill it in. The reference carries the thunk itself, which apply
            // binds as the parameter.
            return new ThunkReference(Variable(n, true));
        case Node::Kind::FnDef: {
            // The function gets its own copy of the definition node and shares the program text,
            // so it can be called after the run that defined it has ended.
            auto* fn = new ScriptFunction(std::make_shared<Node>(n), scope_->text ? *scope_->text : nullptr);
            Store(n, n.text, fn);
            return fn;
        }
        case Node::Kind::ZarnCommand:
            if (Same(n.text, u"select")) {
                // The host's select tool, as exporters ask for before they walk the scene.
                GetCOREInterface()->SetStdCommandMode(CID_OBJSELECT);
                return &ok;
            }
            // Any command other than select or undo runs a redo, so a new command word needs its
            // own test above this line.
            return bool_result(Same(n.text, u"undo") ? theHold.Undo() : theHold.Redo());
        case Node::Kind::StructDef: {
            auto* def = new StructDef(std::make_shared<Node>(n), scope_->text ? *scope_->text : nullptr);
            DynamicLocals held(1);
            held[0] = def;
            Store(n, n.text, def);
            return def;
        }
        case Node::Kind::AtTime: {
            // The frame number is evaluated before the new time takes effect, so it is computed at
            // the surrounding time. Only the body runs inside the scoped context.
            Value* frame = Eval(*n.a);
            if (!is_number(frame))
                Error(*n.a, u"-- at time needs a frame number, got: " + frame->Format());
            ScopedTimeContext at(frame_ticks(frame->to_double()));
            return Eval(*n.b);
        }
        }
        return &undefined;
    }

    // An operand as a truth value; none when embedded source may not ask it (its answer is undefined).
    std::optional<bool> Truth(const Node& operand) {
        Value* v = Eval(operand);
        // Keeps a refusal apart from false. Without the empty result, `not x` on a refused operand
        // would come out as true.
        if (!GuardEmbeddedAccess(v))
            return std::nullopt;
        return v->to_bool() != FALSE;
    }

    Thunk* Local(const std::u16string& name) {
        const auto it = scope_->locals.find(name);
        return it == scope_->locals.end() ? nullptr : it->second;
    }

    // The order decides what shadows what: a local, then a keyword, then a global, then a class
    // name. A parameter named like a keyword therefore hides that keyword when read, though
    // Variable still refuses to assign to it.
    Value* Lookup(const Node& n) {
        if (Thunk* local = Local(n.text))
            return Deref(local);
        if (Value* k = Keyword(n.text))
            return k;
        if (Value* global = globals->get(Name::intern(n.text.c_str())))
            return Deref(global);
        // A class name stands for the class, as in `using:` of the export command.
        if (ClassDirectory::Get().FindClassByName(n.text.c_str()))
            return Name::intern(n.text.c_str());
        Error(n, WStr(u"-- Undefined name: ") + WStr(n.text));
    }

    // The variable a name stands for; with `create`, a new one where none exists.
    Thunk* Variable(const Node& n, bool create) {
        // Tested ahead of the locals, so a keyword cannot be assigned even where a parameter has
        // the same name.
        if (Keyword(n.text))
            Error(n, WStr(u"-- Cannot assign to ") + WStr(n.text));
        if (Thunk* local = Local(n.text))
            return local;
        Name* key = Name::intern(n.text.c_str());
        // An existing global is reused even inside a function: with a global x and no local x, `x
        // = 1` in a function changes the global. A new local arises only when neither exists. A
        // global that is not a thunk has nothing to assign through and counts as read-only.
        Value* global = globals->get(key);
        if (global && global->_is_thunk())
            return static_cast<Thunk*>(global);
        if (global)
            Error(n, WStr(u"-- Cannot assign to ") + WStr(n.text) + u": it is a read-only global");
        if (!create)
            Error(n, WStr(u"-- Undefined name: ") + WStr(n.text));
        if (inFunction_) {
            auto* local = new LocalThunk(key, &undefined);
            scope_->locals.emplace(n.text, local);
            return local;
        }
        auto* thunk = new GlobalThunk(key, &undefined);
        globals->put(key, thunk);
        return thunk;
    }

    // Variable takes its name and error position from a node, so a copy of the node with the text
    // replaced is passed. An existing variable keeps its thunk and only its value changes, so
    // references to it see the new value.
    void Store(const Node& n, const std::u16string& name, Value* v) {
        Node named = n;
        named.text = name;
        Value* args[1] = {v};
        Variable(named, true)->assign_vf(args, 1);
    }

    Value* Assign(const Node& n) {
        const Node& target = *n.a;
        // Slot 0 holds the assigned value, slot 1 the object and slot 2 the index. The assigned
        // value is also the result, even when the guard refuses the write and it is skipped.
        DynamicLocals held(3);
        switch (target.kind) {
        case Node::Kind::Ident:
            // The value is computed before the variable is looked up or created, so `x = x + 1`
            // with no x anywhere reports an undefined name instead of reading a fresh undefined
            // variable.
            held[0] = Eval(*n.b);
            Store(target, target.text, held[0]);
            return held[0];
        case Node::Kind::Member:
            held[1] = Eval(*target.a);
            held[0] = Eval(*n.b);
            if (!GuardEmbeddedAccess(held[1]))
                return held[0];
            try {
                held[1]->_set_property(Name::intern(target.text.c_str()), held[0]);
            } catch (ZarnScriptException& e) {
                e.SetSourcePosition(target.line, target.column);
                throw;
            }
            return held[0];
        // Any target that is not a name or a member lands here and must have both child nodes.
        // Object, index and value are evaluated in that order, and put_vf takes the index before
        // the value.
        default: // Index
            held[1] = Eval(*target.a);
            held[2] = Eval(*target.b);
            held[0] = Eval(*n.b);
            if (!GuardEmbeddedAccess(held[1]))
                return held[0];
            {
                Value* args[2] = {held[2], held[0]};
                held[1]->put_vf(args, 2);
            }
            return held[0];
        }
    }

    // a.b: a property, or a member of an interface; an unknown interface says so.
    Value* Member(const Node& n) {
        Value* target = MemberTarget(*n.a);
        DynamicLocals held(1);
        held[0] = target;
        if (!GuardEmbeddedAccess(target))
            return &undefined;
        Value* v = target->_get_property(Name::intern(n.text.c_str()));
        // A property that comes back null reads as undefined here, whereas Call treats the same
        // null as an error because there is nothing to call.
        return v ? v : &undefined;
    }

    Value* MemberTarget(const Node& a) {
        // Catches a bare name that is no local, keyword or global before Eval sees it. Lookup
        // would otherwise report it as undefined, or accept a class name and turn it into a Name
        // value. Other expressions are simply evaluated.
        if (a.kind == Node::Kind::Ident && !Local(a.text) && !Keyword(a.text) &&
            !globals->get(Name::intern(a.text.c_str())))
            Error(a, WStr(u"-- Unknown interface: ") + WStr(a.text));
        return Eval(a);
    }

    Value* Point(const Node& n) {
        float v[4] = {0, 0, 0, 0};
        for (size_t i = 0; i < n.args.size(); ++i)
            v[i] = Eval(*n.args[i].value)->to_float();
        return make_point(static_cast<int>(n.args.size()), v);
    }

    Value* Bits(const Node& n) {
        auto* bits = new BitArrayValue;
        DynamicLocals held(1);
        held[0] = bits;
        BitArray& b = bits->bits;
        // A bit at index i needs a size of at least i + 1, so setting index 7 in a smaller array
        // grows it to 8.
        const auto grow = [&](int i) {
            if (i >= b.GetSize())
                b.SetSize(i + 1, 1);
        };
        for (const auto& item : n.args) {
            if (item.value->kind != Node::Kind::Range) {
                const int i = script_index(Eval(*item.value), u"BitArray");
                grow(i);
                b.Set(i);
                continue;
            }
            const int from = script_index(Eval(*item.value->a), u"BitArray");
            const int to = script_index(Eval(*item.value->b), u"BitArray");
            // Both ends belong to the range, and one that runs backwards, such as 5 to 3, sets
            // nothing. Growing once to the upper end covers every index the loop sets.
            if (to < from)
                continue;
            grow(to);
            for (int i = from; i <= to; ++i)
                b.Set(i);
        }
        return bits;
    }

    Value* Binary(const Node& n) {
        DynamicLocals held(2);
        // Both operands are evaluated and guarded before the operator is looked at, which is why
        // `and` and `or`, which may skip their second operand, are handled elsewhere.
        held[0] = Eval(*n.a);
        held[1] = Eval(*n.b);
        if (!GuardEmbeddedAccess(held[0]) || !GuardEmbeddedAccess(held[1]))
            return &undefined;
        Value* a = held[0];
        Value** b = &held[1];
        const std::u16string& op = n.text;
        if (op == u"+")
            return a->plus_vf(b, 1);
        if (op == u"-")
            return a->minus_vf(b, 1);
        if (op == u"*")
            return a->times_vf(b, 1);
        if (op == u"/")
            return a->div_vf(b, 1);
        if (op == u"==")
            return a->eq_vf(b, 1);
        if (op == u"!=")
            return a->ne_vf(b, 1);
        if (op == u"<")
            return a->lt_vf(b, 1);
        if (op == u">")
            return a->gt_vf(b, 1);
        if (op == u"<=")
            return a->le_vf(b, 1);
        if (op == u">=")
            return a->ge_vf(b, 1);
        // Reached by any operator text not matched above, so a new operator must be tested before
        // this line or it would run as a conversion.
        return a->coerce_vf(b, 1); // as
    }

    Value* Call(const Node& n) {
        const Node& callee = *n.a;
        size_t keyed = 0;
        for (const auto& arg : n.args)
            keyed += arg.key.empty() ? 0 : 1;
        // Keyword arguments add one marker and a name for each value. For `f 1 2 k:3` there are
        // three arguments, one keyed, so count is 3 + 2 = 5: 1, 2, the marker, the name k, 3. With
        // the function in front, six slots are needed.
        const size_t count = n.args.size() + (keyed ? keyed + 1 : 0);
        // Slot 0 holds the function, the others its arguments.
        DynamicLocals held(count + 1);
        if (callee.kind == Node::Kind::Member) {
            Value* target = MemberTarget(*callee.a);
            held[0] = target;
            // An interface is asked for a function by name; any other value is asked for a
            // property, whose value is then called. Either way a null is reported here, before any
            // argument is evaluated.
            if (target->tag == &Interface_class) {
                held[0] = static_cast<InterfaceValue*>(target)->function(callee.text.c_str());
                if (!held[0])
                    Error(callee, WStr(u"-- Unknown function: ") +
                                      static_cast<InterfaceValue*>(target)->name() + u"." +
                                      WStr(callee.text));
            } else {
                if (!GuardEmbeddedAccess(target))
                    return &undefined;
                held[0] = target->_get_property(Name::intern(callee.text.c_str()));
                if (!held[0])
                    Error(callee, WStr(u"-- Unknown property: ") + WStr(callee.text));
            }
        } else {
            held[0] = Eval(callee);
        }
        // Positional arguments are gathered first and keyed ones after the marker, the layout that
        // apply expects. A positional argument written after a keyed one is therefore evaluated
        // before it.
        size_t next = 1;
        for (const auto& arg : n.args)
            if (arg.key.empty())
                held[next++] = Eval(*arg.value);
        if (keyed) {
            held[next++] = &keyarg_marker_value;
            for (const auto& arg : n.args) {
                if (arg.key.empty())
                    continue;
                held[next++] = Name::intern(arg.key.c_str());
                held[next++] = Eval(*arg.value);
            }
        }
        if (!GuardEmbeddedCall(held[0], held.data() + 1, static_cast<int>(count)))
            return &undefined;
        try {
            // Script errors pass through unchanged. Other standard exceptions thrown by the called
            // code become script errors at the callee's position, so they reach callers as the
            // same kind of failure.
            return held[0]->apply(held.data() + 1, static_cast<int>(count));
        } catch (const ZarnScriptException&) {
            throw;
        } catch (const std::exception& e) {
            Error(callee, WStr(u"-- ") + WStr::FromUTF8(e.what()));
        }
    }

    Scope* scope_;
    bool inFunction_;
};

} // namespace

// Whether embedded source is running is recorded at definition time, because by the time of a call
// the running source may be a different one.
ScriptFunction::ScriptFunction(NodePtr definition, std::shared_ptr<const Program> text)
    : Value(&ScriptFunction_class), definition_(std::move(definition)), text_(std::move(text)),
      embedded_(RunningEmbeddedSource()) {}

void ScriptFunction::sprin1(CharStream* s) {
    s->printf(u"%s()", definition_->text.c_str());
}

Value* ScriptFunction::apply(Value** arg_list, int count, void*) {
    // A function embedded source defined stays embedded source, whoever calls it.
    ScopedEmbeddedSource embedded(embedded_);
    const Node& def = *definition_;
    // The arguments come as Call lays them out: positional values, then the marker, then name and
    // value pairs. Only parameters without a default count as positional, and their number must
    // match exactly.
    const int positional = positional_count(arg_list, count);
    int wanted = 0;
    for (const Param& p : def.params)
        wanted += p.keywordDefault ? 0 : 1;
    if (positional != wanted)
        throw ArgCountError(def.text.c_str(), wanted, positional);
    // Starts one past the marker and steps by pairs: with 2 positional arguments and a count of 5,
    // the only name is at 3 and its value at 4. A name must belong to a parameter with a default;
    // naming a positional parameter is an error.
    for (int i = positional + 1; i + 1 < count; i += 2) {
        bool known = false;
        for (const Param& p : def.params)
            known = known || (p.keywordDefault && Same(p.name, arg_list[i]->to_string()));
        if (!known)
            throw ZarnScriptRuntimeErrorException(WStr(u"-- ") + WStr(def.text) +
                                                  u" has no keyword argument " +
                                                  WStr(arg_list[i]->to_string()));
    }
    ZarnScript_TLS* tls = init_thread_locals();
    // Tested before the count goes up, so 200 nested calls are allowed and the next one throws
    // with the counter untouched. From there the destructor of Depth lowers it again on return and
    // on exception alike.
    if (tls->callDepth >= kMaxCallDepth)
        throw RuntimeError(
            WStr::Format(u"Call stack overflow: more than %d nested script function calls", kMaxCallDepth));
    ++tls->callDepth;
    struct Depth {
        ZarnScript_TLS* tls;
        ~Depth() { --tls->callDepth; }
    } depth{tls};

    ScopedAllocFrame frame;
    Scope scope;
    scope.text = &text_;
    Evaluator callee(&scope, true);
    int next = 0;
    // Parameters are bound in declaration order and a default is evaluated in the new scope, so it
    // can use those before it: with `fn f a b:(a + 1)`, the call `f 2` gives b the value 3. A
    // default is evaluated only when its keyword was not given.
    for (const Param& p : def.params) {
        Name* key = Name::intern(p.name.c_str());
        if (p.keywordDefault) {
            Value* given = key_arg(p.name.c_str(), arg_list, count);
            scope.locals.emplace(p.name, new LocalThunk(key, given ? given : callee.Eval(*p.keywordDefault)));
            continue;
        }
        Value* arg = arg_list[next++];
        // Binding the caller's own thunk makes assignments in the body write the caller's
        // variable. A by-reference parameter given a plain value becomes an ordinary local.
        if (p.byRef && arg->tag == &ThunkReference_class)
            scope.locals.emplace(p.name, static_cast<ThunkReference*>(arg)->target);
        else
            scope.locals.emplace(p.name, new LocalThunk(key, arg));
    }
    Value* result = callee.Eval(*def.a);
    // The result goes through PopWith because the caller still needs it after this call's
    // allocation frame is closed.
    frame.PopWith(result);
    return result;
}

// Starts with an empty scope, so the expression sees globals but not the locals of whatever
// function is running, and a new variable it assigns becomes a global.
Value* EvaluateInText(const Node& expression, const std::shared_ptr<const Program>& text) {
    Scope top;
    top.text = &text;
    return Evaluator(&top, false).Eval(expression);
}

Value* RunProgram(const std::shared_ptr<const Program>& program) {
    Scope top;
    top.text = &program;
    Evaluator evaluator(&top, false);
    // An empty program gives ok. An exception from a statement ends the run, and what earlier
    // statements did stays in effect.
    Value* last = &ok;
    for (const NodePtr& st : program->statements)
        last = evaluator.Eval(*st);
    return last;
}

} // namespace ZarnScript
