#pragma once
// The process's security message log: messages are queued under a lock as they are added (from any
// thread) and moved into the visible window by the owner thread once a second; the queue recycles its
// nodes. The window opens by itself on a blocked command when the owner's setting says so.

#include "scripting/scriptguard/iscriptguard.h"
#include "scripting/scriptguard/isecurity_message_manager.h"
#include "scripting/scriptguard/message_relay.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct NotifyInfo;

namespace ZarnSDK {

class QMessageWidget;

struct MessageNode {
    std::u16string text;
    std::uint32_t kind = 0;
    MessageNode* next = nullptr;
};

class SCRIPTGUARD_EXPORT MessageQueue {
public:
    MessageQueue() = default;
    MessageQueue(const MessageQueue&) = delete;
    MessageQueue& operator=(const MessageQueue&) = delete;

    // A free node whose text buffer holds the text is reused, else a new one is made.
    void Push(std::uint32_t kind, std::u16string_view text);
    // The pending list, handed over until Recycle; null while a take is outstanding or nothing waits.
    MessageNode* TakeAll();
    // The taken nodes go to the free list.
    void Recycle();
    // A blocked command was added since the last take.
    bool BlockedPending() const { return blockedPending_.load(); }
    std::size_t Nodes() const;

private:
    mutable std::mutex mutex_;
    std::deque<MessageNode> nodes_; // owns every node
    MessageNode* pendingHead_ = nullptr;
    MessageNode* pendingTail_ = nullptr;
    MessageNode* takenHead_ = nullptr;
    MessageNode* takenTail_ = nullptr;
    MessageNode* free_ = nullptr;
    bool takeOutstanding_ = false;
    std::atomic<bool> blockedPending_{false};
};

class SCRIPTGUARD_EXPORT MessageManager : public ISecurityMessageManager {
public:
    static MessageManager* GetInstance();
    ~MessageManager() override;

    // Only the first call acts: the owner, its thread, and the notifications 80, 8, 6, 9 and 10.
    void Initialize(IscriptguardEx* owner);
    void UnregisterNotifications();
    IscriptguardEx* Owner() const { return owner_; }

    bool ShowMessagesWindow() override;
    void ClearMessages() override;
    bool IsMessagesWindowVisible() override;
    void CloseMessagesWindow() override;
    void AddMessage(const std::uint32_t& kind, const MCHAR* text) override;
    void UpdateMessagesWindow() override;
    bool IsAutoScrollEnabled() override { return autoScroll_; }
    void SetAutoScrollEnabled(bool enable) override { autoScroll_ = enable; }
    void SetShowWindowOnBlockedCommands(bool show) override;

    // Posts the task that opens the window, when a blocked command waits and the setting allows it.
    // On the owner thread (other threads' messages are judged there).
    void RequestOpenOnBlockedCommand();
    QMessageWidget* Window() const;
    MessageQueue& Queue() { return queue_; }
    // The host colour a message kind shows in.
    static int ColourIdOfKind(std::uint32_t kind);
    // The text of a message line: the local time, " - " and the text.
    static std::u16string Line(const MCHAR* text);
    static void AppendLine(std::u16string& out, const MCHAR* text);

private:
    friend class MessageRelay;
    MessageManager() = default;
    class DoOpenOnBlockedCommandMainThreadTask;
    // On the owner thread: counts and judges the messages other threads added.
    void TakeOverForeignMessages();
    static void OnNotification(void* param, NotifyInfo* info);
    bool OnOwnerThread() const { return std::this_thread::get_id() == ownerThread_; }
    void CountOnPanel();

    IscriptguardEx* owner_ = nullptr;
    QPointer<QMessageWidget> window_;
    MessageQueue queue_;
    std::thread::id ownerThread_;
    // Widget work and settings are the owner thread's: other threads leave them to the relay.
    std::unique_ptr<MessageRelay> relay_;
    std::atomic<int> foreignMessages_{0};
    std::atomic<bool> relayPosted_{false};
    bool notificationsRegistered_ = false;
    bool notificationsUnregistered_ = false;
    bool autoScroll_ = false;
    // An opening task is posted and has not run yet: a burst posts one.
    std::atomic<bool> openPosted_{false};
};

} // namespace ZarnSDK
