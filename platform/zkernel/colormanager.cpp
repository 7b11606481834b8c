/*
 * Looks colours up in two maps and then a built-in table, and hands out the one manager object of
 * the process. A colour given by SetColor wins over a registered default, which wins over the
 * built-in value.
 */
#include "platform/zkernel/colormanager.h"

namespace {

bool g_available = true;

} // namespace

COLORREF IColorManager::GetColor(int id, int) const {
    if (const auto it = colours_.find(id); it != colours_.end())
        return it->second;
    // Registering an id that has a built-in colour therefore overrides it: 132 no longer gives
    // grey 140 but the registered default.
    if (const auto it = registered_.find(id); it != registered_.end())
        return it->second;
    switch (id) {
    case COLOR_SECURITY_MESSAGES_BACKGROUND:
        return RGB(43, 43, 43);
    case COLOR_SECURITY_MESSAGE_READ:
        return RGB(140, 140, 140);
    case COLOR_SECURITY_MESSAGE_INFO:
        return RGB(120, 200, 120);
    case COLOR_SECURITY_MESSAGE_WARNING:
        return RGB(255, 170, 60);
    case COLOR_SECURITY_MESSAGE_NOTICE:
        return RGB(100, 170, 255);
    default:
        return RGB(128, 128, 128);
    }
}

IColorManager* GetColorManager() {
    static IColorManager manager;
    // Only the pointer is withheld: colours set earlier are still there once the manager is
    // available again.
    return g_available ? &manager : nullptr;
}

void SetColorManagerAvailable(bool available) {
    g_available = available;
}

BOOL IColorManager::RegisterColor(DWORD id, const MCHAR*, const MCHAR*, COLORREF defaultColour, COLORREF, COLORREF) {
    return registered_.emplace(static_cast<int>(id), defaultColour).second ? TRUE : FALSE;
}

Point3 GetUIColor(int which) {
    switch (which) {
    case 68:
        return Point3(1.0f, 0.0f, 0.0f);
    case 69:
        return Point3(0.0f, 1.0f, 0.0f);
    case 70:
        return Point3(0.0f, 0.0f, 1.0f);
    case 71:
        return Point3(1.0f, 1.0f, 0.0f);
    default:
        return Point3(0.5f, 0.5f, 0.5f);
    }
}
