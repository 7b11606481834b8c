#pragma once
// Symbols the topocheck library offers to host-side code; everything else stays hidden.
#define TOPOCHECK_API __attribute__((visibility("default")))
