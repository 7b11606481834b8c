#pragma once
// The handful of Windows scalar types that host SDK signatures use.

#include <cstdint>

using BOOL = int;
using DWORD = std::uint32_t;
using ULONG = unsigned long;
using UINT = unsigned int;
using HINSTANCE = void*;
using HWND = void*;

// A window rectangle: four 32-bit signed sides.
struct RECT {
    std::int32_t left, top, right, bottom;
};

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
