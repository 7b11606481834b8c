// Stand-in of the engine-management library. What it answers comes from its state file (see
// platform/zarnutil/testing/stand_in_state.h; variable KRVL_VORTH_SDK_STATE), read when it is loaded:
//   "version": [major, minor, micro]                       ([1, 2, 0])
//   "fail": {"getenginemanager": code, ...}                a call (its name without the prefix) refused
//   "manager": handle, "engine": {"handle", "type", "version", "status", "location"},
//   "constructed": handle                                  0 answers success with no object
//   "lastError": text                                      what getlasterror reports for any object
//   "locationSizes" / "lastErrorSizes": [n, m]             the needed sizes reported without a buffer
//                                                          and with one (default: the text's size + 1)
//   "terminated": false                                    texts are written without their terminator
// Every call, each release and the library's load and unload are appended to the call log, unless
// "record" is false.
// KRVL_VORTH_WITHOUT_GETENGINEMANAGER builds it short of its last entry point.

#include "platform/krvl_vorth_sdk/krvl_vorth_sdk_api.h"
#include "platform/zarnutil/testing/stand_in_state.h"

#include <algorithm>
#include <cstring>
#include <string>

// Answers the engine-management calls from one JSON snapshot, taken as the library is loaded and
// kept until it is unloaded. Each exported function goes through Call, which logs the name with
// any arguments passed to it and then picks the status. Outputs are filled from the snapshot only
// when that status is 0, except the collection functions' outputs, which are zeroed up front. No
// call changes the snapshot, so handles are echoed into the log at most and never select a
// different answer. The macro gives the functions unmangled names and keeps them exported under
// hidden default visibility.
#define KRVL_VORTH_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using nlohmann::json;

// Built on first use, which happens inside OnLoad, so it does not depend on the order in which
// static objects are initialised.
zarn_testing::StandInState& State() {
    static zarn_testing::StandInState state("KRVL_VORTH_SDK_STATE", reinterpret_cast<const void*>(&State));
    return state;
}

// The state as it was when the library was loaded: a client loads it for each request.
const json& Loaded() {
    // The static is initialised once, so a state file edited later has no effect until the library
    // is unloaded and loaded again.
    static const json loaded = State().Read();
    return loaded;
}

// The switch comes from the same snapshot as the answers, so logging cannot change between the
// load entry and later calls.
void Record(const std::string& call) {
    if (Loaded().value("record", true))
        State().Record(call);
}

// Recording here also forces the first Loaded call, which fixes the snapshot before a client can
// reach an entry point. That happens even with "record" false, because the switch itself has to be
// read.
__attribute__((constructor)) void OnLoad() {
    Record("load");
}

__attribute__((destructor)) void OnUnload() {
    Record("unload");
}

// The call's status: 0, or its code from "fail".
std::int32_t Call(const json& state, const char* name, const std::string& arguments = std::string()) {
    // Logged before the status is chosen, so a refused call shows up in the log too. A call
    // without arguments is logged as its bare name, with no trailing space.
    Record(std::string(name) + (arguments.empty() ? "" : " " + arguments));
    const json fail = state.value("fail", json::object());
    // The key is the name exactly as the callers pass it, without the krvlvorthsdk_ prefix: with
    // "fail": {"getversion": 5}, getversion answers 5 and the others 0. The contains test must
    // come first, since indexing a const json object needs the key to exist.
    return fail.is_object() && fail.contains(name) ? fail[name].get<std::int32_t>() : 0;
}

// The default stands in for the whole object and is not merged key by key. With "engine": {"type":
// 3}, the version comes from the caller's own fallback, 0, and not from the 1 given here.
json Engine(const json& state) {
    return state.value("engine", json{{"handle", 33},
                                      {"type", 1},
                                      {"version", 1},
                                      {"status", 2},
                                      {"location", "/opt/engines/default"}});
}

// Writes a text as the library does: the needed size reported call by call from `sizes`, as many bytes
// as the buffer holds, the terminator only when asked for and when it fits.
void WriteText(const json& state, const std::string& text, const char* sizesKey, std::uint32_t size,
               std::uint32_t* needed, char* buffer) {
    // With [10, 20] the call without a buffer reports 10 and the one with a buffer 20; with [10]
    // both report 10, because the index is held to the last element. An empty array counts as none
    // given. These numbers change only what is reported, not how much is copied.
    const json sizes = state.value(sizesKey, json::array());
    const int index = buffer ? 1 : 0; // the size question first, then the text
    if (needed) {
        *needed =
            sizes.is_array() && !sizes.empty()
                ? sizes[std::min<size_t>(static_cast<size_t>(index), sizes.size() - 1)].get<std::uint32_t>()
                : static_cast<std::uint32_t>(text.size() + 1);
    }
    // The needed size has been stored by now, so a pure size question ends here.
    if (!buffer || size == 0)
        return;
    // For "abc", a size of 2 writes "ab" and a size of 3 writes "abc", both without a terminator;
    // a size of 4 or more adds it. The n < size test keeps the terminator inside the buffer.
    const size_t n = std::min<size_t>(size, text.size());
    std::memcpy(buffer, text.data(), n);
    if (state.value("terminated", true) && n < size)
        buffer[n] = '\0';
}

// One number of the engine's information.
std::int32_t QueryNumber(const char* call, const char* key, KrvlVorthHandle info, std::int32_t* out) {
    // Shared by the three numeric queries. A refused call leaves the caller's variable untouched,
    // and a key absent from the engine object gives 0 with a success status.
    const json& state = Loaded();
    const std::int32_t status = Call(state, call, std::to_string(info));
    if (status == 0 && out)
        *out = Engine(state).value(key, 0);
    return status;
}

} // namespace

KRVL_VORTH_EXPORT std::int32_t krvlvorthsdk_engineinformation_querytype(KrvlVorthHandle info,
                                                                        std::int32_t* type) {
    return QueryNumber("engineinformation_querytype", "type", info, type);
}

KRVL_VORTH_EXPORT std::int32_t krvlvorthsdk_engineinformation_queryversion(KrvlVorthHandle info,
                                                                           std::int32_t* version) {
    return QueryNumber("engineinformation_queryversion", "version", info, version);
}

KRVL_VORTH_EXPORT std::int32_t krvlvorthsdk_engineinformation_querystatus(KrvlVorthHandle info,
                                                                          std::int32_t* engineStatus) {
    return QueryNumber("engineinformation_querystatus", "status", info, engineStatus);
}

KRVL_VORTH_EXPORT std::int32_t krvlvorthsdk_engineinformation_querylocation(KrvlVorthHandle info,
                                                                            std::uint32_t size,
                                                                            std::uint32_t* needed,
                                                                            char* buffer) {
    const json& state = Loaded();
    // The word "buffer" in the log entry tells a request for the text from a request for its size.
    const std::int32_t status =
        Call(state, "engineinformation_querylocation",
             std::to_string(info) + " " + std::to_string(size) + (buffer ? " buffer" : ""));
    if (status == 0)
        WriteText(state, Engine(state).value("location", ""), "locationSizes", size, needed, buffer);
    return status;
}

KRVL_VORTH_EXPORT std::int32_t krvlvorthsdk_engineinformationcollection_count(KrvlVorthHandle,
                                                                              std::uint32_t* count) {
    // Zeroed before the status is known, so a refused call also leaves 0 behind. The collection is
    // always reported as empty.
    if (count)
        *count = 0;
    return Call(Loaded(), "engineinformationcollection_count");
}

KRVL_VORTH_EXPORT std::int32_t krvlvorthsdk_engineinformationcollection_at(KrvlVorthHandle, std::uint32_t,
                                                                           KrvlVorthHandle* info) {
    // No engine is ever handed out through a collection: the handle is 0 even when the status is
    // 0.
    if (info)
        *info = 0;
    return Call(Loaded(), "engineinformationcollection_at");
}

KRVL_VORTH_EXPORT std::int32_t krvlvorthsdk_enginemanager_queryrequiredengine(KrvlVorthHandle manager,
                                                                              const char* engine,
                                                                              KrvlVorthHandle* info) {
    const json& state = Loaded();
    const std::int32_t status = Call(state, "enginemanager_queryrequiredengine",
                                     std::to_string(manager) + " " + (engine ? engine : "(null)"));
    // The requested engine name is only logged; whichever one is asked for, the same handle comes
    // back. The 0ull fallback makes value return a 64-bit number, as a handle needs.
    if (status == 0 && info)
        *info = Engine(state).value("handle", 0ull);
    return status;
}

KRVL_VORTH_EXPORT std::int32_t krvlvorthsdk_enginemanager_constructrequiredengine(KrvlVorthHandle manager,
                                                                                  std::int32_t type,
                                                                                  std::int32_t version,
                                                                                  KrvlVorthHandle* info) {
    const json& state = Loaded();
    const std::int32_t status =
        Call(state, "enginemanager_constructrequiredengine",
             std::to_string(manager) + " " + std::to_string(type) + " " + std::to_string(version));
    // The type and version asked for are only logged. Querying the new handle, 44 by default,
    // still gives the numbers of the "engine" object.
    if (status == 0 && info)
        *info = state.value("constructed", 44ull);
    return status;
}

KRVL_VORTH_EXPORT std::int32_t krvlvorthsdk_enginemanager_installengine(KrvlVorthHandle manager,
                                                                        KrvlVorthHandle info,
                                                                        const char* displayName) {
    // Installing only leaves a log entry, so a later status query gives the same answer as before.
    return Call(Loaded(), "enginemanager_installengine",
                std::to_string(manager) + " " + std::to_string(info) + " " +
                    (displayName ? displayName : "(null)"));
}

KRVL_VORTH_EXPORT std::int32_t krvlvorthsdk_enginemanager_queryengines(KrvlVorthHandle,
                                                                       KrvlVorthHandle* collection) {
    // Success comes with handle 0, meaning no collection object.
    if (collection)
        *collection = 0;
    return Call(Loaded(), "enginemanager_queryengines");
}

KRVL_VORTH_EXPORT std::int32_t krvlvorthsdk_getversion(std::uint32_t* major, std::uint32_t* minor,
                                                       std::uint32_t* micro) {
    const json& state = Loaded();
    const std::int32_t status = Call(state, "getversion");
    const json version = state.value("version", json::array({1, 2, 0}));
    // A "version" that is not an array of exactly three elements leaves the outputs as they were,
    // while the status stays 0. Each output pointer may be null on its own.
    if (status == 0 && version.is_array() && version.size() == 3) {
        if (major)
            *major = version[0].get<std::uint32_t>();
        if (minor)
            *minor = version[1].get<std::uint32_t>();
        if (micro)
            *micro = version[2].get<std::uint32_t>();
    }
    return status;
}

KRVL_VORTH_EXPORT std::int32_t krvlvorthsdk_getlasterror(KrvlVorthHandle object, std::uint32_t size,
                                                         std::uint32_t* needed, char* buffer,
                                                         std::uint8_t* truncated) {
    const json& state = Loaded();
    const std::int32_t status =
        Call(state, "getlasterror",
             std::to_string(object) + " " + std::to_string(size) + (buffer ? " buffer" : ""));
    if (status == 0) {
        const std::string text = state.value("lastError", "");
        WriteText(state, text, "lastErrorSizes", size, needed, buffer);
        // Worked out from the real text length plus its terminator, whatever "lastErrorSizes"
        // reports: for "abc", a size of 3 gives 1 and a size of 4 gives 0. A size question with
        // size 0 therefore gives 1, even for an empty text.
        if (truncated)
            *truncated = size < text.size() + 1 ? 1 : 0;
    }
    return status;
}

KRVL_VORTH_EXPORT std::int32_t krvlvorthsdk_acquireinstance(KrvlVorthHandle object) {
    // No reference count is kept; acquires and releases can only be matched up from the log.
    return Call(Loaded(), "acquireinstance", std::to_string(object));
}

KRVL_VORTH_EXPORT std::int32_t krvlvorthsdk_releaseinstance(KrvlVorthHandle object) {
    return Call(Loaded(), "releaseinstance", std::to_string(object));
}

#ifndef KRVL_VORTH_WITHOUT_GETENGINEMANAGER
// Defining the macro leaves this symbol out of the library, so looking it up by name fails while
// the other entry points still resolve.
KRVL_VORTH_EXPORT std::int32_t krvlvorthsdk_getenginemanager(const char* hostText, const char* hostDetail,
                                                             const char* language, KrvlVorthHandle* manager) {
    const json& state = Loaded();
    // The three texts are separated by bars because they may contain spaces themselves; a null one
    // is logged as "(null)".
    const std::int32_t status =
        Call(state, "getenginemanager",
             std::string(hostText ? hostText : "(null)") + " | " + (hostDetail ? hostDetail : "(null)") +
                 " | " + (language ? language : "(null)"));
    if (status == 0 && manager)
        *manager = state.value("manager", 17ull);
    return status;
}
#endif
