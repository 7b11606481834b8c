#pragma once
// The numbering that keeps preset and clip names apart.

#include "platform/zarnutil/wstr.h"

#include <vector>

// `name` while no string of the list equals it; else the name's stem (without its trailing digits)
// followed by the next number not taken, at least two digits: a taken Preset gives Preset01, a taken
// Take7 gives Take07, a taken Take07 gives Take08. Trailing digits that do not fit a 32-bit int count
// from 0. An empty name stays empty.
WStr MakeUniqueName(const std::vector<WStr>& existing, const WStr& name);
