#pragma once
// Symbols the plug-in module offers to modules that link it (the real-time export utility).
#define SCENESHIP_EXPORT __attribute__((visibility("default")))
