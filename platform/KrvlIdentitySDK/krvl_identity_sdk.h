#pragma once
// The identity library: tells its clients when the user signs in to or out of the maker's cloud service.
// Events arrive on a thread of the library.

#include "platform/KrvlIdentitySDK/KrvlIdentitySDK_export.h"

#include <cstdint>

extern "C" {

inline constexpr std::int32_t IDSDK_EVENT_LOGIN = 0;
inline constexpr std::int32_t IDSDK_EVENT_LOGOUT = 1;
inline constexpr std::int32_t IDSDK_STATUS_SUCCESS = 1000;

using idsdk_event_callback = void (*)(std::int32_t event, std::int32_t status);

// 0 on success; registering a registered callback again changes nothing.
KRVLIDENTITYSDK_EXPORT std::int32_t idsdk_add_event_callback(idsdk_event_callback callback, void* userData);
// 0 on success, 1 for a callback that is not registered.
KRVLIDENTITYSDK_EXPORT std::int32_t idsdk_remove_event_callback(idsdk_event_callback callback);

// The stand-in's own, for tests: sends one event to every registered callback from a thread of the
// library, as a sign-in or sign-out would; and waits until every event it has started sending has been
// delivered.
KRVLIDENTITYSDK_EXPORT void idsdk_standin_send_event(std::int32_t event, std::int32_t status);
KRVLIDENTITYSDK_EXPORT void idsdk_standin_wait_events();
// Sends one event to every registered callback on the calling thread, before it returns, as a sign-in
// that the library completes inside the caller's own call would.
KRVLIDENTITYSDK_EXPORT void idsdk_standin_send_event_here(std::int32_t event, std::int32_t status);

} // extern "C"
