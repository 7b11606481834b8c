/*
 * Turns a colour role into a colour, taken from the given palette except for the fixed warning and
 * error colours, and hands out one shared style object. getColor depends on its arguments alone;
 * the theme stored in the instance plays no part in it.
 */
#include "platform/ZarnQtBridge/qzarnstyle.h"

QColor QZarnStyle::getColor(const QPalette& palette, int role, QPalette::ColorGroup group) {
    // Lightness runs from 0 to 255: a window colour of 127 counts as dark, one of 128 as light.
    const bool dark = palette.color(group, QPalette::Window).lightness() < 128;
    switch (role) {
    case Background:
        return palette.color(group, QPalette::Window);
    case Foreground:
        return palette.color(group, QPalette::WindowText);
    case Highlight:
        return palette.color(group, QPalette::Highlight);
    case HighlightedText:
        return palette.color(group, QPalette::HighlightedText);
    case DisabledText:
        // The caller's group is ignored here, since the disabled look is what the role asks for.
        return palette.color(QPalette::Disabled, QPalette::WindowText);
    case Border:
        return palette.color(group, QPalette::Mid);
    case HyperLinkText:
        // The link colour, lightened on a dark theme so that it stays readable.
        return dark ? palette.color(group, QPalette::Link).lighter(160)
                    : palette.color(group, QPalette::Link);
    case Warning:
        return dark ? QColor(240, 190, 70) : QColor(190, 130, 0);
    case Error:
        return dark ? QColor(255, 110, 100) : QColor(200, 40, 30);
    default:
        return palette.color(group, QPalette::Text);
    }
}

// The pointer is set only on the creating path, so a call with false never constructs the style.
QZarnStyle* QZarnStyle::getInstance(bool create) {
    static QZarnStyle* style = nullptr;
    if (!style && create) {
        static QZarnStyle instance;
        style = &instance;
    }
    return style;
}
