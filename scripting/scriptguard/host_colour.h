#pragma once
// The host's colours as Qt colours: red in the low byte, then green, then blue; always opaque.

#include "platform/zkernel/colormanager.h"

#include <QColor>

#include <optional>

namespace ZarnSDK {

inline QColor ToQColor(COLORREF c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Nothing when the host has no colour manager.
inline std::optional<QColor> HostColour(int id) {
    if (IColorManager* colours = GetColorManager())
        return ToQColor(colours->GetColor(id, 0));
    return std::nullopt;
}

} // namespace ZarnSDK
