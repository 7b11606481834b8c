#pragma once
// Symbols the glTF writer library offers the converter.
#define MESHSINK_API __attribute__((visibility("default")))
