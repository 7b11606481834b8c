#pragma once
// The host's theme and its colours.

#include "platform/ZarnQtBridge/ZarnQtBridge_export.h"

#include <QColor>
#include <QPalette>

class ZARNQTBRIDGE_EXPORT QZarnStyle {
public:
    // The host's colour roles, beyond the palette's own.
    enum ColorRole {
        Background = 0,
        Foreground = 1,
        Highlight = 2,
        HighlightedText = 3,
        DisabledText = 4,
        Border = 5,
        HyperLinkText = 6,
        Warning = 7,
        Error = 8,
    };

    // The theme's colour of the role in the palette's colour group: the palette's own colours where the
    // palette has one for the role, so that colours follow the theme the palette was made for. An
    // unknown role gives the palette's text colour.
    static QColor getColor(const QPalette& palette, int role, QPalette::ColorGroup group = QPalette::Active);

    // The host's style; made on the first call that asks for it (`create`), null before.
    static QZarnStyle* getInstance(bool create = true);
    // The user interface's theme: 0 dark (the host's default), 1 light.
    int theme() const { return theme_; }
    void setTheme(int theme) { theme_ = theme; }

private:
    int theme_ = 0;
};
