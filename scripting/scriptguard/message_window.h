#pragma once
// The "Security Messages" window: a QMessageDialog holding a QMessageWidget, whose browser shows the
// messages time-stamped and coloured by kind.

#include "scripting/scriptguard/scriptguard_export.h"

#include <QColor>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QUrl>
#include <QWidget>

class QCheckBox;
class QLabel;
class QPropertyAnimation;
class QPushButton;
class QTextBrowser;

namespace ZarnSDK {

class ISecurityMessageManager;
class IscriptguardEx;

class SCRIPTGUARD_EXPORT QMessageWidget : public QWidget {
    Q_OBJECT
public:
    QMessageWidget(QWidget* parent, ISecurityMessageManager* manager, IscriptguardEx* owner);

    // Adds one message line, in the colour, and scrolls to it when auto-scroll is on.
    void appendMessage(const QColor& colour, const QString& line);
    // Every message shown so far takes the colour of read messages; the panel stops its light.
    void markMessagesRead();
    void showWindow();
    void syncCheckBoxes();
    bool isOpenOnBlockedCommandsChecked() const;
    void setOpenOnBlockedCommandsChecked(bool checked);
    QTextBrowser* browser() const { return messagesTextBrowser_; }

public Q_SLOTS:
    void clearMessages();
    void on_learnMoreLabel_linkActivated(const QString& link);
    void on_clearPushButton_clicked();
    void on_closePushButton_clicked();
    void on_openOnBlockedCommandsCheckBox_toggled(bool checked);
    void on_autoScrollCheckBox_toggled(bool checked);
    void showContextMenu(const QPoint& pos, QTextBrowser* source = nullptr);
    void on_anchorClicked(const QUrl& url);

Q_SIGNALS:
    void timerTriggered();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void resetPanelCount();

    ISecurityMessageManager* manager_;
    IscriptguardEx* owner_;
    QPointer<QPropertyAnimation> scroll_;
    QTextBrowser* messagesTextBrowser_ = nullptr;
    QCheckBox* openOnBlockedCommandsCheckBox_ = nullptr;
    QCheckBox* autoScrollCheckBox_ = nullptr;
    QLabel* learnMoreLabel_ = nullptr;
    QPushButton* clearPushButton_ = nullptr;
    QPushButton* closePushButton_ = nullptr;
};

class SCRIPTGUARD_EXPORT QMessageDialog : public QWidget {
    Q_OBJECT
public:
    QMessageDialog(QMessageWidget* content, QWidget* parent);
    ~QMessageDialog() override;

    // Takes the dialog's place and size, in unscaled units; centred on the parent when asked.
    void rememberPlacement(bool center);
    QRect rememberedPlacement() const { return placement_; }
    QMessageWidget* content() const { return content_.data(); }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QPointer<QMessageWidget> content_;
    int timerId_ = 0; // the content's timer while the dialog shows
    QRect placement_;
};

} // namespace ZarnSDK
