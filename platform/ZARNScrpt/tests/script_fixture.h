#pragma once
// Running script text in tests and reading what it gave.

#include "platform/ZARNScrpt/primitive.h"
#include "platform/ZARNScrpt/script.h"

#include <string>

namespace zrs_test {

// Runs the text quietly as one block; the description of its last value, or "error: " and the error
// text (whose columns on the first line are then shifted by the block's opening).
inline std::string Shown(const std::u16string& text) {
    const std::u16string wrapped = u"__shown = (" + text + u"\n)";
    if (!ExecuteZarnScriptScript(wrapped.c_str(), ZarnScript::ScriptSource::Dynamic, TRUE, nullptr, FALSE))
        return "error: " + ZarnScript::ExecutedScripts().back().error.ToUTF8();
    ScopedZarnScriptEvaluationContext context;
    Value* shown = GetGlobalValue(u"__shown");
    return shown ? shown->Format().ToUTF8() : std::string("<none>");
}

inline bool StartsWith(const std::string& text, const std::string& start) {
    return text.rfind(start, 0) == 0;
}

} // namespace zrs_test
