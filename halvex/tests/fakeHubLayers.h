/*
 * Gives tests a replaceable back end for the exports: FakeHub owns one CallLog, one Failure and
 * the three fake layers, and binds them together as a HubLayers. The layers keep references to
 * that log and failure, and the link layer passes them on to the links it creates, so one switch
 * makes operations throw across all of them. A test creates the hub first, sets public fields to
 * choose the answers, calls the exports and then reads the log and the recorded arguments.
 */
#pragma once
// In-memory link, directory and process layers bound behind the exports for the length of a test.
// Every operation that reaches a fake is recorded in one call log, in order.

#include "halvex/hub/src/api/hubLayers.h"

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace halvex_test {

// Locked because the code under test may call the fakes from several threads; the order of entries
// is the order in which they obtained the mutex.
class CallLog {
public:
    void add(std::string call) {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(std::move(call));
    }
    // Returns a copy, so a test can walk through it while other threads go on adding entries.
    std::vector<std::string> calls() const {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    void clear() {
        std::lock_guard lock(m_mutex);
        m_calls.clear();
    }

private:
    // Mutable so that the const reader calls() can lock it.
    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
};

// Set failure to make every operation of every fake throw it.
struct Failure {
    // Empty means that operations succeed. Assign a function that throws to make them fail, and
    // assign nullptr to end that.
    std::function<void()> raise;
    void check() const {
        if (raise)
            raise();
    }
};

// One directory entry whose fields are set directly by the test. The string getters return
// pointers into these fields, so a returned pointer holds only until the field is changed or the
// entry is destroyed.
struct FakeAppInfo final : Corvane::AppInfoView {
    std::string name, version, wrapper, executable, icon;
    std::array<uint32_t, 4> numeric{};
    int32_t architecture = HVX_ARCH_X86_64;
    bool installed = false;
    // Null for an info created on its own, which then never throws; FakeDirectory::add points it
    // at the hub's failure.
    const Failure* failure = nullptr;

    // The comma operator runs check() first and yields the right-hand value, so a set failure
    // throws before anything is returned. The other getters work the same way.
    const char* getName() const override { return check(), name.c_str(); }
    const char* getStringVersion() const override { return check(), version.c_str(); }
    const char* getStartWrapperPath() const override { return check(), wrapper.c_str(); }
    const char* getExecutablePath() const override { return check(), executable.c_str(); }
    const char* getIconPath() const override { return check(), icon.c_str(); }
    std::array<uint32_t, 4> getNumericVersion() const override { return check(), numeric; }
    int32_t getArchitecture() const override { return check(), architecture; }
    bool isInstalled() const override { return check(), installed; }

private:
    void check() const {
        if (failure)
            failure->check();
    }
};

class FakeDirectory final : public Corvane::AppDirLayer {
public:
    explicit FakeDirectory(const Failure& failure) : m_failure(failure) {}

    FakeAppInfo& add(std::string name, std::array<uint32_t, 4> version = {1, 0, 0, 0});

    uint64_t getNbAppInfos() override;
    const Corvane::AppInfoView* getAppInfoById(HalvexAppInfoId id) override;
    HalvexAppInfoId getAppInfoId(const Corvane::AppInfoView* info) override;
    HalvexAppInfoId getLatestInfo(const char* appName) override;

    // The position is the id, so erasing an entry shifts the ids of those after it.
    std::vector<std::unique_ptr<FakeAppInfo>> infos;

private:
    const Failure& m_failure;
};

// A link that does nothing by itself: setters record what they were given and getters return the
// public fields below. Registered callbacks are only remembered, not called.
class FakeLink final : public Corvane::AppLinkView {
public:
    FakeLink(HalvexLinkId id, CallLog& log, const Failure& failure)
        : m_id(id), m_log(log), m_failure(failure) {}

    bool start(int32_t startupTimeoutMs) override;
    bool stop() override;
    int32_t getState() override { return check("getState"), state; }
    int32_t getInitiator() override { return check("getInitiator"), initiator; }
    std::string getRemoteAddress() override;
    std::string getRemoteAppName() override;
    const Corvane::AppInfoView* getRemoteAppInfo() override { return check("getRemoteAppInfo"), remoteInfo; }
    int32_t getRemoteAppProcessId() override { return check("getRemoteAppProcessId"), processId; }
    bool sendEvent(Halvex_AppLink_Event event) override;
    bool sendMessage(const void* data, uint64_t size) override;
    bool sendFeedback(const char* text) override;
    // The method name serves twice: as the log entry and, with its "add" or "remove" cut off, as
    // the kind in the registration key. The string passed must therefore begin with that exact
    // word.
    bool addEventCallback(void* u, Halvex_EventCallback f) override { return add("addEventCallback", u, f); }
    bool removeEventCallback(void* u, Halvex_EventCallback f) override {
        return remove("removeEventCallback", u, f);
    }
    bool addMessageCallback(void* u, Halvex_MessageCallback f) override {
        return add("addMessageCallback", u, f);
    }
    bool removeMessageCallback(void* u, Halvex_MessageCallback f) override {
        return remove("removeMessageCallback", u, f);
    }
    bool addFeedbackCallback(void* u, Halvex_FeedbackCallback f) override {
        return add("addFeedbackCallback", u, f);
    }
    bool removeFeedbackCallback(void* u, Halvex_FeedbackCallback f) override {
        return remove("removeFeedbackCallback", u, f);
    }

    int32_t state = HALVEX_STOPPED_LINK_STATE;
    int32_t initiator = 2;
    // Decides the result of sendEvent, sendMessage and sendFeedback. It is independent of state:
    // start() does not set it and stop() does not clear it.
    bool connected = false;
    std::vector<std::string> addresses{"127.0.0.1"}; // one per call; the last repeats
    std::string appName;
    const Corvane::AppInfoView* remoteInfo = nullptr;
    int32_t processId = -2;
    // Holds only payloads sent while connected, each copied with its full size so that zero bytes
    // inside are kept.
    std::vector<std::string> sentMessages;

private:
    void check(const std::string& call);
    template <class F>
    bool add(const char* kind, void* userData, F function);
    template <class F>
    bool remove(const char* kind, void* userData, F function);

    HalvexLinkId m_id;
    CallLog& m_log;
    const Failure& m_failure;
    std::set<std::string> m_callbacks; // "kind/userData/function"
    // The index of the next address to return; it keeps growing past the end of the list, and
    // getRemoteAddress limits it.
    size_t m_addressCalls = 0;
};

// Keeps links by id and hands them out as shared pointers. The list of existing links is a
// separate field, so adding a link does not make getExistingAppLinks report it.
class FakeLinkLayer final : public Corvane::AppLinkLayer {
public:
    FakeLinkLayer(CallLog& log, const Failure& failure) : m_log(log), m_failure(failure) {}

    FakeLink& addLink();
    void removeLink(HalvexLinkId id);

    std::shared_ptr<Corvane::AppLinkView> findAppLink(HalvexLinkId id) override;
    std::vector<HalvexLinkId> getExistingAppLinks(HalvexAppInfoId info) override;
    HalvexLinkId create(const char* remoteAppName, const char* remoteAddress, uint16_t port) override;
    HalvexLinkId create(const Corvane::AppInfoView& info,
                        std::shared_ptr<Corvane::ChildIdHolderView> holder) override;
    bool addLinkStartedCallback(void* userData, Halvex_LinkStartedCallback function) override;
    bool removeLinkStartedCallback(void* userData, Halvex_LinkStartedCallback function) override;
    bool startServer(uint16_t port) override;
    void stopServer() override;
    bool isServerRunning() override;
    void initialize() override;
    void finalize() override;
    // A fixed answer that neither checks the failure nor writes to the log.
    const char* getProtocolId() override { return "HvxProto/1.0"; }

    std::map<HalvexLinkId, std::shared_ptr<FakeLink>> links;
    // Returned whatever info id is asked for; the id appears only in the log.
    std::vector<HalvexLinkId> existing;
    bool serverStarts = true;
    bool serverRunning = false;
    // Runs inside initialize(), after the call is logged, so a test can act or throw at that
    // moment. May stay empty; the same holds for onFinalize.
    std::function<void()> onInitialize;
    std::function<void()> onFinalize;

private:
    CallLog& m_log;
    const Failure& m_failure;
    HalvexLinkId m_lastId = 0;
    std::set<std::pair<void*, Halvex_LinkStartedCallback>> m_linkStarted;
};

struct FakeChildIdHolder final : Corvane::ChildIdHolderView {
    explicit FakeChildIdHolder(Status status) : status(status) {}
    Status getStatus() override { return status; }
    Status status;
};

class FakeProcessLayer final : public Corvane::AppProcessLayer {
public:
    FakeProcessLayer(CallLog& log, const Failure& failure) : m_log(log), m_failure(failure) {}

    const char* const* getEnvironment() override { return m_failure.check(), environment; }
    const Corvane::AppInfoView* getLocalAppInfo() override { return m_failure.check(), localInfo; }
    const char* getLocalAppName() override { return m_failure.check(), localName; }
    int32_t getLocalAppProcessId() override { return m_failure.check(), 4711; }
    // Gives the same answer for every info. start() does not consult it, so it is up to the caller
    // to ask first.
    bool canStart(const Corvane::AppInfoView&) override { return m_failure.check(), startable; }
    std::shared_ptr<Corvane::ChildIdHolderView>
    start(const Corvane::AppInfoView& info, const std::vector<std::string>& args,
          const std::optional<std::vector<std::string>>& env) override;

    const char* const* environment = nullptr;
    const Corvane::AppInfoView* localInfo = nullptr;
    const char* localName = "Painter";
    bool startable = true;
    Corvane::ChildIdHolderView::Status startStatus = Corvane::ChildIdHolderView::Pending;
    // Arguments of the latest start only; each start overwrites them. lastEnv without a value
    // means that no environment was given, which differs from an empty one.
    std::vector<std::string> lastArgs;
    std::optional<std::vector<std::string>> lastEnv;

private:
    CallLog& m_log;
    const Failure& m_failure;
};

// Binds the fakes while it lives, then puts the previous layers back.
struct FakeHub {
    FakeHub();
    ~FakeHub();
    // The layers refer to this object's own members, so a copy would point into the original, and
    // its destructor would rebind the previous layers a second time.
    FakeHub(const FakeHub&) = delete;
    FakeHub& operator=(const FakeHub&) = delete;

    // Every operation of the fakes throws std::runtime_error(message) from now on.
    void failWith(const std::string& message) {
        // The message is captured by value, so it outlives the caller's string.
        failure.raise = [message] { throw std::runtime_error(message); };
    }

    // The order of these members matters: log and failure come before the fakes that refer to
    // them, and layers comes after the fakes whose addresses it takes.
    CallLog log;
    Failure failure;
    FakeLinkLayer links{log, failure};
    FakeDirectory directory{failure};
    FakeProcessLayer processes{log, failure};
    Corvane::HubLayers layers{&links, &directory, &processes};

private:
    // Not owned; whoever bound these layers must keep them alive until this hub is gone.
    const Corvane::HubLayers* m_previous;
};

} // namespace halvex_test
