#pragma once
// The host's dock widget: a panel that docks in the host's main window.

#include "platform/ZarnQtBridge/ZarnQtBridge_export.h"

#include <QDockWidget>

namespace ZarnSDK {

class ZARNQTBRIDGE_EXPORT QzarnDockWidget : public QDockWidget {
    Q_OBJECT
public:
    // A panel whose parent is a main window (the host's, usually) docks in its right area.
    explicit QzarnDockWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    QzarnDockWidget(const QString& title, QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~QzarnDockWidget() override;
};

} // namespace ZarnSDK
