#pragma once
// Symbols the skin library offers host-side code.
#define WEIGHTKIT_API __attribute__((visibility("default")))
