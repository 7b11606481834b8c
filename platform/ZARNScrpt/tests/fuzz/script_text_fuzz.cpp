// Script text: any text either does not parse, and then runs nothing, or runs to its end or its first
// error; however deep it nests, neither parsing, running nor taking its tree down exhausts the stack.
// It runs as embedded source under a guard that keeps it from starting programs and writing files.

#include "cmake/fuzz/fuzz_support.h"
#include "platform/ZARNScrpt/ast.h"
#include "platform/ZARNScrpt/collectable.h"
#include "platform/ZARNScrpt/embedded_guard.h"
#include "platform/ZARNScrpt/exceptions.h"
#include "platform/ZARNScrpt/numbers.h"
#include "platform/ZARNScrpt/primitive.h"
#include "platform/ZARNScrpt/script.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/hostlog.h"

namespace {

class NoSystemCommands : public ZarnScript::EmbeddedSourceGuard {
public:
    bool AllowCall(Value* function, Value**, int) override {
        const auto* primitive = dynamic_cast<Primitive*>(function);
        return !primitive || (primitive->GetFlags() & (PRIM_SYSTEM_COMMAND | PRIM_WRITES_FILE)) == 0;
    }
    bool AllowAccess(Value*) override { return true; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static NoSystemCommands guard;
    ZarnScript::SetEmbeddedSourceGuard(&guard);
    // The engine takes text as a C string: it ends at the first NUL.
    std::string_view bytes = zarn_fuzz::Text(data, size);
    bytes = bytes.substr(0, bytes.find('\0'));
    const WStr text = WStr::FromUTF8(std::string(bytes));
    bool parses = true;
    try {
        ZarnScript::Parse(text.str());
    } catch (const CompileError&) {
        parses = false;
    }
    SetGlobalValue(u"__fuzzMark", Integer::intern(70));
    ZarnScript::ClearExecutedScripts();
    const BOOL ran =
        ExecuteZarnScriptScript(text.data(), ZarnScript::ScriptSource::Embedded, TRUE, nullptr, FALSE);
    if (!parses) {
        ZARN_FUZZ_CHECK(!ran, "text that does not parse does not run");
        Value* mark = GetGlobalValue(u"__fuzzMark");
        ZARN_FUZZ_CHECK(mark && mark->to_int() == 70, "text that does not parse changes nothing");
    }
    ZarnScript::ClearExecutedScripts();
    ZarnScript::ClearShellLaunches();
    gc(); // what the text made goes now, so that an input frees what it took
    GetCOREInterface()->Log()->Clear();
    return 0;
}
