/*
 * Builds the security messages window from two widgets: a content widget with the text, check
 * boxes and buttons, and a dialog around it that keeps the placement and runs the timer. Each tick
 * goes from the content's timerEvent out as timerTriggered, and the log answers by calling
 * appendMessage for the lines that wait. Check box changes made by the user go to the manager and
 * the owner, either of which may be null. Closing or minimizing the dialog recolours the messages
 * as read and ends the panel's highlight.
 */
#include "scripting/scriptguard/message_window.h"

#include "platform/ZarnQtBridge/translation_loader.h"
#include "platform/ZarnQtBridge/zarnqtbridge.h"
#include "platform/zkernel/coreinterfaces.h"
#include "platform/zkernel/inode.h"
#include "platform/zsettings/configmanager.h"
#include "scripting/scriptguard/host_colour.h"
#include "scripting/scriptguard/iscriptguard.h"
#include "scripting/scriptguard/isecurity_message_manager.h"
#include "scripting/scriptguard/scriptguard.h"
#include "scripting/scriptguard/status_bar.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSpacerItem>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTimerEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ZarnSDK {

namespace {

const MCHAR* const kPlacementSection = u"SecurityMessagesWindow";
const MCHAR* const kPlacementKey = u"Dimension";
// Placements beyond this many unscaled pixels are not a window's.
constexpr int kMaxPlacement = 100000;

// Texts of the widget, translated in the catalogue's context of its class name.
QString WidgetText(const char* text) {
    return QCoreApplication::translate("QMessageWidget", text);
}

// Null without an owner, without a panel, or when the widget is of another type, so callers test
// the result.
QSafeScriptExecutionStatusBar* Panel(IscriptguardEx* owner) {
    return owner ? qobject_cast<QSafeScriptExecutionStatusBar*>(owner->GetStatusBarWidget()) : nullptr;
}

// Cuts towards zero, so 101 at 1.5 gives 151 and -101 gives -151. The clamp comes before the cast
// because converting a double outside the range of int is undefined.
int Scaled(double value, double scale) {
    const double v = std::trunc(value * scale);
    return static_cast<int>(
        std::clamp(v, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

} // namespace

// --- QMessageWidget ---

QMessageWidget::QMessageWidget(QWidget* parent, ISecurityMessageManager* manager, IscriptguardEx* owner)
    : QWidget(parent), manager_(manager), owner_(owner) {
    // Has to come before the first WidgetText below, which looks its text up at once.
    Translations().Install();
    setObjectName(QStringLiteral("QMessageWidget"));
    resize(655, 447);
    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(6);
    verticalLayout->setContentsMargins(11, 11, 11, 11);

    messagesTextBrowser_ = new QTextBrowser(this);
    messagesTextBrowser_->setObjectName(QStringLiteral("messagesTextBrowser"));
    messagesTextBrowser_->setFrameShape(QFrame::NoFrame);
    messagesTextBrowser_->setReadOnly(true);
    // Otherwise the browser would load a clicked link as its own document; clicks arrive through
    // anchorClicked instead.
    messagesTextBrowser_->setOpenLinks(false);
    verticalLayout->addWidget(messagesTextBrowser_);

    auto* horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout->setSpacing(6);
    openOnBlockedCommandsCheckBox_ = new QCheckBox(WidgetText("Open on blocked commands"), this);
    openOnBlockedCommandsCheckBox_->setObjectName(QStringLiteral("openOnBlockedCommandsCheckBox"));
    horizontalLayout->addWidget(openOnBlockedCommandsCheckBox_);
    autoScrollCheckBox_ = new QCheckBox(WidgetText("Auto-Scroll"), this);
    autoScrollCheckBox_->setObjectName(QStringLiteral("autoScrollCheckBox"));
    // Set before the signal is connected, so the manager is not told. showWindow later puts in the
    // manager's real value.
    autoScrollCheckBox_->setChecked(true);
    horizontalLayout->addWidget(autoScrollCheckBox_);
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // The handler ignores this address and opens a fixed help topic.
    learnMoreLabel_ =
        new QLabel(WidgetText("<a href=\"idh_safe_scene_script_execution\">Learn More</a>"), this);
    learnMoreLabel_->setObjectName(QStringLiteral("learnMoreLabel"));
    horizontalLayout->addWidget(learnMoreLabel_);
    clearPushButton_ = new QPushButton(WidgetText("Clear"), this);
    clearPushButton_->setObjectName(QStringLiteral("clearPushButton"));
    closePushButton_ = new QPushButton(WidgetText("Close"), this);
    closePushButton_->setObjectName(QStringLiteral("closePushButton"));
    for (QPushButton* button : {clearPushButton_, closePushButton_}) {
        button->setDefault(false);
        button->setAutoDefault(false);
        horizontalLayout->addWidget(button);
    }
    verticalLayout->addLayout(horizontalLayout);

    setContextMenuPolicy(Qt::CustomContextMenu);
    // The browser needs the policy too, or it would show its standard menu without the entries
    // added here.
    messagesTextBrowser_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { showContextMenu(pos); });
    connect(messagesTextBrowser_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { showContextMenu(pos, messagesTextBrowser_); });
    // Nothing here calls connectSlotsByName, so the handlers' names alone connect nothing and each
    // needs its own line.
    connect(openOnBlockedCommandsCheckBox_, &QCheckBox::toggled, this,
            &QMessageWidget::on_openOnBlockedCommandsCheckBox_toggled);
    connect(autoScrollCheckBox_, &QCheckBox::toggled, this, &QMessageWidget::on_autoScrollCheckBox_toggled);
    connect(learnMoreLabel_, &QLabel::linkActivated, this, &QMessageWidget::on_learnMoreLabel_linkActivated);
    connect(clearPushButton_, &QPushButton::clicked, this, &QMessageWidget::on_clearPushButton_clicked);
    connect(closePushButton_, &QPushButton::clicked, this, &QMessageWidget::on_closePushButton_clicked);
    connect(messagesTextBrowser_, &QTextBrowser::anchorClicked, this, &QMessageWidget::on_anchorClicked);
}

void QMessageWidget::appendMessage(const QColor& colour, const QString& line) {
    // A cursor of its own leaves the user's selection and cursor in the browser as they are.
    QTextCursor cursor(messagesTextBrowser_->document());
    cursor.movePosition(QTextCursor::End);
    // The line goes in as markup, so foreign text in it must have been escaped by whoever added
    // it. It is filled in last, so that a %1 inside a message is not taken for a colour's place.
    cursor.insertHtml(QStringLiteral("<p style=\"color:rgb(%1,%2,%3)\">%4</p>")
                          .arg(colour.red())
                          .arg(colour.green())
                          .arg(colour.blue())
                          .arg(line));
    // Opens a new paragraph, so the next message does not continue this one.
    cursor.insertBlock();
    if (!autoScrollCheckBox_->isChecked())
        return;
    QScrollBar* bar = messagesTextBrowser_->verticalScrollBar();
    // One animation is reused: when lines come quickly it is stopped and sent from the current
    // position to the new end, so the movements do not compete for the scroll bar.
    if (scroll_) {
        scroll_->stop();
    } else {
        scroll_ = new QPropertyAnimation(bar, "value", this);
        scroll_->setDuration(250);
        scroll_->setEasingCurve(QEasingCurve::OutCubic);
    }
    scroll_->setStartValue(bar->value());
    scroll_->setEndValue(bar->maximum());
    // The animation must outlive its run, because scroll_ is used again for the next line.
    scroll_->start(QAbstractAnimation::KeepWhenStopped);
}

void QMessageWidget::markMessagesRead() {
    // Without a colour manager every message is black, read or not.
    if (const auto read = HostColour(COLOR_SECURITY_MESSAGE_READ)) {
        // Qt writes colours in its HTML as color:#rrggbb, whatever form they were inserted in.
        // With a read colour of #808080, color:#ff0000 becomes color:#808080; the first group
        // keeps the property's name.
        static const QRegularExpression colourOf(QStringLiteral("(color:+)#[[:alnum:]]{6}"));
        QString html = messagesTextBrowser_->toHtml();
        html.replace(colourOf, QStringLiteral("\\1") + read->name());
        messagesTextBrowser_->setHtml(html);
    }
    if (auto* panel = Panel(owner_))
        panel->stopHighlight();
}

void QMessageWidget::showWindow() {
    syncCheckBoxes();
    // The content is shown through its top-level window, and showNormal also brings that back from
    // the minimized state.
    QWidget* dialog = window();
    dialog->showNormal();
    const auto background = HostColour(COLOR_SECURITY_MESSAGES_BACKGROUND);
    // The text area's background is painted by the inner viewport, which is found by the object
    // name Qt gives it.
    auto* viewport = messagesTextBrowser_->findChild<QWidget*>(QStringLiteral("qt_scrollarea_viewport"));
    if (background && viewport) {
        QPalette palette = viewport->palette();
        palette.setBrush(QPalette::All, QPalette::Base, *background);
        viewport->setPalette(palette);
    }
}

void QMessageWidget::syncCheckBoxes() {
    {
        // Without the blocker, setChecked would emit toggled, and its handler would write the
        // value straight back as a setting.
        const QSignalBlocker blocker(openOnBlockedCommandsCheckBox_);
        openOnBlockedCommandsCheckBox_->setChecked(
            owner_ && owner_->IsShowSecurityMessagesWindowOnBlockedCommandsEnabled(SettingState::Current));
        if (!owner_ || !owner_->IsSafeSceneScriptExecutionEnabled(SettingState::Current))
            openOnBlockedCommandsCheckBox_->setEnabled(false);
    }
    const QSignalBlocker blocker(autoScrollCheckBox_);
    autoScrollCheckBox_->setChecked(manager_ && manager_->IsAutoScrollEnabled());
}

bool QMessageWidget::isOpenOnBlockedCommandsChecked() const {
    return openOnBlockedCommandsCheckBox_->isChecked();
}

void QMessageWidget::setOpenOnBlockedCommandsChecked(bool checked) {
    // The log calls this to mirror a setting, so the change must not go back to the owner as if
    // the user had made it.
    const QSignalBlocker blocker(openOnBlockedCommandsCheckBox_);
    openOnBlockedCommandsCheckBox_->setChecked(checked);
}

void QMessageWidget::resetPanelCount() {
    if (auto* panel = Panel(owner_))
        panel->resetMessageCount();
}

void QMessageWidget::clearMessages() {
    messagesTextBrowser_->clear();
    resetPanelCount();
}

void QMessageWidget::on_learnMoreLabel_linkActivated(const QString&) {
    if (IHelpSystem* help = IHelpSystem::GetInstance())
        help->ShowProductHelp(17000);
}

void QMessageWidget::on_clearPushButton_clicked() {
    // A running animation would go on moving towards the end of text that is about to vanish.
    if (scroll_)
        scroll_->stop();
    messagesTextBrowser_->clear();
    resetPanelCount();
}

void QMessageWidget::on_closePushButton_clicked() {
    window()->close();
}

void QMessageWidget::on_openOnBlockedCommandsCheckBox_toggled(bool checked) {
    if (owner_)
        owner_->SetShowSecurityMessagesWindowOnBlockedCommandsEnabled(checked);
}

void QMessageWidget::on_autoScrollCheckBox_toggled(bool checked) {
    if (manager_)
        manager_->SetAutoScrollEnabled(checked);
}

void QMessageWidget::showContextMenu(const QPoint& pos, QTextBrowser* source) {
    // The browser's standard menu comes without a parent, so the menu is deleted by hand once exec
    // returns.
    QMenu* menu = source ? source->createStandardContextMenu() : new QMenu(this);
    if (source)
        menu->addSeparator();
    QAction* copyAll = menu->addAction(WidgetText("Copy All to Clipboard"));
    menu->addSeparator();
    QAction* clear = menu->addAction(WidgetText("Clear Messages"));
    // Copies by way of a selection: the cursor is saved, everything is selected and copied, and
    // the cursor is put back. Updates are off meanwhile so that the selection does not flash.
    connect(copyAll, &QAction::triggered, this, [this] {
        QTextBrowser* b = messagesTextBrowser_;
        b->setUpdatesEnabled(false);
        const bool undoRedo = b->isUndoRedoEnabled();
        b->setUndoRedoEnabled(false);
        const QTextCursor kept = b->textCursor();
        b->selectAll();
        b->copy();
        b->setTextCursor(kept);
        b->setUndoRedoEnabled(undoRedo);
        b->setUpdatesEnabled(true);
    });
    connect(clear, &QAction::triggered, this, &QMessageWidget::on_clearPushButton_clicked);
    // The position is relative to the widget that raised the request, so that same widget must map
    // it to the screen.
    const QWidget* from = source ? static_cast<QWidget*>(source) : this;
    menu->exec(from->mapToGlobal(pos));
    delete menu;
}

void QMessageWidget::on_anchorClicked(const QUrl& url) {
    // Only web addresses go to the system's browser; every other anchor names a help topic.
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        QDesktopServices::openUrl(url);
        return;
    }
    // The temporary string lives until the end of this statement, so its buffer is still valid
    // when WStr reads it.
    if (IHelpSystem* help = IHelpSystem::GetInstance())
        help->ShowProductHelp(WStr(reinterpret_cast<const MCHAR*>(url.toString().utf16())));
}

// The dialog starts the timer on this widget, so the ticks arrive here and are passed on as a
// signal the log listens to.
void QMessageWidget::timerEvent(QTimerEvent*) {
    Q_EMIT timerTriggered();
}

// --- QMessageDialog ---

QMessageDialog::QMessageDialog(QMessageWidget* content, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                          Qt::WindowCloseButtonHint),
      content_(content) {
    setObjectName(QStringLiteral("QMessageDialog"));
    setWindowTitle(QCoreApplication::translate("QMessageDialog", "Security Messages"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    // The dialog has no use without its content and goes with it; deletion is deferred because the
    // signal comes while the content is being destroyed.
    connect(content, &QObject::destroyed, this, &QObject::deleteLater);

    ConfigManager& config = ConfigManager::GetInstance();
    // Exactly four values, the size positive: a fifth value is read to tell.
    int values[5] = {0, 0, 0, 0, 0};
    int count = 0;
    const float scale = GetUIScaleFactor(-1);
    // The section must be made current before the array is read. A missing section, a wrong count,
    // an empty size or a number out of bounds all lead to the default placement.
    const bool placed = config.sectionExists(kPlacementSection) && config.setSection(kPlacementSection) &&
                        config.getIntArray(kPlacementKey, &count, values, 5) && count == 4 && values[2] > 0 &&
                        values[3] > 0 &&
                        std::all_of(values, values + 4, [](int v) { return std::abs(v) <= kMaxPlacement; });
    if (placed) {
        // Stored values are unscaled: at a scale of 2, the values 100, 80, 655, 447 become 200,
        // 160, 1310, 894.
        setGeometry(Scaled(values[0], scale), Scaled(values[1], scale), Scaled(values[2], scale),
                    Scaled(values[3], scale));
        rememberPlacement(false);
    } else {
        adjustSize();
        rememberPlacement(true);
    }
}

// Saves the last geometry with the scale divided out, so that a later start at another scale keeps
// the proportions: a width of 1310 at scale 2 is stored as 655.
QMessageDialog::~QMessageDialog() {
    const float scale = GetUIScaleFactor(-1);
    const QRect g = geometry();
    const int values[4] = {Scaled(g.left(), 1.0 / scale), Scaled(g.top(), 1.0 / scale),
                           Scaled(g.width(), 1.0 / scale), Scaled(g.height(), 1.0 / scale)};
    ConfigManager& config = ConfigManager::GetInstance();
    if (config.setSection(kPlacementSection))
        config.putIntArray(kPlacementKey, 4, values);
}

// Keeps the placement in unscaled pixels for the next showEvent. Centring changes only the
// remembered rectangle, and the dialog itself moves when it is shown.
void QMessageDialog::rememberPlacement(bool center) {
    QRect r = geometry();
    if (center) {
        const QWidget* parent = parentWidget();
        if (parent)
            r.moveCenter(parent->geometry().center());
    }
    const double unscale = 1.0 / GetUIScaleFactor(-1);
    placement_ = QRect(Scaled(r.left(), unscale), Scaled(r.top(), unscale), Scaled(r.width(), unscale),
                       Scaled(r.height(), unscale));
}

void QMessageDialog::showEvent(QShowEvent* event) {
    const double scale = GetUIScaleFactor(-1);
    QRect r(Scaled(placement_.left(), scale), Scaled(placement_.top(), scale),
            Scaled(placement_.width(), scale), Scaled(placement_.height(), scale));
    AdjustQWidgetGeometryToAvailableScreen(r, this, 0);
    setGeometry(r);
    QWidget::showEvent(event);
    if (content_) {
        // Show events can come again without a close in between, and a second timer must not be
        // started then.
        if (timerId_ == 0)
            timerId_ = content_->startTimer(1000, Qt::CoarseTimer);
        // Brings in waiting messages at once instead of after the first second.
        Q_EMIT content_->timerTriggered();
    }
}

void QMessageDialog::closeEvent(QCloseEvent* event) {
    rememberPlacement(false);
    QWidget::closeEvent(event);
    if (content_) {
        // The timer belongs to the content, so it is killed there. Until the next show, new
        // messages stay in the log's queue.
        if (timerId_ != 0)
            content_->killTimer(timerId_);
        timerId_ = 0;
        content_->markMessagesRead();
    }
}

void QMessageDialog::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Minimizing counts as having read the messages, but the timer keeps running, unlike on
    // closing.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized)) {
        rememberPlacement(false);
        if (content_)
            content_->markMessagesRead();
    }
}

} // namespace ZarnSDK
