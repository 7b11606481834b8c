/*
 * Turns the hub's ids, status codes and borrowed text into C++ objects. AppInfo and AppLink hold
 * an id and ask the hub again on each query, so two getters may see different moments. Results
 * pass through the detail helpers, which copy text and fetch arrays and buffers in two calls.
 * Init, RegisteredCallback and an owning AppLink undo their registrations in their destructors, so
 * they must not outlive the user data they registered. An AppLink records callbacks only while it
 * owns its link, so ownership has to be taken before callbacks are added.
 */
#pragma once
// Value classes over the flat interface, compiled into clients: scoped tokens and callback
// registrations, and standard strings, vectors and maps in place of caller buffers. They keep no
// hub state of their own; every operation is one or two calls of the exported functions.

#include "halvex/include/halvexApi.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace HalvexClient {

namespace detail {

// Copies the hub's text, so the result belongs to the client. Null becomes an empty string, which
// makes a failed lookup and an empty text look alike to callers.
inline std::string text(const char* hubText) {
    return hubText ? hubText : "";
}

// Calls fetch(null, 0) for the count, then again with room for all; keeps what both calls agree on.
template <class Fetch>
std::vector<int64_t> fetchIds(Fetch fetch) {
    const int64_t count = fetch(nullptr, 0);
    if (count <= 0)
        return {};
    std::vector<int64_t> ids(static_cast<size_t>(count), 0);
    const int64_t again = fetch(ids.data(), ids.size());
    // The list can change between the two calls. If the first reports 5 and the second 7, the 5
    // ids that fitted are kept; if the second reports 3, the two unused slots at the end are cut
    // off. A negative second result gives an empty list.
    ids.resize(static_cast<size_t>(again < 0 ? 0 : std::min(again, count)));
    return ids;
}

// Calls fetch(null, 0) for the size, then again into a buffer of that size (a text that grew in
// between arrives cut, NUL-terminated).
template <class Fetch>
std::string fetchText(Fetch fetch) {
    // The size counts the terminating NUL, so 1 already means an empty text: "abc" reports 4.
    const uint64_t size = fetch(nullptr, 0);
    if (size <= 1)
        return {};
    std::vector<char> buffer(size, '\0');
    if (fetch(buffer.data(), buffer.size()) <= 1)
        return {};
    // The length is measured again rather than taken from either size, so a text that shrank
    // between the calls ends at its own NUL. strnlen keeps the search within the buffer.
    return std::string(buffer.data(), ::strnlen(buffer.data(), buffer.size()));
}

// Orders (user data, function) pairs by their addresses as unsigned numbers.
template <class Function>
struct PairLess {
    // The built-in < on unrelated object pointers has no specified result, and function pointers
    // are no better off. Comparing them as integers gives the consistent order std::set needs:
    // user data first, then function.
    bool operator()(const std::pair<void*, Function>& a, const std::pair<void*, Function>& b) const {
        const auto key = [](const std::pair<void*, Function>& p) {
            return std::make_pair(reinterpret_cast<std::uintptr_t>(p.first),
                                  reinterpret_cast<std::uintptr_t>(p.second));
        };
        return key(a) < key(b);
    }
};

template <class Function>
using PairSet = std::set<std::pair<void*, Function>, PairLess<Function>>;

} // namespace detail

// A client token: initialised on construction, finalised by finalize() or else on destruction.
class Init {
public:
    // A failed initialise does not throw; the object then holds whatever token the hub returned.
    // Callers find out through token() or isTokenInitialized().
    explicit Init(const char* callerName) : m_token(Halvex_Init_initialize(callerName)) {}
    ~Init() {
        // Tokens start at 1, so this skips a failed initialise as well as a token already given up
        // by finalize(), which leaves -1 behind.
        if (m_token > 0)
            Halvex_Init_finalize(m_token);
    }
    // Copying is ruled out because two objects would each finalise the same token. The same line
    // also leaves the class without a move.
    Init(const Init&) = delete;
    Init& operator=(const Init&) = delete;

    HalvexInitToken token() const { return m_token; }
    int32_t finalize() {
        const int32_t status = Halvex_Init_finalize(m_token);
        // Dropped whatever the status was, so a failed finalise is not retried by the destructor.
        m_token = -1;
        return status;
    }
    bool isTokenInitialized() const { return Halvex_Init_isTokenInitialized(m_token) != 0; }
    static bool isInitialized() { return Halvex_Init_isInitialized() != 0; }

private:
    HalvexInitToken m_token;
};

// One registration of the hub's single-slot callbacks, cleared when replaced or destroyed.
template <class Function, int32_t (*SetExport)(void*, Function), int32_t (*ClearExport)(void*, Function)>
class RegisteredCallback {
public:
    RegisteredCallback() = default;
    // A constructor cannot return the outcome, so check isRegistered() afterwards.
    RegisteredCallback(void* userData, Function function) { set(userData, function); }
    ~RegisteredCallback() { clearRegistered(); }
    // A copy would clear the shared registration when it died, while the other object still
    // reported itself as registered.
    RegisteredCallback(const RegisteredCallback&) = delete;
    RegisteredCallback& operator=(const RegisteredCallback&) = delete;

    bool set(void* userData, Function function) {
        // Has to run before the members are overwritten, since clearing needs the old user data
        // and function. The old callback is gone even if the new one is then refused, and the
        // object is left unregistered.
        clearRegistered();
        m_userData = userData;
        m_function = function;
        m_registered = SetExport(userData, function) != 0;
        return m_registered;
    }
    bool isRegistered() const { return m_registered; }

    // These two statics go straight to the hub without an object. Nothing is cleared
    // automatically, so whoever sets a callback this way must clear it with the same pair.
    static bool setCallback(void* userData, Function function) { return SetExport(userData, function) != 0; }
    static bool clearCallback(void* userData, Function function) {
        return ClearExport(userData, function) != 0;
    }

private:
    void clearRegistered() {
        if (m_registered)
            ClearExport(m_userData, m_function);
        m_registered = false;
    }

    void* m_userData = nullptr;
    Function m_function = nullptr;
    bool m_registered = false;
};

using LoggingCallback = RegisteredCallback<Halvex_LoggingCallback, Halvex_Log_setLoggingCallback,
                                           Halvex_Log_clearLoggingCallback>;
using NotificationCallback =
    RegisteredCallback<Halvex_NotificationCallback, Halvex_Dispatcher_setNotificationCallback,
                       Halvex_Dispatcher_clearNotificationCallback>;

struct Dispatcher {
    static int32_t dispatch() { return Halvex_Dispatcher_dispatch(); }
};

// A plain id with no ownership, cheap to copy. The default -1 means no application.
class AppInfo {
public:
    explicit AppInfo(HalvexAppInfoId id = -1) : m_id(id) {}

    HalvexAppInfoId id() const { return m_id; }
    std::string getName() const { return detail::text(Halvex_AppInfo_getName(m_id)); }
    std::string getStringVersion() const { return detail::text(Halvex_AppInfo_getStringVersion(m_id)); }
    std::string getExecutablePath() const { return detail::text(Halvex_AppInfo_getExecutablePath(m_id)); }
    std::string getStartWrapperPath() const { return detail::text(Halvex_AppInfo_getStartWrapperPath(m_id)); }
    std::string getIconPath() const { return detail::text(Halvex_AppInfo_getIconPath(m_id)); }
    // Always four levels, zero where the hub wrote nothing.
    std::vector<uint32_t> getNumericVersion() const {
        std::vector<uint32_t> levels(4, 0);
        // The status is dropped; the zeros put in beforehand stand in for levels the hub does not
        // write. A version with two levels, 3 and 1, reads as 3, 1, 0, 0.
        Halvex_AppInfo_getNumericVersion(m_id, levels.data(), levels.size());
        return levels;
    }
    int32_t getArchitecture() const { return Halvex_AppInfo_getArchitecture(m_id); }
    bool isInstalled() const { return Halvex_AppInfo_isInstalled(m_id) != 0; }
    // Judged by the name: an id for which the hub gives a null or empty name counts as invalid.
    bool isValid() const { return !getName().empty(); }

    static std::vector<AppInfo> getAllInfos() { return wrap(detail::fetchIds(Halvex_AppDir_getAllInfos)); }
    static std::vector<AppInfo> getAllLatestInfos() {
        return wrap(detail::fetchIds(Halvex_AppDir_getAllLatestInfos));
    }
    static AppInfo getLatestInfo(const char* appName) {
        return AppInfo(Halvex_AppDir_getLatestInfo(appName));
    }
    static AppInfo getLocalAppInfo() { return AppInfo(Halvex_AppProcess_getLocalAppInfo()); }

private:
    // The braces select the vector's iterator-range constructor, since an iterator is not an
    // AppInfo. That constructor builds each element directly from its id, which the explicit
    // AppInfo constructor permits.
    static std::vector<AppInfo> wrap(const std::vector<int64_t>& ids) { return {ids.begin(), ids.end()}; }

    HalvexAppInfoId m_id;
};

// A link by id. An owning link removes the callbacks it registered, and stops the link, when it is
// destroyed, assigned or released; copies never own.
class AppLink {
public:
    AppLink() = default;
    explicit AppLink(HalvexLinkId id) : m_id(id) {}
    // Takes just the id, so destroying a copy neither stops the link nor removes callbacks.
    // Declaring this also suppresses the implicit move: std::move on an owning link makes a
    // non-owning copy, and the source stays the owner.
    AppLink(const AppLink& other) : m_id(other.m_id) {}
    AppLink& operator=(const AppLink& other) {
        // Without this check, assigning an owning link to itself would release it, and so stop the
        // link it is meant to keep.
        if (&other != this)
            *this = other.m_id;
        return *this;
    }
    AppLink& operator=(HalvexLinkId id) {
        // Releases first, while m_id still names the old link whose callbacks are to be removed.
        // The ownership flag is not changed: an object that owned its old link owns the newly
        // assigned one too.
        release();
        m_id = id;
        return *this;
    }
    ~AppLink() { release(); }

    HalvexLinkId id() const { return m_id; }
    int32_t start(int32_t startupTimeoutMs) { return Halvex_AppLink_start(m_id, startupTimeoutMs); }
    int32_t stop() { return Halvex_AppLink_stop(m_id); }
    int32_t getState() const { return Halvex_AppLink_getState(m_id); }
    // Asks the hub at the time of the call; a link that was valid a moment ago can answer
    // differently the next time.
    bool isValid() const { return getState() != HALVEX_UNKNOWN_LINK_STATE; }
    int32_t getInitiator() const { return Halvex_AppLink_getInitiator(m_id); }
    std::string getRemoteAddress() const {
        return detail::fetchText(
            [this](char* b, uint64_t s) { return Halvex_AppLink_getRemoteAddress(m_id, b, s); });
    }
    std::string getRemoteAppName() const {
        return detail::fetchText(
            [this](char* b, uint64_t s) { return Halvex_AppLink_getRemoteAppName(m_id, b, s); });
    }
    AppInfo getRemoteAppInfo() const { return AppInfo(Halvex_AppLink_getRemoteAppInfo(m_id)); }
    int32_t getRemoteAppProcessId() const { return Halvex_AppLink_getRemoteAppProcessId(m_id); }

    int32_t sendEvent(Halvex_AppLink_Event code) { return Halvex_AppLink_sendEvent(m_id, code); }
    int32_t sendFeedback(const char* text) { return Halvex_AppLink_sendFeedback(m_id, text); }
    int32_t sendMessage(const void* data, uint64_t size) {
        return Halvex_AppLink_sendMessage(m_id, data, size);
    }
    // Sends the text with its terminating NUL.
    int32_t sendMessage(const std::string& text) {
        // "hi" goes out as 3 bytes, so a receiver may read it as a C string. The size comes from
        // the string object, so NULs inside the text are sent too.
        return Halvex_AppLink_sendMessage(m_id, text.c_str(), text.size() + 1);
    }

    int32_t addMessageCallback(void* userData, Halvex_MessageCallback fn) {
        // Recorded before the hub is called, so if the set cannot allocate, the exception leaves
        // no registration behind that release() would miss. The hub's status does not affect the
        // record.
        track(m_messages, userData, fn);
        return Halvex_AppLink_addMessageCallback(m_id, userData, fn);
    }
    int32_t addEventCallback(void* userData, Halvex_EventCallback fn) {
        track(m_events, userData, fn);
        return Halvex_AppLink_addEventCallback(m_id, userData, fn);
    }
    int32_t addFeedbackCallback(void* userData, Halvex_FeedbackCallback fn) {
        track(m_feedbacks, userData, fn);
        return Halvex_AppLink_addFeedbackCallback(m_id, userData, fn);
    }
    int32_t removeMessageCallback(void* userData, Halvex_MessageCallback fn) {
        // Taken off the record so that release() does not remove the same pair a second time.
        untrack(m_messages, userData, fn);
        return Halvex_AppLink_removeMessageCallback(m_id, userData, fn);
    }
    int32_t removeEventCallback(void* userData, Halvex_EventCallback fn) {
        untrack(m_events, userData, fn);
        return Halvex_AppLink_removeEventCallback(m_id, userData, fn);
    }
    int32_t removeFeedbackCallback(void* userData, Halvex_FeedbackCallback fn) {
        untrack(m_feedbacks, userData, fn);
        return Halvex_AppLink_removeFeedbackCallback(m_id, userData, fn);
    }

    // Not owning forgets the tracked callbacks without removing them from the hub.
    void setOwned(bool owned) {
        // Taking ownership later does not bring back earlier registrations: callbacks added while
        // the link was not owned stay unrecorded, and the caller must remove them.
        m_owned = owned;
        if (!owned)
            forget();
    }
    bool isOwned() const { return m_owned; }
    void adopt(HalvexLinkId id) {
        // Adopting the id already held changes nothing, not even the ownership. To take over the
        // present link, use setOwned(true).
        if (id == m_id)
            return;
        m_owned = true;
        m_id = id;
    }
    // Does nothing on a link that is not owned. Otherwise the recorded callbacks are removed
    // before the link is stopped. The id and the ownership flag stay as they are.
    void release() {
        if (!m_owned)
            return;
        for (const auto& [userData, fn] : m_messages)
            Halvex_AppLink_removeMessageCallback(m_id, userData, fn);
        for (const auto& [userData, fn] : m_events)
            Halvex_AppLink_removeEventCallback(m_id, userData, fn);
        for (const auto& [userData, fn] : m_feedbacks)
            Halvex_AppLink_removeFeedbackCallback(m_id, userData, fn);
        forget();
        Halvex_AppLink_stop(m_id);
    }

    static std::vector<AppLink> getExistingAppLinks(const AppInfo& info) {
        const std::vector<int64_t> ids = detail::fetchIds([&](HalvexLinkId* array, uint64_t count) {
            return Halvex_AppLink_getExistingAppLinks(info.id(), array, count);
        });
        // Each element is built from a bare id and owns nothing, so dropping the vector leaves the
        // links running.
        return {ids.begin(), ids.end()};
    }
    static AppLink getRemoteAppLink(const char* remoteAppName, const char* remoteAddress, int32_t port) {
        return AppLink(Halvex_AppLink_getRemoteAppLink(remoteAppName, remoteAddress, port));
    }
    // Concerns links in general rather than one id, so it is static and not recorded by any
    // AppLink. The caller must remove it with the same pair before the user data goes away.
    static bool addLinkStartedCallback(void* userData, Halvex_LinkStartedCallback fn) {
        return Halvex_AppLink_addLinkStartedCallback(userData, fn) != 0;
    }
    static bool removeLinkStartedCallback(void* userData, Halvex_LinkStartedCallback fn) {
        return Halvex_AppLink_removeLinkStartedCallback(userData, fn) != 0;
    }
    static bool startServerOnPort(int32_t port) { return Halvex_AppLink_startServerOnPort(port) != 0; }
    static void stopServer() { Halvex_AppLink_stopServer(); }
    static bool isServerRunning() { return Halvex_AppLink_isServerRunning() != 0; }
    static std::string eventToString(Halvex_AppLink_Event code) {
        return detail::text(Halvex_AppLink_eventToString(code));
    }
    static std::string stateToString(Halvex_AppLink_State state) {
        return detail::text(Halvex_AppLink_stateToString(state));
    }

private:
    template <class Function>
    void track(detail::PairSet<Function>& set, void* userData, Function fn) {
        // The sets stay empty while the link is not owned, which is why release() has nothing to
        // miss in callbacks added after ownership was taken.
        if (m_owned)
            set.emplace(userData, fn);
    }
    template <class Function>
    void untrack(detail::PairSet<Function>& set, void* userData, Function fn) {
        if (m_owned)
            set.erase({userData, fn});
    }
    void forget() {
        m_messages.clear();
        m_events.clear();
        m_feedbacks.clear();
    }

    HalvexLinkId m_id = -1;
    bool m_owned = false;
    detail::PairSet<Halvex_MessageCallback> m_messages;
    detail::PairSet<Halvex_EventCallback> m_events;
    detail::PairSet<Halvex_FeedbackCallback> m_feedbacks;
};

struct AppProcess {
    static std::string getLocalAppName() { return detail::text(Halvex_AppProcess_getLocalAppName()); }
    static int32_t getLocalAppProcessId() { return Halvex_AppProcess_getLocalAppProcessId(); }
    static AppInfo getLocalAppInfo() { return AppInfo::getLocalAppInfo(); }

    // name=value entries split at the first "="; the first entry of a name wins.
    static std::map<std::string, std::string> getEnvironment() {
        std::map<std::string, std::string> environment;
        const char* const* entries = Halvex_AppProcess_getEnvironment();
        // Stops at the null entry that ends the array; a null array gives an empty map.
        for (; entries && *entries; ++entries) {
            const std::string entry = *entries;
            // "A=b=c" becomes A with the value "b=c", since later equals signs belong to the
            // value. An entry without any equals sign is kept as a name with an empty value.
            const size_t equals = entry.find('=');
            if (equals == std::string::npos)
                environment.emplace(entry, std::string());
            else
                environment.emplace(entry.substr(0, equals), entry.substr(equals + 1));
        }
        return environment;
    }

    // The result does not own its link, so discarding it does not stop the application. A failed
    // start puts the hub's negative code in the id, so check id() before using the link.
    static AppLink start(const AppInfo& info, const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>* environment = nullptr) {
        // Borrows pointers into the caller's strings, which outlive the call below.
        std::vector<const char*> args;
        for (const std::string& argument : arguments)
            args.push_back(argument.c_str());
        // All entries are built before any pointer is taken. Growing this vector moves its
        // strings, and pointers to short ones would be left dangling if both vectors were filled
        // in one loop.
        std::vector<std::string> envTexts;
        if (environment)
            for (const auto& [name, value] : *environment)
                envTexts.push_back(name + "=" + value);
        std::vector<const char*> env;
        for (const std::string& entry : envTexts)
            env.push_back(entry.c_str());
        // Empty lists are passed as null with a count of 0. An empty environment map therefore
        // reaches the hub exactly like no map at all.
        return AppLink(Halvex_AppProcess_start(
            info.id(), args.empty() ? nullptr : args.data(), static_cast<int32_t>(args.size()),
            env.empty() ? nullptr : env.data(), static_cast<int32_t>(env.size())));
    }
};

} // namespace HalvexClient
