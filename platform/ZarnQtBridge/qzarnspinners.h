#pragma once
// The host's spinners and the resizable frame that rollups use: a spinner of plain numbers, one of world
// lengths (in the scene's unit), and a widget that wraps another and lets the user drag its size.

#include "platform/ZarnQtBridge/ZarnQtBridge_export.h"

#include <QDoubleSpinBox>
#include <QPointer>
#include <QWidget>

namespace ZarnSDK {

class ZARNQTBRIDGE_EXPORT QzarnDoubleSpinBox : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit QzarnDoubleSpinBox(QWidget* parent = nullptr);
};

// Lengths: three decimals, any size.
class ZARNQTBRIDGE_EXPORT QzarnWorldSpinBox : public QzarnDoubleSpinBox {
    Q_OBJECT
public:
    explicit QzarnWorldSpinBox(QWidget* parent = nullptr);
};

// Wraps a widget (which it then owns) above a grip; dragging the grip along the orientation changes the
// wrapped widget's height (vertical) or width (horizontal), not below its minimum size hint.
class ZARNQTBRIDGE_EXPORT QZarnResizableWidget : public QWidget {
    Q_OBJECT
public:
    QZarnResizableWidget(Qt::Orientation orientation, QWidget* content, QWidget* parent = nullptr);
    QWidget* content() const { return content_.data(); }
    Qt::Orientation orientation() const { return orientation_; }
    // What a drag by `delta` pixels does.
    void resizeBy(int delta);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Qt::Orientation orientation_;
    QPointer<QWidget> content_;
    QWidget* grip_ = nullptr;
    int dragFrom_ = -1;
};

} // namespace ZarnSDK
