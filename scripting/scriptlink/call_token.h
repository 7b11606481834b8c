#pragma once
// The script main thread and the process-wide call token. Only the thread that imported the module, or
// the thread that holds the token, calls into ZarnScript. A worker brackets its script work with
// __zrs_token__(True) and __zrs_token__(False); acquisitions nest. The main thread never waits for the
// token. Host notification 167 (Python is about to end) closes the token: from then on it is refused.

#include "platform/win/services/synch.h"
#include "platform/win/wintypes.h"

#include <atomic>

struct NotifyInfo;

namespace scriptlink {

inline constexpr DWORD kNoThread = 0xFFFFFFFF;

// The thread that ran the module start; kNoThread before.
extern std::atomic<DWORD> mainThreadId;

struct CallToken {
    std::atomic<HANDLE> handle{nullptr}; // the mutex, null until made and after closing
    std::atomic<DWORD> owner{kNoThread}; // written only by the thread that just got or gave up the mutex
    std::atomic<DWORD> count{0};         // the owner's nesting
    std::atomic<bool> closed{false};
};
extern CallToken callToken;

// Makes the token (on the main thread); false when the mutex cannot be made.
bool CreateCallToken();
// Closes it: the handle goes, the main thread becomes the recorded owner, every later acquire fails.
void CloseCallToken();
void OnHostNotification167(void* param, NotifyInfo* info);

// The two token operations; false with a Python error set. They expect the interpreter lock and give it
// up while they wait.
bool RecursiveAcquire();
bool RecursiveRelease();

// True when the calling thread may call into ZarnScript (the main thread, or the token's owner);
// otherwise false with RuntimeError "ZarnScript call is only allowed on Python main thread".
bool CheckCallThread();

} // namespace scriptlink
