#pragma once
// Hand-over of client callbacks from the threads that produce them to the thread the client
// chooses. With a notification callback set, events are queued and the client is told; it runs them
// with dispatch. Without one, each event runs at once on the thread that adds it.

#include <boost/function.hpp>

#include <cstdint>
#include <exception>
#include <functional>
#include <list>
#include <mutex>
#include <type_traits>

namespace Corvane {

class MtEventQueue {
public:
    using Event = boost::function<void()>;
    using NotificationCallback = void (*)(void* userData);
    // Told about every event that threw while dispatch or clear ran it; the batch goes on.
    using FailureHandler = std::function<void(std::exception_ptr)>;

    MtEventQueue() = default;
    MtEventQueue(const MtEventQueue&) = delete;
    MtEventQueue& operator=(const MtEventQueue&) = delete;

    // The one queue of the process.
    static MtEventQueue& process();

    // Queued: appends a copy and calls the notification on this thread, unlocked; a throwing
    // notification is logged and the event stays queued. Direct: runs the event here; what it
    // throws (an empty event throws boost::bad_function_call) goes to the caller.
    void addEvent(const Event& event);
    // The same for any callable, which is wrapped only when it has to wait in the queue.
    template <class Call>
    requires(!std::is_same_v<std::decay_t<Call>, Event>) void addEvent(Call&& call) {
        std::unique_lock lock(m_mutex);
        if (!m_function) {
            lock.unlock();
            call();
            return;
        }
        m_pending.emplace_back(std::forward<Call>(call));
        notify(lock);
    }

    // Runs every event queued so far on this thread; returns how many, or -1 (dropping them) when
    // no notification callback is set.
    int32_t dispatch(const FailureHandler& onFailure);

    bool setNotificationCallback(void* userData, NotificationCallback function);
    // When the pair is the one set: back to direct mode, then the pending events run on this thread.
    bool clearNotificationCallback(void* userData, NotificationCallback function,
                                   const FailureHandler& onFailure);

private:
    // Tells the client, unlocked, about the event just queued.
    void notify(std::unique_lock<std::mutex>& lock);
    static void runAll(std::list<Event>& events, const FailureHandler& onFailure);

    std::mutex m_mutex;
    std::list<Event> m_pending;
    void* m_userData = nullptr;
    NotificationCallback m_function = nullptr;
};

} // namespace Corvane
