#pragma once
// The host's Qt helpers for plug-ins: attaching a top-level widget to the host, the UI scale factor,
// the host's icons and its native-style switch.

#include "platform/ZarnQtBridge/ZarnQtBridge_export.h"

#include <QIcon>
#include <QRect>
#include <QString>

class QWidget;

namespace QtHelpers {

// Makes a top-level widget (a module's dialog or window) a window of the host: it becomes owned by the
// host's main window, keeping its window flags, so that the host destroys it before it unloads the
// module. A widget that has a parent, and a host without a main window, are left as they are.
ZARNQTBRIDGE_EXPORT void AttachQWidgetToZarn(QWidget* widget);
// True once the widget is attached.
ZARNQTBRIDGE_EXPORT bool IsAttachedToZarn(const QWidget* widget);
// While the widget (or a child) has the keyboard focus, the host's keyboard shortcuts stay off, so that
// keys typed into it reach it. Kept as the widget's "zarnAcceleratorsOffOnFocus" property.
ZARNQTBRIDGE_EXPORT void DisableZarnAcceleratorsOnFocus(QWidget* widget, bool disable);
// The help topic that F1 opens over the window; kept as the widget's "zarnContextHelpId" property.
ZARNQTBRIDGE_EXPORT void SetWindowContextHelpId(QWidget* widget, int helpId);

} // namespace QtHelpers

namespace ZarnSDK {

// The factor by which widget sizes and margins given in pixels grow (1.0 unless set); the monitor index
// is accepted for every monitor alike (-1: the host's main monitor).
ZARNQTBRIDGE_EXPORT float GetUIScaleFactor(int monitorIndex = -1);
// Non-finite factors and factors not above 0 are refused (false).
ZARNQTBRIDGE_EXPORT bool SetUIScaleFactor(float factor);

// Fits a window rectangle into the available area of the screen it lies on most (the widget's screen,
// else the primary screen, when it lies on none): method 0 moves it inside and shrinks it where it is
// larger than the area. The rectangle keeps its place when there is no screen or the method is unknown.
ZARNQTBRIDGE_EXPORT void AdjustQWidgetGeometryToAvailableScreen(QRect& rect, const QWidget* widget,
                                                                int method = 0);

// The host's icon of that name ("RealtimePrep/PlayClip", "Common\\Delete.png", ...: separators either
// way, the extension optional, letter case free) in several sizes; the same icon object for every call
// with the same name. A name the host has no icon for gives a null icon and a warning in the host log.
ZARNQTBRIDGE_EXPORT QIcon LoadZarnMultiResIcon(const QString& iconName);

} // namespace ZarnSDK

// Turns the host's native window styling off for the widget (here only marked: the widget's
// "zarnWin32StyleDisabled" property becomes true).
ZARNQTBRIDGE_EXPORT void DisableWin32ZarnStyle(QWidget& widget);
