#pragma once
// The host's wide character: UTF-16 code units.
using MCHAR = char16_t;
