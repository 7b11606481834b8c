#pragma once
// Evaluating the syntax tree, and the functions that script text defines.

#include "platform/ZARNScrpt/ZARNScrpt_export.h"
#include "platform/ZARNScrpt/ast.h"
#include "platform/ZARNScrpt/value_core.h"

#include <memory>
#include <vector>

namespace ZarnScript {

// fn name a &b key:default = body. Parameters are locals of each call; a by-reference parameter given a
// reference (&x) reads and assigns the caller's variable.
class ZARNSCRPT_EXPORT ScriptFunction : public Value {
public:
    ScriptFunction(NodePtr definition, std::shared_ptr<const Program> text);
    BOOL _is_function() override { return TRUE; }
    Value* apply(Value** arg_list, int count, void* call_context = nullptr) override;
    void sprin1(CharStream* s) override;
    const std::u16string& name() const { return definition_->text; }

private:
    NodePtr definition_;
    std::shared_ptr<const Program> text_;
    bool embedded_; // defined by embedded source (embedded_guard.h)
};

// Runs the statements at top level; the last one's value.
Value* RunProgram(const std::shared_ptr<const Program>& program);

// Evaluates one expression of a text at top level (a structure member's default).
Value* EvaluateInText(const Node& expression, const std::shared_ptr<const Program>& text);

} // namespace ZarnScript
