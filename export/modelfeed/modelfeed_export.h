#pragma once
// Symbols the producer library offers the converter.
#define MODELFEED_API __attribute__((visibility("default")))
