// Client tokens: the hub starts its links with the first live token and shuts them down with the
// last one.

#include "halvex/hub/src/api/exportFrame.h"
#include "halvex/hub/src/api/hubLayers.h"
#include "halvex/hub/src/logging/lgLog.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

using namespace Corvane;

namespace {

const LgTraceLevel* const kApiLevel = registerTraceLevel("HalvexApi", __FILE__);

constexpr const char* kVersion = "3.15.1";

// The link layer's start-up and shut-down run outside the mutex, because they may call client code
// that calls back in; other threads wait for them to finish meanwhile.
struct InitState {
    std::mutex mutex;
    std::condition_variable transitionDone;
    std::atomic<HalvexInitToken> lastToken{0};
    std::map<HalvexInitToken, std::string> liveTokens;
    bool inTransition = false;
    std::thread::id transitionThread;

    void waitForTransition(std::unique_lock<std::mutex>& lock) {
        transitionDone.wait(lock,
                            [&] { return !inTransition || transitionThread == std::this_thread::get_id(); });
    }
};

InitState& initState() {
    static InitState state;
    return state;
}

// Marks a start-up or shut-down in progress on this thread until destroyed; nested calls made on
// the same thread from client callbacks leave the outer mark alone.
class Transition {
public:
    explicit Transition(InitState& state) : m_state(state), m_owner(!state.inTransition) {
        if (m_owner) {
            m_state.inTransition = true;
            m_state.transitionThread = std::this_thread::get_id();
        }
    }
    ~Transition() {
        if (!m_owner)
            return;
        std::lock_guard lock(m_state.mutex);
        m_state.inTransition = false;
        m_state.transitionDone.notify_all();
    }
    Transition(const Transition&) = delete;
    Transition& operator=(const Transition&) = delete;

private:
    InitState& m_state;
    bool m_owner;
};

void logFirstInitialization() {
    std::string text = "Initializing Halvex version \"";
    text += kVersion;
    text += "\" (optimized), using protocol ";
    text += hubLayers().links->getProtocolId();
    LgLog::log(LgLog::Information, text);
}

} // namespace

extern "C" {

HalvexInitToken Halvex_Init_initialize(const char* callerName) {
    return runExport(__func__, kApiLevel, -1, [&]() -> HalvexInitToken {
        const char* name = callerName ? callerName : "<unknown>";
        traceLine(kApiLevel, "callerName: ", name);
        InitState& state = initState();
        std::unique_lock lock(state.mutex);
        state.waitForTransition(lock);
        const HalvexInitToken token = state.lastToken.load() + 1;
        state.liveTokens.emplace(token, name);
        state.lastToken.store(token);
        traceLine(kApiLevel, "initTokenMap.size(): ", state.liveTokens.size());
        if (state.liveTokens.size() > 1)
            return token;
        Transition transition(state);
        lock.unlock();
        try {
            logFirstInitialization();
            hubLayers().links->initialize();
        } catch (...) {
            std::lock_guard relock(state.mutex);
            state.liveTokens.erase(token); // the caller gets -1 and will never finalise this token
            throw;
        }
        return token;
    });
}

int32_t Halvex_Init_finalize(HalvexInitToken token) {
    return runExport(__func__, kApiLevel, -1, [&]() -> int32_t {
        InitState& state = initState();
        std::unique_lock lock(state.mutex);
        state.waitForTransition(lock);
        const auto live = state.liveTokens.find(token);
        if (live == state.liveTokens.end()) {
            lock.unlock();
            LgLog::log(LgLog::Error, "Trying to uninitialize using an unknown token.");
            return -1;
        }
        traceLine(kApiLevel, "", live->second, " is uninitializing.");
        state.liveTokens.erase(live);
        traceLine(kApiLevel, "initTokenMap.size(): ", state.liveTokens.size());
        if (!state.liveTokens.empty())
            return 0;
        Transition transition(state);
        lock.unlock();
        LgLog::log(LgLog::Information, "Finalizing Halvex.");
        hubLayers().links->finalize();
        LgLog::log(LgLog::Information, "...done finalizing Halvex.");
        return 1;
    });
}

int32_t Halvex_Init_isInitialized(void) {
    return runExport(__func__, nullptr, 0, [] { return initState().lastToken.load() > 0 ? 1 : 0; });
}

int32_t Halvex_Init_isTokenInitialized(HalvexInitToken token) {
    return runExport(__func__, nullptr, 0, [&] {
        if (token < 0)
            return 0;
        InitState& state = initState();
        std::lock_guard lock(state.mutex);
        return state.liveTokens.count(token) ? 1 : 0;
    });
}

} // extern "C"
