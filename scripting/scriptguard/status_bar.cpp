/*
 * Builds the security panel of the status bar: an icon that opens the preferences, a coloured dot
 * for the safe-scene state, and a message button that counts and lights up. incrementMessageCount
 * changes the button's icon and asks the highlighter for a timed or a lasting highlight, depending
 * on whether the messages window is visible or opens itself. The highlighter recolours the button
 * by swapping its palette, and a click on the button or resetMessageCount puts the saved one back.
 */
#include "scripting/scriptguard/status_bar.h"

#include "platform/ZarnQtBridge/translation_loader.h"
#include "platform/ZarnQtBridge/zarnqtbridge.h"
#include "platform/zkernel/appinternal.h"
#include "platform/zkernel/colormanager.h"
#include "scripting/scriptguard/host_colour.h"
#include "scripting/scriptguard/iscriptguard.h"
#include "scripting/scriptguard/message_log.h"
#include "scripting/scriptguard/scriptguard.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QStyle>
#include <QToolButton>

#include <cmath>

namespace ZarnSDK {

namespace {

// The dot: %1 its diameter, %2 its radius.
const char* const kDotStyle = "QLabel { max-height: %1px; min-width: %1px; border-radius: %2px; }\n"
                              "QLabel[enabled=\"true\"] { background-color: #4FDC45; }\n"
                              "QLabel[enabled=\"false\"] { background-color: #FF5656; }";

QColor HighlightColour() {
    return HostColour(COLOR_SECURITY_MESSAGE_WARNING).value_or(ToQColor(RGB(255, 170, 60)));
}

// Texts of the panel, translated in the catalogue's context of its class name.
QString PanelText(const char* text) {
    return QCoreApplication::translate("QSafeScriptExecutionStatusBar", text);
}

// Cuts the fraction off: 5 pixels at a scale of 1.5 give 7.5 and so 7.
int ScaledSize(int pixels) {
    return static_cast<int>(std::trunc(pixels * GetUIScaleFactor(-1)));
}

} // namespace

// --- QToolButtonHighlight ---

QToolButtonHighlight::QToolButtonHighlight(QToolButton* button)
    : button_(button), saved_(button->palette()), highlight_(HighlightColour()),
      hoverHighlight_(HighlightColour()), timer_(std::make_unique<QTimer>()) {
    // saved_ was copied from the button before any highlight, and restorePalette goes back to that
    // copy; a palette given to the button later would be lost.
    timer_->setSingleShot(true);
    button->installEventFilter(this);
    connect(timer_.get(), &QTimer::timeout, this, &QToolButtonHighlight::timedOut);
}

void QToolButtonHighlight::paint(const QColor& colour) {
    if (!button_)
        return;
    // Starts from saved_ and not from the current palette, so repeated painting replaces one brush
    // and does not build on an earlier highlight.
    QPalette palette = saved_;
    palette.setBrush(QPalette::All, QPalette::Button, QBrush(colour, Qt::SolidPattern));
    button_->setPalette(palette);
}

// Zero or less lights the button until restorePalette runs; a positive time ends by itself, even
// if a lasting highlight was on before.
void QToolButtonHighlight::startHighlight(int milliseconds) {
    if (!highlighted_)
        paint(highlight_); // lit already: a burst of messages repaints nothing
    highlighted_ = true;
    // A highlight that stays is not ended by the timer of an earlier one; a burst of timed ones moves the
    // end on and leaves the running timer be.
    if (milliseconds <= 0) {
        timer_->stop();
        return;
    }
    // Calls of 5000 ms at 0 s and at 2 s move the end to 7 s. The timer still fires at 5 s, and
    // timedOut then starts it again for the remaining 2 s.
    lightUntil_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    if (!timer_->isActive())
        timer_->start(milliseconds);
}

void QToolButtonHighlight::timedOut() {
    // Rounded up, so that a remainder of 0.3 ms counts as 1 and starts the timer again instead of
    // ending early.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(lightUntil_ - std::chrono::steady_clock::now());
    if (left.count() > 0)
        timer_->start(static_cast<int>(left.count()));
    else
        restorePalette();
}

// Leaves a running timer alone. When it fires, it finds time left and waits on, or restores the
// same palette once more.
void QToolButtonHighlight::restorePalette() {
    if (button_)
        button_->setPalette(saved_);
    highlighted_ = false;
}

bool QToolButtonHighlight::eventFilter(QObject* watched, QEvent* event) {
    if (watched == button_ && highlighted_) {
        if (event->type() == QEvent::HoverEnter) {
            IColorManager* colours = GetColorManager();
            const bool light = colours && colours->GetAppFrameColorTheme() == IColorManager::kLightTheme;
            // darker(200) halves the brightness and darker(120) divides it by 1.2. Without a
            // colour manager the stronger shading is used.
            paint(hoverHighlight_.darker(light ? 120 : 200));
        } else if (event->type() == QEvent::HoverLeave) {
            paint(highlight_);
        }
    }
    // False lets the button handle the event itself; the filter only watches.
    return false;
}

// --- QSafeScriptExecutionStatusBar ---

QSafeScriptExecutionStatusBar::QSafeScriptExecutionStatusBar(QWidget* parent) : QWidget(parent) {
    // Has to come before the first PanelText call, or the texts below would be looked up without
    // the catalogue.
    Translations().Install();
    // The form.
    setObjectName(QStringLiteral("QSafeScriptExecutionStatusBar"));
    setWindowModality(Qt::NonModal);
    setEnabled(true);
    resize(133, 26);
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    setMaximumSize(1000000, 1000000);
    setBaseSize(0, 0);
    setAutoFillBackground(false);
    setWindowTitle(PanelText("SafeScriptExecution"));
    auto* layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout_2"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    // The layout's own spacing is 0, so these fixed gaps are what separates the parts.
    const auto spacer = [&] {
        layout->addItem(
            new QSpacerItem(ScaledSize(5), ScaledSize(0), QSizePolicy::Fixed, QSizePolicy::Minimum));
    };
    const auto toolButton = [this](const char* name, const QString& tip) {
        auto* button = new QToolButton(this);
        button->setObjectName(QLatin1String(name));
        button->setToolTip(tip);
        button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        button->setMinimumSize(0, 0);
        button->setMaximumSize(10000, 10000);
        button->setAutoRaise(false);
        return button;
    };
    const QString statusTip =
        PanelText("Indicates whether any part of the Safe Scene Script Execution feature is enabled.");
    spacer();
    iconButton_ = toolButton("iconButton", PanelText("Opens the Security Preferences dialog."));
    layout->addWidget(iconButton_);
    spacer();
    statusLabel_ = new QLabel(PanelText("Enabled:"), this);
    statusLabel_->setObjectName(QStringLiteral("statusLabel"));
    statusLabel_->setToolTip(statusTip);
    statusLabel_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    layout->addWidget(statusLabel_);
    spacer();
    statusColor_ = new QLabel(this);
    statusColor_->setObjectName(QStringLiteral("statusColor"));
    // The unscaled diameter of the dot, read back through minimumWidth when the style sheet is
    // filled in.
    statusColor_->setFixedSize(9, 9);
    statusColor_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    statusColor_->setToolTip(statusTip);
    layout->addWidget(statusColor_);
    spacer();
    messagesButton_ = toolButton("messagesButton",
                                 PanelText("Indicates the number of security nofications for the current "
                                           "scene.  These include blocked commands and available updates."));
    layout->addWidget(messagesButton_);

    // Icons.
    iconButton_->setIcon(LoadZarnMultiResIcon(QStringLiteral("StatusBar\\SecurityPanel\\SafeExecution")));
    for (int i = 0; i <= 10; ++i)
        countIcons_.push_back(
            LoadZarnMultiResIcon(QStringLiteral("StatusBar\\SecurityPanel\\MessageCount%1").arg(i)));
    messagesButton_->setIcon(countIcons_[0]);

    // The dot, and what it says: the state when the panel was made.
    const int d = static_cast<int>(std::trunc(statusColor_->minimumWidth() * GetUIScaleFactor(-1)));
    statusColor_->setStyleSheet(QString::fromLatin1(kDotStyle).arg(d).arg(d / 2));
    Iscriptguard* manager = Iscriptguard::GetInstance();
    const bool enabled = manager && manager->IsSafeSceneScriptExecutionEnabled(SettingState::Current);
    statusLabel_->setText(enabled ? PanelText("Enabled:") : PanelText("Disabled:"));
    statusColor_->setProperty("enabled", enabled);
    // Style sheet selectors on a property are matched when the widget is polished, so after the
    // property changes the style has to be taken off and put on again.
    statusColor_->style()->unpolish(statusColor_);
    statusColor_->style()->polish(statusColor_);
    adjustSize();

    highlighter_ = std::make_unique<QToolButtonHighlight>(messagesButton_);
    connect(iconButton_, &QToolButton::clicked, this, &QSafeScriptExecutionStatusBar::on_iconButton_clicked);
    connect(messagesButton_, &QToolButton::clicked, this,
            &QSafeScriptExecutionStatusBar::on_messagesButton_clicked);
}

// Counts up to 10 and stays there, as the icons run from 0 to 10: the 11th message raises the
// count to 11, keeps the icon and sets the count back to 10.
int QSafeScriptExecutionStatusBar::incrementMessageCount() {
    ++messageCount_;
    if (messageCount_ < 11)
        messagesButton_->setIcon(countIcons_[static_cast<size_t>(messageCount_)]);
    else
        messageCount_ = 10;
    Iscriptguard* manager = Iscriptguard::GetInstance();
    const bool windowOpensItself =
        manager && manager->IsShowSecurityMessagesWindowOnBlockedCommandsEnabled(SettingState::Current);
    if (!MessageManager::GetInstance()->IsMessagesWindowVisible() && !windowOpensItself)
        highlighter_->startHighlight(0); // stays lit until it is seen
    else
        highlighter_->startHighlight(kHighlightSeconds * 1000);
    return messageCount_;
}

void QSafeScriptExecutionStatusBar::resetMessageCount() {
    messagesButton_->setIcon(countIcons_[0]);
    messageCount_ = 0;
    highlighter_->restorePalette();
}

// The count and its icon stay; resetMessageCount clears those.
void QSafeScriptExecutionStatusBar::stopHighlight() {
    highlighter_->restorePalette();
}

void QSafeScriptExecutionStatusBar::on_iconButton_clicked() {
    GetIAppInternal()->OpenPreferencesDialog(PREFERENCES_PAGE_SECURITY);
}

void QSafeScriptExecutionStatusBar::on_messagesButton_clicked() {
    stopHighlight();
    MessageManager::GetInstance()->ShowMessagesWindow();
}

} // namespace ZarnSDK
