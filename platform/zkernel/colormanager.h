#pragma once
// The host's colour manager: the colours of its user interface by colour id, and its theme. The
// headless host has one theme and fixed colours, which tests may change.

#include "platform/win/wintypes.h"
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
    AppFrameColorTheme GetAppFrameColorTheme() const { return theme_; }
    void SetAppFrameColorTheme(AppFrameColorTheme theme) { theme_ = theme; }

private:
    std::map<int, COLORREF> colours_;
    AppFrameColorTheme theme_ = kDarkTheme;
};

// The host's colour manager; null while SetColorManagerAvailable(false) (a host without one).
ZKERNEL_EXPORT IColorManager* GetColorManager();
ZKERNEL_EXPORT void SetColorManagerAvailable(bool available);
