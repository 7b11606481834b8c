// Stand-in of the identity library. What it does comes from its state file (see
// platform/zarnutil/testing/stand_in_state.h; variable KRVL_IDENTITY_STATE), read at each registration:
//   "events": [{"event", "status", "delayMs"}, ...]   sent from a thread, each after its delay, once a
//                                                     callback is registered
//   "whileAdding": [{"event", "status"}, ...]         sent from a thread while the registration waits,
//                                                     so that they arrive before it returns
//   "afterRemove": [{"event", "status", "delayMs"}]   sent to a callback from a thread after it was
//                                                     removed, as an event already under way would be
// Registrations, removals and delivered events are appended to the call log.

#include "platform/KrvlIdentitySDK/krvl_identity_sdk.h"

#include "platform/zarnutil/testing/stand_in_state.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using nlohmann::json;

struct Library {
    zarn_testing::StandInState state{"KRVL_IDENTITY_STATE",
                                     reinterpret_cast<const void*>(&idsdk_add_event_callback)};
    std::mutex mutex;
    std::vector<idsdk_event_callback> callbacks;
    std::vector<std::thread> senders;

    bool Registered(idsdk_event_callback callback) {
        std::lock_guard lock(mutex);
        return std::find(callbacks.begin(), callbacks.end(), callback) != callbacks.end();
    }

    // Sends the events to the callback from a new thread; `always`: even once it is no longer registered.
    std::thread Send(idsdk_event_callback callback, json events, bool always) {
        return std::thread([this, callback, events = std::move(events), always] {
            for (const auto& e : events) {
                std::this_thread::sleep_for(std::chrono::milliseconds(e.value("delayMs", 0)));
                if (!always && !Registered(callback))
                    return;
                const std::int32_t event = e.value("event", 0), status = e.value("status", 0);
                callback(event, status);
                state.Record("delivered " + std::to_string(event) + " " + std::to_string(status));
            }
        });
    }

    void Keep(std::thread sender) {
        std::lock_guard lock(mutex);
        senders.push_back(std::move(sender));
    }

    void WaitEvents() {
        for (;;) {
            std::vector<std::thread> running;
            {
                std::lock_guard lock(mutex);
                running.swap(senders);
            }
            if (running.empty())
                return;
            for (auto& t : running)
                t.join();
        }
    }
};

// Never destroyed: clients take their callbacks out from their own static destructors, which may run
// after this library's would. Its threads are joined when the library itself is unloaded.
Library& TheLibrary() {
    static Library* library = new Library;
    return *library;
}

__attribute__((destructor)) void Unloaded() {
    TheLibrary().WaitEvents();
}

} // namespace

std::int32_t idsdk_add_event_callback(idsdk_event_callback callback, void*) {
    Library& library = TheLibrary();
    if (!callback)
        return 1;
    {
        std::lock_guard lock(library.mutex);
        if (std::find(library.callbacks.begin(), library.callbacks.end(), callback) ==
            library.callbacks.end())
            library.callbacks.push_back(callback);
    }
    library.state.Record("add");
    const json state = library.state.Read();
    if (state.contains("whileAdding"))
        library.Send(callback, state["whileAdding"], false).join();
    if (state.contains("events"))
        library.Keep(library.Send(callback, state["events"], false));
    return 0;
}

std::int32_t idsdk_remove_event_callback(idsdk_event_callback callback) {
    Library& library = TheLibrary();
    {
        std::lock_guard lock(library.mutex);
        const auto it = std::find(library.callbacks.begin(), library.callbacks.end(), callback);
        if (it == library.callbacks.end())
            return 1;
        library.callbacks.erase(it);
    }
    library.state.Record("remove");
    const json state = library.state.Read();
    if (state.contains("afterRemove"))
        library.Keep(library.Send(callback, state["afterRemove"], true));
    return 0;
}

void idsdk_standin_send_event(std::int32_t event, std::int32_t status) {
    Library& library = TheLibrary();
    std::vector<idsdk_event_callback> callbacks;
    {
        std::lock_guard lock(library.mutex);
        callbacks = library.callbacks;
    }
    for (idsdk_event_callback callback : callbacks)
        library.Keep(
            library.Send(callback, nlohmann::json::array({{{"event", event}, {"status", status}}}), false));
}

void idsdk_standin_wait_events() {
    TheLibrary().WaitEvents();
}

void idsdk_standin_send_event_here(std::int32_t event, std::int32_t status) {
    Library& library = TheLibrary();
    std::vector<idsdk_event_callback> callbacks;
    {
        std::lock_guard lock(library.mutex);
        callbacks = library.callbacks;
    }
    for (idsdk_event_callback callback : callbacks) {
        callback(event, status);
        library.state.Record("delivered " + std::to_string(event) + " " + std::to_string(status));
    }
}
