/*
 * Docks a panel while it is being constructed: both constructors hand their parent to one helper,
 * which adds the panel to the right area when that parent is a QMainWindow.
 */
#include "platform/ZarnQtBridge/qzarndockwidget.h"

#include <QMainWindow>

namespace ZarnSDK {

namespace {

void Dock(QzarnDockWidget* panel, QWidget* parent) {
    // The cast gives null for no parent as well as for another kind of widget; the panel is then
    // made without being docked.
    if (auto* main = qobject_cast<QMainWindow*>(parent))
        main->addDockWidget(Qt::RightDockWidgetArea, panel);
}

} // namespace

QzarnDockWidget::QzarnDockWidget(QWidget* parent, Qt::WindowFlags flags) : QDockWidget(parent, flags) {
    Dock(this, parent);
}

QzarnDockWidget::QzarnDockWidget(const QString& title, QWidget* parent, Qt::WindowFlags flags)
    : QDockWidget(title, parent, flags) {
    Dock(this, parent);
}

QzarnDockWidget::~QzarnDockWidget() = default;

} // namespace ZarnSDK
