#pragma once
// The status-bar panel: a button that opens the security preferences, whether safe scene-script
// execution was on when the panel was made (a label and a coloured dot), and a button that counts the
// security messages (0 to 10), lights up when one arrives and opens the messages window.

#include "platform/zarnutil/heap.h"
#include "platform/zarnutil/noncopyable.h"
#include "scripting/scriptguard/scriptguard_export.h"

#include <QColor>
#include <QIcon>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <memory>
#include <vector>

class QLabel;
class QSpacerItem;
class QToolButton;

namespace ZarnSDK {

class SCRIPTGUARD_EXPORT QToolButtonHighlight : public QObject {
    Q_OBJECT
public:
    explicit QToolButtonHighlight(QToolButton* button);

    // Lights the button; for `milliseconds` when above 0, else until restorePalette.
    void startHighlight(int milliseconds);
    bool highlighted() const { return highlighted_; }
    const QTimer& timer() const { return *timer_; }

public Q_SLOTS:
    void restorePalette();

private Q_SLOTS:
    void timedOut();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void paint(const QColor& colour);

    QPointer<QToolButton> button_;
    QPalette saved_;
    QColor highlight_;
    QColor hoverHighlight_;
    std::unique_ptr<QTimer> timer_;
    // When a timed light ends: the latest start moves it on without restarting the timer.
    std::chrono::steady_clock::time_point lightUntil_;
    bool highlighted_ = false;
};

class SCRIPTGUARD_EXPORT QSafeScriptExecutionStatusBar : public QWidget,
                                                         public ZarnHeapOperators,
                                                         private Util::Noncopyable {
    Q_OBJECT
public:
    using ZarnHeapOperators::operator new;
    using ZarnHeapOperators::operator delete;

    explicit QSafeScriptExecutionStatusBar(QWidget* parent);

    // The new count: one more, at most 10.
    int incrementMessageCount();
    void resetMessageCount();
    void stopHighlight();
    int messageCount() const { return messageCount_; }
    QToolButtonHighlight& highlighter() { return *highlighter_; }

    static constexpr int kHighlightSeconds = 3;

public Q_SLOTS:
    void on_iconButton_clicked();
    void on_messagesButton_clicked();

private:
    int messageCount_ = 0;
    std::vector<QIcon> countIcons_;
    QToolButton* iconButton_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QLabel* statusColor_ = nullptr;
    QToolButton* messagesButton_ = nullptr;
    std::unique_ptr<QToolButtonHighlight> highlighter_;
};

} // namespace ZarnSDK
