// Links to other applications: creating and finding them, starting and stopping, sending, the
// client's callbacks and the link server.

#include "halvex/hub/src/api/callerMemory.h"
#include "halvex/hub/src/api/exportFrame.h"
#include "halvex/hub/src/api/hubLayers.h"
#include "halvex/hub/src/logging/lgLog.h"

#include <string>

using namespace Corvane;

namespace {

const LgTraceLevel* const kApiLevel = registerTraceLevel("HalvexApi", __FILE__);

// The layers are fetched anew on each call because bindHubLayers can swap them. Call this only
// inside a runExport or runVoidExport body: with no link layer bound, most operations throw, and
// the wrapper turns that into the export's failure value.
AppLinkLayer& links() {
    return *hubLayers().links;
}

// Resolves the id and runs op on the link, held for the whole call; else the not-found value.
template <class Op, class Result = std::invoke_result_t<Op&, AppLinkView&>>
Result onLink(HalvexLinkId id, bool traceMissing, std::type_identity_t<Result> notFound, Op op) {
    // This shared reference keeps the link alive until op returns, even if the layer drops the
    // link from its lookup meanwhile.
    const std::shared_ptr<AppLinkView> link = links().findAppLink(id);
    if (!link) {
        // getState and sendMessage pass false here, so an unknown id leaves no trace line from
        // them.
        if (traceMissing)
            traceLine(kApiLevel, "Link not found.");
        // type_identity_t keeps notFound out of template deduction, so Result is what op returns
        // and a plain -1 or 0 converts to it.
        return notFound;
    }
    return op(*link);
}

// Exports that use -1 for a missing link or an error keep 0 for a link that was found but refused
// the operation.
int32_t asStatus(bool result) {
    return result ? 1 : 0;
}

// The test must run on the 32-bit value, before the cast to uint16_t: 65536 would wrap to 0, which
// startServer reads as "let the system choose", and -1 would become 65535.
bool isPort(int32_t port) {
    return port >= 0 && port <= 65535;
}

void logBadPort(const char* exportName, int32_t port) {
    LgLog::log(LgLog::Error,
               std::string(exportName) + ": port " + std::to_string(port) + " is outside 0..65535.");
}

} // namespace

extern "C" {

HalvexLinkId Halvex_AppLink_getRemoteAppLink(const char* remoteAppName, const char* remoteAddress,
                                             int32_t port) {
    return runExport(__func__, nullptr, -1, [&]() -> HalvexLinkId {
        if (!isPort(port)) {
            // The name is written out because __func__ inside the lambda would give the lambda's
            // call operator, not the export.
            logBadPort("Halvex_AppLink_getRemoteAppLink", port);
            return -1;
        }
        return links().create(remoteAppName, remoteAddress, static_cast<uint16_t>(port));
    });
}

int64_t Halvex_AppLink_getExistingAppLinks(HalvexAppInfoId info, HalvexLinkId* ids, uint64_t count) {
    return runExport(__func__, kApiLevel, 0, [&] {
        // The ids are a snapshot. A link may be gone by the time the client uses its id, so the
        // other exports resolve the id again and can still report it as not found.
        const std::vector<HalvexLinkId> existing = links().getExistingAppLinks(info);
        traceLine(kApiLevel, "appLinks.size(): ", existing.size());
        return fillIdArray(existing, ids, count);
    });
}

// Returns 1 when the link reports success, 0 when its start returns false, and -1 when the id is
// unknown or something throws. The timeout goes to the link unchecked.
int32_t Halvex_AppLink_start(HalvexLinkId link, int32_t startupTimeoutMs) {
    return runExport(__func__, kApiLevel, -1, [&] {
        traceLine(kApiLevel, "appLink: ", link);
        return onLink(link, true, -1, [&](AppLinkView& l) { return asStatus(l.start(startupTimeoutMs)); });
    });
}

int32_t Halvex_AppLink_stop(HalvexLinkId link) {
    return runExport(__func__, kApiLevel, -1, [&] {
        traceLine(kApiLevel, "appLink: ", link);
        return onLink(link, true, -1, [](AppLinkView& l) { return asStatus(l.stop()); });
    });
}

// An unknown id and an exception both give HALVEX_UNKNOWN_LINK_STATE, so the client cannot tell
// them apart from the result. The states a link itself reports are 0 to 2.
Halvex_AppLink_State Halvex_AppLink_getState(HalvexLinkId link) {
    return runExport(__func__, nullptr, HALVEX_UNKNOWN_LINK_STATE, [&] {
        return onLink(link, false, HALVEX_UNKNOWN_LINK_STATE, [](AppLinkView& l) { return l.getState(); });
    });
}

// Takes a plain integer so that values outside the enum can be answered too. The texts are string
// literals: the client may keep the pointer and must not free it.
const char* Halvex_AppLink_stateToString(int32_t value) {
    return runExport(__func__, nullptr, "", [&]() -> const char* {
        static const char* const kTexts[] = {"HALVEX_STOPPED_LINK_STATE", "HALVEX_STARTING_LINK_STATE",
                                             "HALVEX_STARTED_LINK_STATE", "HALVEX_UNKNOWN_LINK_STATE"};
        // The order of kTexts must follow the enum's values, and the bound must grow with the
        // table. With four entries, 2 gives the started text, while 4 and -1 give the fallback
        // instead of reading outside the array.
        return value >= 0 && value < 4 ? kTexts[value] : "HALVEX_UNKNOWN_VALUE_FOR_enum Halvex_AppLink_State";
    });
}

const char* Halvex_AppLink_eventToString(int32_t value) {
    return runExport(__func__, nullptr, "", [&]() -> const char* {
        static const char* const kTexts[] = {"HALVEX_RAISE_LINK_EVENT", "HALVEX_LOWER_LINK_EVENT",
                                             "HALVEX_MINIMIZE_LINK_EVENT", "HALVEX_CLOSE_LINK_EVENT",
                                             "HALVEX_STATE_CHANGED_LINK_EVENT"};
        // As with the states, position is value: 4 picks the state-changed text, and 5 is the
        // first value to get the fallback.
        return value >= 0 && value < 5 ? kTexts[value] : "HALVEX_UNKNOWN_VALUE_FOR_enum Halvex_AppLink_Event";
    });
}

// 3 stands for an unknown link or an error, because the link's own answers take 0 to 2, where 2
// already means no connection.
int32_t Halvex_AppLink_getInitiator(HalvexLinkId link) {
    return runExport(__func__, kApiLevel, 3, [&] {
        traceLine(kApiLevel, "appLink: ", link);
        return onLink(link, true, 3, [](AppLinkView& l) { return l.getInitiator(); });
    });
}

// The link returns its address as a temporary string, so the text has to be copied into the
// client's buffer before the call ends; no pointer into the hub is handed out. An unknown link
// gives 0.
uint64_t Halvex_AppLink_getRemoteAddress(HalvexLinkId link, char* buffer, uint64_t size) {
    return runExport(__func__, kApiLevel, 0, [&] {
        traceLine(kApiLevel, "appLink: ", link);
        return onLink(link, true, uint64_t{0},
                      [&](AppLinkView& l) { return copyToBuffer(l.getRemoteAddress(), buffer, size); });
    });
}

uint64_t Halvex_AppLink_getRemoteAppName(HalvexLinkId link, char* buffer, uint64_t size) {
    return runExport(__func__, kApiLevel, 0, [&] {
        traceLine(kApiLevel, "appLink: ", link);
        return onLink(link, true, uint64_t{0},
                      [&](AppLinkView& l) { return copyToBuffer(l.getRemoteAppName(), buffer, size); });
    });
}

HalvexAppInfoId Halvex_AppLink_getRemoteAppInfo(HalvexLinkId link) {
    return runExport(__func__, kApiLevel, -1, [&] {
        traceLine(kApiLevel, "appLink: ", link);
        return onLink(link, true, HalvexAppInfoId{-1}, [](AppLinkView& l) -> HalvexAppInfoId {
            // A link can lack a description of its remote application. That gives -1 just like an
            // unknown link, but only the unknown link is traced.
            const AppInfoView* info = l.getRemoteAppInfo();
            return info ? hubLayers().directory->getAppInfoId(info) : -1;
        });
    });
}

int32_t Halvex_AppLink_getRemoteAppProcessId(HalvexLinkId link) {
    return runExport(__func__, kApiLevel, -1, [&] {
        traceLine(kApiLevel, "appLink: ", link);
        return onLink(link, true, -1, [](AppLinkView& l) { return l.getRemoteAppProcessId(); });
    });
}

// Failure here is 0, not the -1 of sendMessage and sendFeedback, so a refused event and an unknown
// link look the same to the client.
int32_t Halvex_AppLink_sendEvent(HalvexLinkId link, Halvex_AppLink_Event event) {
    return runExport(__func__, kApiLevel, 0, [&] {
        return onLink(link, true, 0, [&](AppLinkView& l) { return asStatus(l.sendEvent(event)); });
    });
}

int32_t Halvex_AppLink_sendMessage(HalvexLinkId link, const void* data, uint64_t size) {
    return runExport(__func__, nullptr, -1, [&] {
        // Null data is refused before the link is looked up, even when size is 0.
        if (!data)
            return -1;
        return onLink(link, false, -1, [&](AppLinkView& l) { return asStatus(l.sendMessage(data, size)); });
    });
}

int32_t Halvex_AppLink_sendFeedback(HalvexLinkId link, const char* text) {
    return runExport(__func__, kApiLevel, -1, [&] {
        // Only null is refused; an empty text still goes to the link.
        if (!text)
            return -1;
        return onLink(link, true, -1, [&](AppLinkView& l) { return asStatus(l.sendFeedback(text)); });
    });
}

// A null function is refused at registration: the link layer would call it later, on its own thread.
int32_t Halvex_AppLink_addEventCallback(HalvexLinkId link, void* userData, Halvex_EventCallback fn) {
    // The link is resolved before fn is tested: a null function gives 0 on a known link but -1 on
    // an unknown one. The short-circuit keeps the null from reaching the layer.
    return runExport(__func__, kApiLevel, -1, [&] {
        return onLink(link, true, -1,
                      [&](AppLinkView& l) { return asStatus(fn && l.addEventCallback(userData, fn)); });
    });
}

// The client passes the userData and function it registered with. Null is not filtered here, since
// the matching add export never registers a null function.
int32_t Halvex_AppLink_removeEventCallback(HalvexLinkId link, void* userData, Halvex_EventCallback fn) {
    return runExport(__func__, kApiLevel, -1, [&] {
        return onLink(link, true, -1,
                      [&](AppLinkView& l) { return asStatus(l.removeEventCallback(userData, fn)); });
    });
}

// Results are those of addEventCallback: 0 for a null function or a refusal by the link, -1 for an
// unknown link or an error.
int32_t Halvex_AppLink_addMessageCallback(HalvexLinkId link, void* userData, Halvex_MessageCallback fn) {
    return runExport(__func__, kApiLevel, -1, [&] {
        return onLink(link, true, -1,
                      [&](AppLinkView& l) { return asStatus(fn && l.addMessageCallback(userData, fn)); });
    });
}

int32_t Halvex_AppLink_removeMessageCallback(HalvexLinkId link, void* userData, Halvex_MessageCallback fn) {
    return runExport(__func__, kApiLevel, -1, [&] {
        return onLink(link, true, -1,
                      [&](AppLinkView& l) { return asStatus(l.removeMessageCallback(userData, fn)); });
    });
}

int32_t Halvex_AppLink_addFeedbackCallback(HalvexLinkId link, void* userData, Halvex_FeedbackCallback fn) {
    return runExport(__func__, kApiLevel, -1, [&] {
        return onLink(link, true, -1,
                      [&](AppLinkView& l) { return asStatus(fn && l.addFeedbackCallback(userData, fn)); });
    });
}

int32_t Halvex_AppLink_removeFeedbackCallback(HalvexLinkId link, void* userData, Halvex_FeedbackCallback fn) {
    return runExport(__func__, kApiLevel, -1, [&] {
        return onLink(link, true, -1,
                      [&](AppLinkView& l) { return asStatus(l.removeFeedbackCallback(userData, fn)); });
    });
}

// This callback belongs to the link layer and not to one link, so there is no id to resolve and no
// -1: a null function, a refusal and an exception all give 0.
int32_t Halvex_AppLink_addLinkStartedCallback(void* userData, Halvex_LinkStartedCallback fn) {
    return runExport(__func__, nullptr, 0,
                     [&] { return asStatus(fn && links().addLinkStartedCallback(userData, fn)); });
}

int32_t Halvex_AppLink_removeLinkStartedCallback(void* userData, Halvex_LinkStartedCallback fn) {
    return runExport(__func__, nullptr, 0,
                     [&] { return asStatus(links().removeLinkStartedCallback(userData, fn)); });
}

// Port 0 leaves the choice to the system, so this equals calling Halvex_AppLink_startServerOnPort
// with 0, which isPort accepts.
int32_t Halvex_AppLink_startServer(void) {
    return runExport(__func__, nullptr, 0, [] { return asStatus(links().startServer(0)); });
}

int32_t Halvex_AppLink_startServerOnPort(int32_t port) {
    return runExport(__func__, nullptr, 0, [&] {
        if (!isPort(port)) {
            logBadPort("Halvex_AppLink_startServerOnPort", port);
            // A port out of range returns the same 0 as a server that did not start; only the
            // error log tells them apart.
            return 0;
        }
        return asStatus(links().startServer(static_cast<uint16_t>(port)));
    });
}

void Halvex_AppLink_stopServer(void) {
    runVoidExport(__func__, nullptr, [] { links().stopServer(); });
}

int32_t Halvex_AppLink_isServerRunning(void) {
    return runExport(__func__, nullptr, 0, [] { return asStatus(links().isServerRunning()); });
}

} // extern "C"
