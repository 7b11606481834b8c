/*
 * Queues security messages from any thread and shows them in a window on the owner thread.
 * AddMessage stamps and queues a line; the owner thread then counts it on the panel and may post a
 * task that opens the window, while other threads leave both steps to the relay. The window's
 * timer drives UpdateMessagesWindow, which takes the whole pending list, appends it and gives the
 * nodes back. Messages added before Initialize are queued but not counted. Host notifications
 * clear and close the window when the scene changes.
 */
#include "scripting/scriptguard/message_log.h"

#include "platform/zkernel/core.h"
#include "platform/zkernel/mainthread.h"
#include "platform/zkernel/notify.h"
#include "scripting/scriptguard/host_colour.h"
#include "scripting/scriptguard/message_window.h"
#include "scripting/scriptguard/status_bar.h"

#include <QApplication>
#include <QCheckBox>
#include <QMainWindow>
#include <QPalette>
#include <QTextBrowser>

#include <ctime>

namespace ZarnSDK {

// --- MessageQueue ---

void MessageQueue::Push(std::uint32_t kind, std::u16string_view text) {
    std::lock_guard lock(mutex_);
    MessageNode* node = nullptr;
    // Walking by the address of the link lets a node be unhooked from the head or the middle
    // alike. The first buffer that is large enough wins; smaller ones stay on the list.
    for (MessageNode** link = &free_; *link; link = &(*link)->next) {
        if ((*link)->text.capacity() >= text.size()) {
            node = *link;
            *link = node->next;
            break;
        }
    }
    // A deque does not move its elements when it grows at the end, so the node pointers in the
    // lists stay valid.
    if (!node)
        node = &nodes_.emplace_back();
    node->text.assign(text);
    node->kind = kind;
    node->next = nullptr;
    if (pendingTail_)
        pendingTail_->next = node;
    else
        pendingHead_ = node;
    pendingTail_ = node;
    if (kind == SECURITY_MESSAGE_BLOCKED_COMMAND)
        blockedPending_ = true;
}

// The taken nodes are on neither the pending nor the free list, so the caller may read them
// without the lock while Push goes on. A second take gets null until Recycle.
MessageNode* MessageQueue::TakeAll() {
    std::lock_guard lock(mutex_);
    if (takeOutstanding_ || !pendingHead_)
        return nullptr;
    takenHead_ = pendingHead_;
    takenTail_ = pendingTail_;
    pendingHead_ = pendingTail_ = nullptr;
    blockedPending_ = false;
    takeOutstanding_ = true;
    return takenHead_;
}

void MessageQueue::Recycle() {
    std::lock_guard lock(mutex_);
    if (!takeOutstanding_)
        return;
    // Puts the whole taken list in front of the free one by setting a single link; the tail is
    // never null while a take is outstanding.
    takenTail_->next = free_;
    free_ = takenHead_;
    takenHead_ = takenTail_ = nullptr;
    takeOutstanding_ = false;
}

std::size_t MessageQueue::Nodes() const {
    std::lock_guard lock(mutex_);
    return nodes_.size();
}

// --- MessageManager ---

class MessageManager::DoOpenOnBlockedCommandMainThreadTask : public MainThreadTask {
public:
    void Execute() override {
        MessageManager* log = MessageManager::GetInstance();
        // Cleared before the window is shown, so that a later blocked command can post a new task.
        log->openPosted_ = false;
        log->ShowMessagesWindow();
    }
};

MessageManager* MessageManager::GetInstance() {
    static MessageManager log;
    return &log;
}

MessageManager::~MessageManager() {
    UnregisterNotifications();
}

void MessageManager::Initialize(IscriptguardEx* owner) {
    if (owner_ || !owner)
        return;
    owner_ = owner;
    ownerThread_ = std::this_thread::get_id();
    // The relay is made on the owner thread and so belongs to it; that is why queued calls to it
    // run there.
    relay_ = std::make_unique<MessageRelay>(*this);
    autoScroll_ = true;
    for (int code : {NOTIFY_SYSTEM_STARTUP, NOTIFY_SCENE_CLOSED, NOTIFY_SYSTEM_POST_NEW, NOTIFY_FILE_PRE_OPEN,
                     NOTIFY_FILE_POST_OPEN})
        RegisterNotification(OnNotification, this, code);
    notificationsRegistered_ = true;
}

// The two flags let this act once, after registration, even though the destructor calls it again.
void MessageManager::UnregisterNotifications() {
    if (!notificationsRegistered_ || notificationsUnregistered_)
        return;
    UnRegisterNotification(OnNotification, this);
    notificationsUnregistered_ = true;
}

void MessageManager::OnNotification(void* param, NotifyInfo* info) {
    auto* log = static_cast<MessageManager*>(param);
    if (!log || !info)
        return;
    // The file notifications concern scene files when their parameter is null or points to 0.
    const auto* fileKind = static_cast<const int*>(info->callParam);
    const bool sceneFile = !fileKind || *fileKind == 0;
    switch (info->intcode) {
    case NOTIFY_SYSTEM_POST_NEW:
    case NOTIFY_SCENE_CLOSED:
        log->ClearMessages();
        log->CloseMessagesWindow();
        break;
    case NOTIFY_FILE_PRE_OPEN:
        if (sceneFile) {
            log->ClearMessages();
            log->CloseMessagesWindow();
        }
        break;
    case NOTIFY_FILE_POST_OPEN:
        // Clearing before the file was opened emptied the window but not the queue, so commands
        // blocked since then can still open it.
        if (sceneFile)
            log->RequestOpenOnBlockedCommand();
        break;
    case NOTIFY_SYSTEM_STARTUP:
        // Drops the startup registration alone; the other notifications go on arriving.
        UnRegisterNotification(OnNotification, log, NOTIFY_SYSTEM_STARTUP);
        log->RequestOpenOnBlockedCommand();
        break;
    default:
        break;
    }
}

// Kind 1 and every kind not listed show in the warning colour.
int MessageManager::ColourIdOfKind(std::uint32_t kind) {
    switch (kind) {
    case 2:
        return COLOR_SECURITY_MESSAGE_NOTICE;
    case 8:
        return COLOR_SECURITY_MESSAGE_INFO;
    default:
        return COLOR_SECURITY_MESSAGE_WARNING;
    }
}

std::u16string MessageManager::Line(const MCHAR* text) {
    std::u16string line;
    AppendLine(line, text);
    return line;
}

void MessageManager::AppendLine(std::u16string& out, const MCHAR* text) {
    // A burst of messages shares the second it arrived in: the stamp is formatted once per second.
    static const bool zoneRead = (tzset(), true);
    (void)zoneRead;
    // Each thread keeps its own stamp, so no lock is needed; -1 makes the first call format one.
    thread_local std::time_t stampSecond = -1;
    thread_local std::u16string stamp;
    const std::time_t now = std::time(nullptr);
    if (now != stampSecond) {
        std::tm local{};
        localtime_r(&now, &local);
        char buffer[32];
        const size_t n = std::strftime(buffer, sizeof buffer, "%d/%m/%Y %H:%M:%S", &local);
        stamp.assign(buffer, buffer + n);
        stampSecond = now;
    }
    out += stamp;
    out += u" - ";
    if (text)
        out += text;
}

void MessageManager::AddMessage(const std::uint32_t& kind, const MCHAR* text) {
    thread_local std::u16string line;
    line.clear();
    AppendLine(line, text);
    // Queued before the owner is looked at, so a message that arrives before Initialize is kept.
    queue_.Push(kind, line);
    if (!owner_)
        return;
    if (!OnOwnerThread()) {
        // The panel and the settings belong to the owner thread: it counts and judges the message. A
        // burst posts one call.
        ++foreignMessages_;
        // The exchange returns the old value, so only the first message of a burst posts the call.
        if (!relayPosted_.exchange(true))
            QMetaObject::invokeMethod(relay_.get(), "takeOver", Qt::QueuedConnection);
        return;
    }
    CountOnPanel();
    RequestOpenOnBlockedCommand();
}

void MessageRelay::takeOver() {
    log_.TakeOverForeignMessages();
}

void MessageManager::TakeOverForeignMessages() {
    // The flag must fall before the count is taken. In the other order, a message added in between
    // would raise the count without posting a call, and would wait for the next one.
    relayPosted_ = false;
    for (int n = foreignMessages_.exchange(0); n > 0; --n)
        CountOnPanel();
    RequestOpenOnBlockedCommand();
}

void MessageManager::CountOnPanel() {
    if (!owner_ || !OnOwnerThread())
        return;
    if (auto* panel = qobject_cast<QSafeScriptExecutionStatusBar*>(owner_->GetStatusBarWidget()))
        panel->incrementMessageCount();
}

void MessageManager::RequestOpenOnBlockedCommand() {
    if (!owner_ || !OnOwnerThread() ||
        !owner_->IsShowSecurityMessagesWindowOnBlockedCommandsEnabled(SettingState::Current))
        return;
    if (!queue_.BlockedPending() || IsMessagesWindowVisible())
        return;
    static IMainThreadTaskManager* const tasks = IMainThreadTaskManager::GetInstance();
    // Tested last, so the flag is raised only when a task is really posted; otherwise it would
    // stay up and block later openings.
    if (!tasks || openPosted_.exchange(true))
        return;
    tasks->PostTask(new DoOpenOnBlockedCommandMainThreadTask);
}

bool MessageManager::ShowMessagesWindow() {
    Interface* core = GetCOREInterface();
    if (!core || core->GetQuietMode(TRUE) || !qobject_cast<QApplication*>(QCoreApplication::instance()) ||
        !OnOwnerThread())
        return false;
    if (window_) {
        window_->showWindow();
        return true;
    }
    auto* widget = new QMessageWidget(nullptr, this, owner_);
    // The guarded pointer becomes null when the widget is destroyed, and the next call then builds
    // a new window.
    window_ = widget;
    auto* dialog = new QMessageDialog(widget, core->GetZarnMainWindow());
    (void)dialog; // owned by the main window, and deletes itself with its content
    QObject::connect(
        widget, &QMessageWidget::timerTriggered, widget, [this] { UpdateMessagesWindow(); },
        Qt::DirectConnection);
    widget->showWindow();
    return true;
}

void MessageManager::ClearMessages() {
    if (window_)
        window_->clearMessages();
}

QMessageWidget* MessageManager::Window() const {
    return window_.data();
}

bool MessageManager::IsMessagesWindowVisible() {
    return window_ && window_->isVisible();
}

void MessageManager::CloseMessagesWindow() {
    if (window_)
        window_->window()->close();
}

void MessageManager::UpdateMessagesWindow() {
    // Guards against being entered again while lines are being appended.
    static bool running = false;
    if (!OnOwnerThread() || running || !IsMessagesWindowVisible())
        return;
    running = true;
    if (MessageNode* node = queue_.TakeAll()) {
        for (; node; node = node->next) {
            const QColor colour = HostColour(ColourIdOfKind(node->kind)).value_or(QColor(Qt::black));
            window_->appendMessage(
                colour, QString::fromUtf16(node->text.data(), static_cast<qsizetype>(node->text.size())));
        }
        // Must follow the last read of the nodes, because Push may overwrite them from here on.
        queue_.Recycle();
    }
    running = false;
}

void MessageManager::SetShowWindowOnBlockedCommands(bool show) {
    if (window_ && window_->isOpenOnBlockedCommandsChecked() != show)
        window_->setOpenOnBlockedCommandsChecked(show);
}

} // namespace ZarnSDK

namespace ZarnSDK {

ISecurityMessageManager::~ISecurityMessageManager() = default;

} // namespace ZarnSDK
