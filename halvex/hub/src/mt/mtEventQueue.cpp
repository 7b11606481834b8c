/*
 * Runs client events at once or holds them for dispatch, depending on whether a notification
 * callback is set. One mutex guards the callback, its user data and the pending list together. It
 * is released before an event or the notification is called, so either may call back into the
 * queue.
 */
#include "halvex/hub/src/mt/mtEventQueue.h"

#include "halvex/hub/src/logging/lgLog.h"
#include "halvex/hub/src/logging/lgTrace.h"

#include <climits>

namespace Corvane {

namespace {

[[maybe_unused]] const LgTraceLevel* const kQueueLevel = registerTraceLevel("MtEventQueue", __FILE__);

// Capping keeps a huge batch from wrapping to a negative count, which would read like the -1 of
// dispatch.
int32_t clampedCount(size_t count) {
    return count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count);
}

} // namespace

MtEventQueue& MtEventQueue::process() {
    static MtEventQueue queue;
    return queue;
}

void MtEventQueue::addEvent(const Event& event) {
    std::unique_lock lock(m_mutex);
    if (!m_function) {
        lock.unlock();
        event();
        return;
    }
    m_pending.push_back(event);
    notify(lock);
}

void MtEventQueue::notify(std::unique_lock<std::mutex>& lock) {
    // Copied while the lock is held, since another thread may change both members once it is
    // released.
    const NotificationCallback function = m_function;
    void* const userData = m_userData;
    lock.unlock();
    try {
        function(userData);
    } catch (...) {
        // The producer is usually the hub's I/O thread, which must not see client failures.
        LgLog::log(LgLog::Error, "In Corvane::MtEventQueue::addEvent, client-side dispatcher notification "
                                 "callback threw an exception.");
    }
}

void MtEventQueue::runAll(std::list<Event>& events, const FailureHandler& onFailure) {
    for (Event& event : events) {
        try {
            event();
        } catch (...) {
            // Without a handler the exception is dropped and the loop still goes on.
            if (onFailure)
                onFailure(std::current_exception());
        }
    }
}

int32_t MtEventQueue::dispatch(const FailureHandler& onFailure) {
    std::list<Event> batch; // destroyed outside the lock: bound callables may hold client objects
    bool queued;
    {
        std::lock_guard lock(m_mutex);
        // Read under the same lock as the swap, so the mode and the batch belong to the same
        // moment.
        queued = m_function != nullptr;
        batch.swap(m_pending);
    }
    if (!queued)
        return -1;
    const int32_t count = clampedCount(batch.size());
    runAll(batch, onFailure);
    return count;
}

bool MtEventQueue::setNotificationCallback(void* userData, NotificationCallback function) {
    if (!function)
        return false;
    std::lock_guard lock(m_mutex);
    // A set callback is never replaced; it has to be cleared first.
    if (m_function)
        return false;
    m_userData = userData;
    m_function = function;
    return true;
}

bool MtEventQueue::clearNotificationCallback(void* userData, NotificationCallback function,
                                             const FailureHandler& onFailure) {
    if (!function)
        return false;
    std::list<Event> pending;
    {
        std::lock_guard lock(m_mutex);
        if (m_function != function || m_userData != userData)
            return false;
        m_function = nullptr;
        m_userData = nullptr;
        // Emptied in the same locked step as the mode change, so no event is left behind in a list
        // that direct mode does not use.
        pending.swap(m_pending);
    }
    runAll(pending, onFailure);
    return true;
}

} // namespace Corvane
