#pragma once
// The thread's evaluation context: the time its script reads and sets the scene at, the hierarchy
// level that `$name` looks below, and the label of the undo record being made. Each thread has its own
// (ZarnScript_TLS); script sets the time with `at time <frame> <expression>`.

#include "platform/ZARNScrpt/ZARNScrpt_export.h"
#include "platform/zkernel/interval.h"

class INode;
class Value;

// The time the calling thread's script works at: its own while it has a time context, else the host's.
ZARNSCRPT_EXPORT TimeValue script_time();

// Frames as ticks, truncated toward zero; a script error for a frame that is not finite or whose ticks
// do not fit the host's time.
ZARNSCRPT_EXPORT TimeValue frame_ticks(double frames);

// The node of the thread's current level, or null for the whole scene (no level, or its node is gone).
ZARNSCRPT_EXPORT INode* current_level_node();

// The calling thread's time context for the scope: the time set and in use, both put back at the end.
class ZARNSCRPT_EXPORT ScopedTimeContext {
public:
    explicit ScopedTimeContext(TimeValue t);
    ~ScopedTimeContext();
    ScopedTimeContext(const ScopedTimeContext&) = delete;
    ScopedTimeContext& operator=(const ScopedTimeContext&) = delete;

private:
    int savedTime_;
    int savedUse_;
};
