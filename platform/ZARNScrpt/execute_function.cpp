// execute <text>: runs script text at top level and answers its last statement's value; an error in it
// is the caller's error.

#include "platform/ZARNScrpt/exceptions.h"
#include "platform/ZARNScrpt/interpreter.h"
#include "platform/ZARNScrpt/primitive.h"
#include "platform/ZARNScrpt/strings.h"

namespace {

Value* Execute(Value** args, int count) {
    if (positional_count(args, count) != 1)
        throw ArgCountError(u"execute", 1, positional_count(args, count));
    Value* text = args[0]->eval();
    if (text->tag != &String_class)
        throw TypeError(u"execute needs script text, got:", text);
    return ZarnScript::RunProgram(ZarnScript::Parse(static_cast<String*>(text)->text().str()));
}

Primitive g_execute(u"execute", Execute);

} // namespace
