#pragma once
// Symbols a shared library offers to other modules; everything else stays hidden.
#define ZARN_EXPORT __attribute__((visibility("default")))
