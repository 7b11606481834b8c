#pragma once
// The entry points every plug-in module exports, and the SDK version they answer with.

#include "platform/win/wintypes.h"
#include "platform/zarnutil/strbasic.h"

class ClassDesc;

inline constexpr ULONG ZARN_SDK_VERSION = 0x69784200;

#define ZARN_PLUGIN_ENTRY extern "C" __attribute__((visibility("default")))

using LibDescriptionFn = const MCHAR* (*)();
using LibNumberClassesFn = int (*)();
using LibClassDescFn = ClassDesc* (*)(int);
using LibVersionFn = ULONG (*)();
using LibInitializeFn = int (*)();
using LibShutdownFn = int (*)();
using CanAutoDeferFn = ULONG (*)();
