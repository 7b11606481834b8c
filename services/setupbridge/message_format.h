#pragma once
// The caller's message format, filled with a count: only a format with exactly one integer placeholder
// (%d, %i, %u, %x, %X or %o, with flags, width and precision but no length or '*') is filled; '%%' is
// a percent sign. Any other text is shown as it stands, since filling it would read arguments that are
// not there.

#include "platform/zarnutil/wstr.h"

namespace Korvell::Installer {

bool IsCountFormat(const WStr& format);
WStr FormatCount(const WStr& format, int count);

} // namespace Korvell::Installer
