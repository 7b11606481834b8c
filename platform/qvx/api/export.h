#pragma once
// Symbols the framework's libraries offer to producers, consumers and programs.
#define QVX_API __attribute__((visibility("default")))
