/* Flat interface of the link hub: tokens, application directory, links, processes, the client
 * dispatcher, logging and tracing. Plain C: integers, pointers and NUL-terminated UTF-8 text only.
 * Text returned by pointer is owned by the hub; callers never free or change it. */
#ifndef HALVEX_API_H
#define HALVEX_API_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#else
#include <uchar.h>
#endif

typedef char16_t HvxWideChar; /* UTF-16 code unit */

#define HALVEX_API __attribute__((visibility("default")))

typedef int64_t HalvexInitToken; /* 1 and up; -1 means none */
typedef int64_t HalvexAppInfoId; /* position in the application directory; -1 means none */
typedef int64_t HalvexLinkId;    /* negative values are failures */
typedef void* HvxTraceLevelHandle;
typedef void* HvxTraceScopeHandle; /* null: the level was off, nothing to close */

typedef int32_t Halvex_AppLink_State;
enum {
    HALVEX_STOPPED_LINK_STATE = 0,
    HALVEX_STARTING_LINK_STATE = 1,
    HALVEX_STARTED_LINK_STATE = 2,
    HALVEX_UNKNOWN_LINK_STATE = 3
};

typedef int32_t Halvex_AppLink_Event;
enum {
    HALVEX_RAISE_LINK_EVENT = 0,
    HALVEX_LOWER_LINK_EVENT = 1,
    HALVEX_MINIMIZE_LINK_EVENT = 2,
    HALVEX_CLOSE_LINK_EVENT = 3,
    HALVEX_STATE_CHANGED_LINK_EVENT = 4
};

typedef int32_t Halvex_Log_MessageType; /* 0 error; any other value is information */
enum { HALVEX_LOG_ERROR = 0, HALVEX_LOG_INFORMATION = 1 };

enum { HVX_ARCH_X86_32 = 0, HVX_ARCH_X86_64 = 1 };

/* Every callback receives the user data it was registered with first. */
typedef void (*Halvex_LinkStartedCallback)(void* userData, HalvexLinkId link);
typedef void (*Halvex_EventCallback)(void* userData, HalvexLinkId link, Halvex_AppLink_Event event);
typedef void (*Halvex_MessageCallback)(void* userData, HalvexLinkId link, const void* data, uint64_t size);
typedef void (*Halvex_FeedbackCallback)(void* userData, HalvexLinkId link, const char* text);
typedef void (*Halvex_NotificationCallback)(void* userData);
typedef void (*Halvex_LoggingCallback)(void* userData, Halvex_Log_MessageType level, const char* text);

/* Client tokens. */
HALVEX_API HalvexInitToken Halvex_Init_initialize(const char* callerName);
HALVEX_API int32_t Halvex_Init_finalize(HalvexInitToken token);
HALVEX_API int32_t Halvex_Init_isInitialized(void);
HALVEX_API int32_t Halvex_Init_isTokenInitialized(HalvexInitToken token);

/* Application directory and descriptions. Id arrays: the total is returned, the first min(total,
 * count) ids written and the rest of the array up to count set to -1. */
HALVEX_API int64_t Halvex_AppDir_getAllInfos(HalvexAppInfoId* ids, uint64_t count);
HALVEX_API int64_t Halvex_AppDir_getAllLatestInfos(HalvexAppInfoId* ids, uint64_t count);
HALVEX_API HalvexAppInfoId Halvex_AppDir_getLatestInfo(const char* appName);
HALVEX_API const char* Halvex_AppInfo_getName(HalvexAppInfoId info);
HALVEX_API const char* Halvex_AppInfo_getStringVersion(HalvexAppInfoId info);
HALVEX_API int32_t Halvex_AppInfo_getNumericVersion(HalvexAppInfoId info, uint32_t* levels, uint64_t count);
HALVEX_API int32_t Halvex_AppInfo_getArchitecture(HalvexAppInfoId info);
HALVEX_API const char* Halvex_AppInfo_getStartWrapperPath(HalvexAppInfoId info);
HALVEX_API const char* Halvex_AppInfo_getExecutablePath(HalvexAppInfoId info);
HALVEX_API const char* Halvex_AppInfo_getIconPath(HalvexAppInfoId info);
HALVEX_API int32_t Halvex_AppInfo_isInstalled(HalvexAppInfoId info);

/* Links. Text buffers: the size the whole text needs (length + 1) is returned; a smaller buffer
 * receives a NUL-terminated prefix. Ports must lie in 0..65535. */
HALVEX_API HalvexLinkId Halvex_AppLink_getRemoteAppLink(const char* remoteAppName, const char* remoteAddress,
                                                        int32_t port);
HALVEX_API int64_t Halvex_AppLink_getExistingAppLinks(HalvexAppInfoId info, HalvexLinkId* ids,
                                                      uint64_t count);
HALVEX_API int32_t Halvex_AppLink_start(HalvexLinkId link, int32_t startupTimeoutMs);
HALVEX_API int32_t Halvex_AppLink_stop(HalvexLinkId link);
HALVEX_API Halvex_AppLink_State Halvex_AppLink_getState(HalvexLinkId link);
HALVEX_API const char* Halvex_AppLink_stateToString(int32_t value);
HALVEX_API const char* Halvex_AppLink_eventToString(int32_t value);
HALVEX_API int32_t Halvex_AppLink_getInitiator(HalvexLinkId link);
HALVEX_API uint64_t Halvex_AppLink_getRemoteAddress(HalvexLinkId link, char* buffer, uint64_t size);
HALVEX_API uint64_t Halvex_AppLink_getRemoteAppName(HalvexLinkId link, char* buffer, uint64_t size);
HALVEX_API HalvexAppInfoId Halvex_AppLink_getRemoteAppInfo(HalvexLinkId link);
HALVEX_API int32_t Halvex_AppLink_getRemoteAppProcessId(HalvexLinkId link);
/* Sending returns 1 once the frame is taken (not yet read by the peer) and 0 when the link is not
 * started, or when it already holds 32 MiB that its peer has not read yet; the client's log says so
 * once until the peer catches up. A frame is always taken while nothing waits, whatever its size. */
HALVEX_API int32_t Halvex_AppLink_sendEvent(HalvexLinkId link, Halvex_AppLink_Event event);
HALVEX_API int32_t Halvex_AppLink_sendMessage(HalvexLinkId link, const void* data, uint64_t size);
HALVEX_API int32_t Halvex_AppLink_sendFeedback(HalvexLinkId link, const char* text);
HALVEX_API int32_t Halvex_AppLink_addEventCallback(HalvexLinkId link, void* userData,
                                                   Halvex_EventCallback fn);
HALVEX_API int32_t Halvex_AppLink_removeEventCallback(HalvexLinkId link, void* userData,
                                                      Halvex_EventCallback fn);
HALVEX_API int32_t Halvex_AppLink_addMessageCallback(HalvexLinkId link, void* userData,
                                                     Halvex_MessageCallback fn);
HALVEX_API int32_t Halvex_AppLink_removeMessageCallback(HalvexLinkId link, void* userData,
                                                        Halvex_MessageCallback fn);
HALVEX_API int32_t Halvex_AppLink_addFeedbackCallback(HalvexLinkId link, void* userData,
                                                      Halvex_FeedbackCallback fn);
HALVEX_API int32_t Halvex_AppLink_removeFeedbackCallback(HalvexLinkId link, void* userData,
                                                         Halvex_FeedbackCallback fn);
HALVEX_API int32_t Halvex_AppLink_addLinkStartedCallback(void* userData, Halvex_LinkStartedCallback fn);
HALVEX_API int32_t Halvex_AppLink_removeLinkStartedCallback(void* userData, Halvex_LinkStartedCallback fn);
/* 1 when the server is listening, 0 when it could not start. */
HALVEX_API int32_t Halvex_AppLink_startServer(void);
HALVEX_API int32_t Halvex_AppLink_startServerOnPort(int32_t port);
HALVEX_API void Halvex_AppLink_stopServer(void);
HALVEX_API int32_t Halvex_AppLink_isServerRunning(void);

/* The calling process and starting applications. Start results: a link id, or -1 unknown
 * application, -2 start wrapper or executable missing, -3 not executable, -4 start failed. */
HALVEX_API HalvexAppInfoId Halvex_AppProcess_getLocalAppInfo(void);
HALVEX_API const char* Halvex_AppProcess_getLocalAppName(void);
HALVEX_API int32_t Halvex_AppProcess_getLocalAppProcessId(void);
HALVEX_API const char* const* Halvex_AppProcess_getEnvironment(void);
HALVEX_API HalvexLinkId Halvex_AppProcess_start(HalvexAppInfoId info, const char* const* args,
                                                int32_t argCount, const char* const* env, int32_t envCount);

/* Queued link callbacks run on the thread that dispatches, while a notification callback is set. */
HALVEX_API int32_t Halvex_Dispatcher_setNotificationCallback(void* userData, Halvex_NotificationCallback fn);
HALVEX_API int32_t Halvex_Dispatcher_clearNotificationCallback(void* userData,
                                                               Halvex_NotificationCallback fn);
HALVEX_API int32_t Halvex_Dispatcher_dispatch(void);

/* The hub's log messages go to this callback instead of the trace while it is set. */
HALVEX_API int32_t Halvex_Log_setLoggingCallback(void* userData, Halvex_LoggingCallback fn);
HALVEX_API int32_t Halvex_Log_clearLoggingCallback(void* userData, Halvex_LoggingCallback fn);

/* Tracing into the hub's trace output. */
HALVEX_API extern HvxTraceLevelHandle HvxTrace_MainTraceLevel;
HALVEX_API HvxTraceLevelHandle HvxTrace_registerLevel(const char* name, const char* file);
HALVEX_API int32_t HvxTrace_isEnabled(HvxTraceLevelHandle level);
HALVEX_API HvxTraceScopeHandle HvxTrace_entering(HvxTraceLevelHandle level, const char* functionName,
                                                 const char* file, int32_t line);
HALVEX_API void HvxTrace_exiting(HvxTraceScopeHandle scope);
HALVEX_API void HvxTrace_print(const char* file, int32_t line, const char* message);
HALVEX_API void HvxTrace_printFormatMsg(const char* file, int32_t line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
HALVEX_API void HvxTrace_printWide(const char* file, int32_t line, const HvxWideChar* message);

#ifdef __cplusplus
}
#endif

#endif
