// The host's script functions for the scene's time.

#include "platform/ZARNScrpt/primitive.h"
#include "platform/ZARNScrpt/script.h"
#include "platform/zkernel/core.h"

#include <cmath>

namespace {

// setFrame <frame>: moves the scene to that frame (a whole number); answers the frame.
Value* SetFrame(Value** args, int count) {
    if (positional_count(args, count) != 1)
        throw ZarnScriptException(u"-- Argument count error: setFrame wanted 1");
    if (!args[0]->is_kind_of(&Integer_class) && !args[0]->is_kind_of(&Integer64_class))
        throw ZarnScriptException(WStr(u"-- setFrame wants a whole frame number, not ") + args[0]->Format());
    const long long frame = args[0]->to_int64();
    const long long tpf = GetTicksPerFrame();
    if (frame > TIME_PosInfinity / 2 / tpf || frame < TIME_NegInfinity / 2 / tpf)
        throw ZarnScriptException(WStr(u"-- setFrame: frame ") + args[0]->Format() +
                                  u" lies outside the host's time");
    GetCOREInterface()->SetTime(static_cast<TimeValue>(frame * tpf));
    return args[0];
}

Primitive g_setFrame(u"setFrame", SetFrame);

} // namespace
