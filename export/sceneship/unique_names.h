#pragma once
// Candidate names for names that are already taken.

#include "platform/zarnutil/wstr.h"

namespace sceneship {

// The next name to try after s: a trailing "_<digits>" counts up (keeping its zero padding where the new
// number fits), anything else gets "_1" appended.
WStr NextCandidateName(const WStr& s);

} // namespace sceneship
