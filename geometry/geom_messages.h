#pragma once
// The one-line diagnostics the algorithms print. They go to standard output through wprintf unless a
// sink is installed, which lets a host (or a test) collect them instead.

#include "geometry/shapecore_export.h"

namespace shapecore {

using MessageSink = void (*)(const wchar_t* line);

// Installs `sink` (null restores standard output) and returns the previous one.
SHAPECORE_EXPORT MessageSink SetMessageSink(MessageSink sink);

void EmitMessage(const wchar_t* line);

} // namespace shapecore
