#pragma once
// Symbols of the Windows stand-in library that other modules call.
#define WIN_EXPORT __attribute__((visibility("default")))
