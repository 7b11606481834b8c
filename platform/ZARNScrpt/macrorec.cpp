/*
 * Turns calls reported by plug-ins into lines of script text and keeps them in memory.
 * FunctionCall formats its variadic arguments into one pending line, and EmitScript moves that
 * line to the recorded list and the host log. Both work on a single shared recorder, whose mutex
 * covers the pending line and the list but is not held while text is formatted or logged.
 */
#include "platform/ZARNScrpt/macrorec.h"

#include "platform/ZARNScrpt/script.h"
#include "platform/ZARNScrpt/strings.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/inode.h"

#include <cstdarg>

namespace {

MacroRecorder g_recorder;

WStr NumberText(double v) {
    // %g drops trailing zeros, so 2.0 is written as 2 and 0.5 stays 0.5.
    return WStr::Format(u"%g", v);
}

// A node as a line finds it again: $Name, $'Quoted Name', or by its exact text when even a quoted name
// cannot hold it (a line break).
WStr NodeText(ReferenceTarget* target) {
    // A null target and one that is not a node both fail the cast and are written as undefined.
    auto* node = dynamic_cast<INode*>(target);
    if (!node)
        return WStr(u"undefined");
    const WStr name(node->GetName());
    for (MCHAR c : name.str()) {
        if (c == u'\n' || c == u'\r')
            return u"(getNodeByName " + ZarnScript::StringLiteral(name) + u")";
    }
    return u"$" + name_literal_text(name);
}

// Takes the list by reference so that each call moves the caller's position past one code and its
// value. The value must have exactly the type its code stands for, since va_arg cannot check it.
WStr ArgText(va_list& args) {
    switch (va_arg(args, int)) {
    case mr_int:
        return WStr::Format(u"%d", va_arg(args, int));
    case mr_float:
        return NumberText(va_arg(args, double));
    case mr_string:
        return ZarnScript::StringLiteral(WStr(va_arg(args, const MCHAR*)));
    case mr_name:
        return u"#" + name_literal_text(WStr(va_arg(args, const MCHAR*)));
    case mr_reftarg:
        return NodeText(va_arg(args, ReferenceTarget*));
    case mr_bool:
        return va_arg(args, int) ? WStr(u"true") : WStr(u"false");
    default:
        return WStr(u"undefined");
    }
}

} // namespace

MacroRecorder* macroRecorder = &g_recorder;

// A keyword argument is its name, without a type code, followed by a coded value. For example,
// `move` with one mr_reftarg and the key `by` with mr_int 5 gives `move $Ball by:5`.
void MacroRecorder::FunctionCall(const MCHAR* fn, int argCount, int keyArgCount, ...) {
    va_list args;
    va_start(args, keyArgCount);
    WStr line(fn ? fn : u"");
    for (int i = 0; i < argCount; ++i)
        line = line + u" " + ArgText(args);
    for (int i = 0; i < keyArgCount; ++i) {
        const WStr key(va_arg(args, const MCHAR*));
        line = line + u" " + key + u":" + ArgText(args);
    }
    va_end(args);
    std::lock_guard guard(mutex_);
    if (!enabled_)
        return;
    pending_ = line;
    hasPending_ = true;
}

void MacroRecorder::EmitScript() {
    WStr line;
    {
        // The lock ends with this block, before the host log is called, so logging cannot deadlock
        // on the recorder's mutex.
        std::lock_guard guard(mutex_);
        if (!enabled_ || !hasPending_)
            return;
        line = pending_;
        // A second emit without a new call in between therefore adds nothing.
        hasPending_ = false;
        lines_.push_back(line);
    }
    if (Interface* core = GetCOREInterface())
        core->Log()->LogEntry(SYSLOG_INFO, 0, u"Macro recorder", u"%s", line.data());
}

std::vector<WStr> MacroRecorder::Lines() const {
    std::lock_guard guard(mutex_);
    return lines_;
}

void MacroRecorder::Clear() {
    std::lock_guard guard(mutex_);
    lines_.clear();
    // A line begun but not yet emitted is dropped too.
    hasPending_ = false;
}
