#include "platform/ZarnQtBridge/zarnqtbridge.h"

#include "platform/zkernel/core.h"

#include <QMainWindow>
#include <QPointer>
#include <QVariant>
#include <QWidget>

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
    widget->setParent(main, widget->windowFlags() | Qt::Window);
    widget->setProperty(kAttached, true);
}

bool IsAttachedToZarn(const QWidget* widget) {
    return widget && widget->property(kAttached).toBool();
}

} // namespace QtHelpers

namespace ZarnSDK {

float GetUIScaleFactor(int) {
    return g_scale;
}

bool SetUIScaleFactor(float factor) {
    if (!std::isfinite(factor) || factor <= 0.0f)
        return false;
    g_scale = factor;
    return true;
}

} // namespace ZarnSDK

void DisableWin32ZarnStyle(QWidget& widget) {
    widget.setProperty("zarnWin32StyleDisabled", true);
}
