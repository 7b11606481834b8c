#pragma once
// The host's colour manager: the colours of its user interface by colour id, and its theme. The
// headless host has one theme and fixed colours, which tests may change.

#include "geometry/point3.h"
#include "platform/win/wintypes.h"
#include "platform/zarnutil/strbasic.h"
#include "platform/zkernel/zkernel_export.h"

#include <map>

// Colour ids the host's modules ask for.
inline constexpr int COLOR_SECURITY_MESSAGES_BACKGROUND = 131;
inline constexpr int COLOR_SECURITY_MESSAGE_READ = 132;
inline constexpr int COLOR_SECURITY_MESSAGE_INFO = 133;
inline constexpr int COLOR_SECURITY_MESSAGE_WARNING = 134;
inline constexpr int COLOR_SECURITY_MESSAGE_NOTICE = 135;

class ZKERNEL_EXPORT IColorManager {
public:
    enum AppFrameColorTheme { kDarkTheme = 0, kLightTheme = 1 };

    // The colour of the id; `mode` is accepted for every colour alike. Unknown ids give mid grey.
    COLORREF GetColor(int id, int mode = 0) const;
    void SetColor(int id, COLORREF colour) { colours_[id] = colour; }
    // A module's own colour under its name and category; its default holds until the colour is set. FALSE
    // when the id is registered already (the colour stays).
    BOOL RegisterColor(DWORD id, const MCHAR* name, const MCHAR* category, COLORREF defaultColour,
                       COLORREF extra1 = 0xFF000000, COLORREF extra2 = 0xFF000000);
    bool IsRegistered(DWORD id) const { return registered_.count(static_cast<int>(id)) != 0; }
    AppFrameColorTheme GetAppFrameColorTheme() const { return theme_; }
    void SetAppFrameColorTheme(AppFrameColorTheme theme) { theme_ = theme; }

private:
    std::map<int, COLORREF> colours_;
    std::map<int, COLORREF> registered_; // their defaults
    AppFrameColorTheme theme_ = kDarkTheme;
};

// The host's user-interface colours by index, RGB in 0..1 (68 to 70: the X, Y and Z axes; 71: a focused
// gizmo part). Unknown indices give mid grey.
ZKERNEL_EXPORT Point3 GetUIColor(int which);

// The host's colour manager; null while SetColorManagerAvailable(false) (a host without one).
ZKERNEL_EXPORT IColorManager* GetColorManager();
ZKERNEL_EXPORT void SetColorManagerAvailable(bool available);
