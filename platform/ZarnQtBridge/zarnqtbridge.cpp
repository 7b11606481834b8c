/*
 * Ties widgets to the host's main window, holds the user interface's scale factor and fits
 * rectangles onto a screen. What is set on a widget is stored as a dynamic property on the widget
 * itself, so it needs no table and goes away with the widget.
 */
#include "platform/ZarnQtBridge/zarnqtbridge.h"

#include "platform/zkernel/core.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

float g_scale = 1.0f;
constexpr const char* kAttached = "zarnAttachedToHost";

} // namespace

namespace QtHelpers {

void AttachQWidgetToZarn(QWidget* widget) {
    QMainWindow* main = GetCOREInterface()->GetZarnMainWindow();
    if (!widget || widget->parentWidget() || !main || widget == main)
        return;
    // Qt::Window keeps it a separate window; with a parent and without the flag it would be
    // embedded in the main window.
    widget->setParent(main, widget->windowFlags() | Qt::Window);
    widget->setProperty(kAttached, true);
}

bool IsAttachedToZarn(const QWidget* widget) {
    return widget && widget->property(kAttached).toBool();
}

void DisableZarnAcceleratorsOnFocus(QWidget* widget, bool disable) {
    if (widget)
        widget->setProperty("zarnAcceleratorsOffOnFocus", disable);
}

void SetWindowContextHelpId(QWidget* widget, int helpId) {
    if (widget)
        widget->setProperty("zarnContextHelpId", helpId);
}

} // namespace QtHelpers

namespace ZarnSDK {

float GetUIScaleFactor(int) {
    return g_scale;
}

bool SetUIScaleFactor(float factor) {
    // The isfinite test is needed for NaN, which the comparison with zero would let through.
    if (!std::isfinite(factor) || factor <= 0.0f)
        return false;
    g_scale = factor;
    return true;
}

void AdjustQWidgetGeometryToAvailableScreen(QRect& rect, const QWidget* widget, int method) {
    if (method != 0 || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    QScreen* best = nullptr;
    qint64 bestArea = 0;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect shared = screen->availableGeometry().intersected(rect);
        const qint64 area = qint64(shared.width()) * shared.height();
        // Strictly greater, from zero: a screen that shares nothing with the rectangle is never
        // chosen, and on a tie the first screen wins.
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    // The rectangle lies off every screen, so the widget's own screen is used, or else the primary
    // one.
    if (!best)
        best = widget && widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    if (!best)
        return;
    const QRect area = best->availableGeometry();
    rect.setWidth(std::min(rect.width(), area.width()));
    rect.setHeight(std::min(rect.height(), area.height()));
    // The size was cut to the screen first, so the upper bound is not below the lower one, as
    // std::clamp requires. right() is the last pixel inside, hence the + 1: on a screen from 0 to
    // 1919, a rectangle 400 wide at 1800 moves to 1520.
    rect.moveLeft(std::clamp(rect.left(), area.left(), area.right() + 1 - rect.width()));
    rect.moveTop(std::clamp(rect.top(), area.top(), area.bottom() + 1 - rect.height()));
}

} // namespace ZarnSDK

void DisableWin32ZarnStyle(QWidget& widget) {
    widget.setProperty("zarnWin32StyleDisabled", true);
}
