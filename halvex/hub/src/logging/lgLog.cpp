/*
 * Delivers log messages through one process-wide callback slot, or to the trace while the slot is
 * empty. Logging copies the installed pair under the mutex and calls it unlocked; clearing empties
 * the slot, then waits on the in-flight counts kept by those calls.
 */
#include "halvex/hub/src/logging/lgLog.h"

#include "halvex/hub/src/logging/lgTrace.h"
#include "halvex/hub/src/logging/neverDestroyed.h"

#include <condition_variable>
#include <mutex>
#include <string>

namespace Corvane {

namespace {

const LgTraceLevel* const kLogLevel = registerTraceLevel("LgLog", __FILE__);

struct LogSlot {
    std::mutex mutex;
    std::condition_variable idle;
    void* userData = nullptr;
    LgLog::LogCallback function = nullptr;
    int callsInFlight = 0; // calls of the installed callback, on every thread
};

// Calls of the callback on this thread: a clear from inside a callback must not wait for itself.
thread_local int t_callsInFlight = 0;

LogSlot& logSlot() {
    static NeverDestroyed<LogSlot> slot;
    return slot.get();
}

} // namespace

bool LgLog::setCallback(void* userData, LogCallback function) {
    if (!function)
        return false;
    LogSlot& slot = logSlot();
    std::lock_guard lock(slot.mutex);
    if (slot.function)
        return false;
    slot.userData = userData;
    slot.function = function;
    return true;
}

bool LgLog::clearCallback(void* userData, LogCallback function) {
    LogSlot& slot = logSlot();
    std::unique_lock lock(slot.mutex);
    if (!function || slot.function != function || slot.userData != userData)
        return false;
    slot.function = nullptr;
    slot.userData = nullptr;
    // With one call on this thread and one elsewhere the counts are 2 and 1, so the wait ends when
    // the other call brings the first down to 1.
    slot.idle.wait(lock, [&] { return slot.callsInFlight == t_callsInFlight; });
    return true;
}

void LgLog::log(MessageType kind, std::string_view message) noexcept {
    try {
        LogSlot& slot = logSlot();
        std::unique_lock lock(slot.mutex);
        if (slot.function) {
            const LogCallback function = slot.function;
            void* const userData = slot.userData;
            // Counted before the mutex is released, so a clear either sees this call or has
            // emptied the slot before the pair was read. The callback then runs unlocked, as it
            // may itself log or clear.
            ++slot.callsInFlight;
            ++t_callsInFlight;
            lock.unlock();
            // A destructor lowers the counts so that a throwing callback is counted out too;
            // otherwise a later clear would keep waiting.
            struct InFlight {
                LogSlot& slot;
                ~InFlight() {
                    std::lock_guard relock(slot.mutex);
                    --slot.callsInFlight;
                    --t_callsInFlight;
                    slot.idle.notify_all();
                }
            } inFlight{slot};
            const std::string text = std::string(message) + '\n';
            function(userData, kind, text.c_str());
            return;
        }
        lock.unlock();
        traceLine(kLogLevel, kind == Error ? "Error: " : "Information: ", message);
    } catch (...) {
    }
}

} // namespace Corvane
