#pragma once
// Texts between the host's wide strings, the module's string resources and Qt.

#include "platform/zarnutil/wstr.h"

#include <QString>

namespace realtimeprep {

// The module's text of that id; empty when it is missing.
QString ResourceText(int id);
QString ToQt(const WStr& text);
WStr FromQt(const QString& text);

} // namespace realtimeprep
