#pragma once
// Terms the host has renamed: a name written with a former term (a property, a member) is found under
// the term that replaced it.

#include "platform/ZARNScrpt/ZARNScrpt_export.h"
#include "platform/zarnutil/wstr.h"

// The name with its first former term (found without regard to case) replaced by the term in use now;
// with `reverse`, a term in use replaced by the former one. Empty when the name holds no such term.
ZARNSCRPT_EXPORT WStr FindInsensitiveTermReplacement(const MCHAR* name, bool reverse);
