// Stand-in of the installer service's library. What it answers comes from its state file (see
// platform/zarnutil/testing/stand_in_state.h; variable QUILLSET_STATE):
//   "initialize": status (0)              "uninitialize": answer (true)
//   "log": [[category, message], ...]      sent through the logger by Initialize
//   "events": [event, ...]                 sent to the registered tables by Initialize, or by Launch when
//   "eventsOn": "launch"                   so set; "eventThread": true sends them from a thread of the
//   "repeatEvents": true                   service, over and over until RemoveReactor when so set
// An event is {"entry": 1, "state": n}, {"entry": 2, "text", "message", "current", "total"},
// {"entry": 3, "succeeded", "message", "installed", "failed"}, {"entry": 4} or {"entry": 5}; a text may
// be null (a null pointer) or given as {"hex": "f09f"} for bytes that are not UTF-8; "record": null
// passes a null record. Every call, and the unload, is appended to the call log.
// Built once per set of entry points: QUILLSET_WITHOUT_<NAME> leaves one out.

#include "platform/Quillset/quillset_api.h"
#include "platform/zarnutil/testing/stand_in_state.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <string>
#include <thread>

#define QUILLSET_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using nlohmann::json;

std::string Hex(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// The texts of one event, kept while it is sent.
struct Texts {
    std::deque<std::string> store;
    const char* Take(const json& event, const char* key) {
        if (!event.contains(key) || event[key].is_null())
            return nullptr;
        const json& v = event[key];
        store.push_back(v.is_object() ? Hex(v.value("hex", "")) : v.get<std::string>());
        return store.back().c_str();
    }
};

void Send(const QuillsetReactorTable* table, const json& event) {
    Texts texts;
    const bool nullRecord = event.contains("record") && event["record"].is_null();
    switch (event.value("entry", 0)) {
    case 1:
        table->stateChanged(event.value("state", 0u));
        break;
    case 2: {
        QuillsetProgressRecord record{texts.Take(event, "text"), 0xDEADBEEFull, texts.Take(event, "message"),
                                      event.value("current", 0), event.value("total", 0)};
        table->progress(nullRecord ? nullptr : &record);
        break;
    }
    case 3: {
        QuillsetResultRecord record{event.value("succeeded", 0ull), texts.Take(event, "message"),
                                    texts.Take(event, "installed"), texts.Take(event, "failed")};
        table->finished(nullRecord ? nullptr : &record);
        break;
    }
    case 4:
        table->cancelled();
        break;
    case 5:
        table->closed();
        break;
    default:
        break;
    }
}

struct Service {
    zarn_testing::StandInState state{"QUILLSET_STATE", reinterpret_cast<const void*>(&Hex)};
    QuillsetLogCallback logger = nullptr;
    std::atomic<const QuillsetReactorTable*> table{nullptr};
    std::thread sender;
    std::atomic<bool> stop{false};

    void SendAll(const json& events) {
        for (const auto& event : events)
            if (const QuillsetReactorTable* t = table.load())
                Send(t, event);
    }

    void SendEvents(const json& settings) {
        const json events = settings.value("events", json::array());
        if (!settings.value("eventThread", false)) {
            SendAll(events);
            state.Record("events sent");
            return;
        }
        StopSender();
        stop = false;
        const bool repeat = settings.value("repeatEvents", false);
        sender = std::thread([this, events, repeat] {
            do {
                SendAll(events);
                if (repeat)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            } while (repeat && !stop.load());
            state.Record("events sent from a thread");
        });
        if (!repeat)
            sender.join();
    }

    void StopSender() {
        stop = true;
        if (sender.joinable())
            sender.join();
    }

    ~Service() {
        if (table.load())
            state.Record("unload with a reactor table registered");
        StopSender();
        state.Record("unload");
    }
};

Service& TheService() {
    static Service service;
    return service;
}

} // namespace

QUILLSET_EXPORT void SetLogger(QuillsetLogCallback log) {
    TheService().logger = log;
    TheService().state.Record("SetLogger");
}

#ifndef QUILLSET_WITHOUT_ADDREACTOR
QUILLSET_EXPORT void AddReactor(const QuillsetReactorTable* table) {
    TheService().table = table;
    TheService().state.Record("AddReactor");
}
#endif

#ifndef QUILLSET_WITHOUT_INITIALIZE
QUILLSET_EXPORT std::int32_t Initialize(const char* guid, const char* product, const char* year,
                                        const char* language) {
    Service& service = TheService();
    const json settings = service.state.Read();
    service.state.Record(std::string("Initialize ") + (guid ? guid : "(null)") + " " +
                         (product ? product : "(null)") + " " + (year ? year : "(null)") + " " +
                         (language ? language : "(null)"));
    if (service.logger)
        for (const auto& entry : settings.value("log", json::array()))
            if (entry.is_array() && entry.size() == 2)
                service.logger(entry[0].get<std::string>().c_str(), entry[1].get<std::string>().c_str());
    if (settings.value("eventsOn", "initialize") == "initialize")
        service.SendEvents(settings);
    return settings.value("initialize", 0);
}
#endif

#ifndef QUILLSET_WITHOUT_LAUNCH
QUILLSET_EXPORT void Launch() {
    Service& service = TheService();
    service.state.Record("Launch");
    const json settings = service.state.Read();
    if (settings.value("eventsOn", "initialize") == "launch")
        service.SendEvents(settings);
}
#endif

#ifndef QUILLSET_WITHOUT_UNINITIALIZE
QUILLSET_EXPORT bool Uninitialize() {
    Service& service = TheService();
    service.state.Record("Uninitialize");
    return service.state.Read().value("uninitialize", true);
}
#endif

#ifndef QUILLSET_WITHOUT_REMOVEREACTOR
QUILLSET_EXPORT void RemoveReactor(const QuillsetReactorTable* table) {
    Service& service = TheService();
    service.state.Record(service.table.load() == table ? "RemoveReactor"
                                                       : "RemoveReactor of an unknown table");
    if (service.table.load() == table) {
        service.table = nullptr;
        service.StopSender(); // no callback runs once it returns
    }
}
#endif
