/*
 * Sets up two number fields and a frame whose grip resizes the widget it wraps. The frame filters
 * the grip's mouse events: a press records the position, each move hands the distance since the
 * last one to resizeBy, and a release ends the drag. resizeBy fixes the content's height or width,
 * and the layout follows.
 */
#include "platform/ZarnQtBridge/qzarnspinners.h"

#include <QBoxLayout>
#include <QMouseEvent>

#include <algorithm>
#include <limits>

namespace ZarnSDK {

QzarnDoubleSpinBox::QzarnDoubleSpinBox(QWidget* parent) : QDoubleSpinBox(parent) {
    // Without tracking, valueChanged waits until typing ends (Enter or lost focus) instead of
    // coming at each digit.
    setKeyboardTracking(false);
    setAccelerated(true);
}

QzarnWorldSpinBox::QzarnWorldSpinBox(QWidget* parent) : QzarnDoubleSpinBox(parent) {
    setDecimals(3);
    // The limits are those of float, not double, so a value in range converts to float without
    // overflow.
    setRange(-std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
}

QZarnResizableWidget::QZarnResizableWidget(Qt::Orientation orientation, QWidget* content, QWidget* parent)
    : QWidget(parent), orientation_(orientation), content_(content) {
    auto* layout = new QBoxLayout(orientation == Qt::Vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight,
                                  this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (content)
        layout->addWidget(content, 1);
    grip_ = new QWidget(this);
    grip_->setObjectName(QStringLiteral("resizeGrip"));
    if (orientation == Qt::Vertical) {
        grip_->setFixedHeight(6);
        grip_->setCursor(Qt::SizeVerCursor);
    } else {
        grip_->setFixedWidth(6);
        grip_->setCursor(Qt::SizeHorCursor);
    }
    layout->addWidget(grip_);
    grip_->installEventFilter(this);
}

void QZarnResizableWidget::resizeBy(int delta) {
    if (!content_)
        return;
    if (orientation_ == Qt::Vertical) {
        // With a minimum hint of 40 and a height of 50, a delta of -30 gives max(40, 20) = 40.
        const int h = std::max(content_->minimumSizeHint().height(), content_->height() + delta);
        content_->setFixedHeight(h);
    } else {
        const int w = std::max(content_->minimumSizeHint().width(), content_->width() + delta);
        content_->setFixedWidth(w);
    }
}

bool QZarnResizableWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched != grip_)
        return QWidget::eventFilter(watched, event);
    // Global positions, because the grip itself moves as the content grows and positions local to
    // it would shift during the drag.
    const auto along = [this](QMouseEvent* e) {
        const QPoint p = e->globalPosition().toPoint();
        return orientation_ == Qt::Vertical ? p.y() : p.x();
    };
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        dragFrom_ = along(static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::MouseMove:
        if (dragFrom_ >= 0) {
            const int now = along(static_cast<QMouseEvent*>(event));
            resizeBy(now - dragFrom_);
            // resizeBy works from the current size, so each move counts from the last one:
            // positions 100, 105, 112 give 5, then 7.
            dragFrom_ = now;
        }
        return true;
    case QEvent::MouseButtonRelease:
        dragFrom_ = -1;
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

} // namespace ZarnSDK
