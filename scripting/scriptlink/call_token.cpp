/*
 * Lets one worker thread at a time call into ZarnScript, using a Windows mutex together with an
 * owner id and a nesting count. The main thread passes through every acquire, release and check
 * without touching them, so mainThreadId has to be set before these are used. The token must be
 * created before a worker acquires it. Closing is final: the closed flag is never taken back.
 */
#include "scripting/scriptlink/call_token.h"

#include "platform/ZARNScrpt/thread_locals.h"
#include "platform/zkernel/notify.h"
#include "scripting/scriptlink/python_api.h"

namespace scriptlink {

std::atomic<DWORD> mainThreadId{kNoThread};
CallToken callToken;

namespace {

// A waiter looks this often whether the token was closed meanwhile.
constexpr DWORD kWaitSliceMs = 50;

constexpr const char* kUnmatched = "unmatched RecursiveAcquire and RecursiveRelease.";
constexpr const char* kClosed = "the ZarnScript call token is closed: the host's Python is ending";

bool OnMainThread() {
    return GetCurrentThreadId() == mainThreadId.load();
}

} // namespace

bool CreateCallToken() {
    if (callToken.handle.load())
        return true;
    HANDLE handle = CreateMutexW(nullptr, FALSE, nullptr);
    if (!handle)
        return false;
    callToken.handle.store(handle);
    return true;
}

void CloseCallToken() {
    // Set before the handle goes, so that waiting threads stop waiting on it.
    callToken.closed.store(true);
    // The exchange leaves null behind, so a second close finds nothing to close.
    if (HANDLE handle = callToken.handle.exchange(nullptr))
        CloseHandle(handle);
    callToken.count.store(0);
    callToken.owner.store(mainThreadId.load());
}

void OnHostNotification167(void*, NotifyInfo*) {
    UnRegisterNotification(OnHostNotification167, nullptr, NOTIFY_PYTHON_SHUTDOWN);
    CloseCallToken();
}

bool RecursiveAcquire() {
    if (OnMainThread())
        return true; // the main thread never takes the token
    const DWORD self = GetCurrentThreadId();
    // Only the thread itself stores its own id as a worker owner, so a match cannot change under
    // it except by closing.
    if (callToken.owner.load() == self && !callToken.closed.load()) {
        callToken.count.fetch_add(1);
        return true;
    }
    if (callToken.closed.load()) {
        PyErr_SetString(PyExc_RuntimeError, kClosed);
        return false;
    }
    init_thread_locals()->pendingInterrupts = 0;
    HANDLE handle = callToken.handle.load();
    DWORD result = WAIT_TIMEOUT;
    PyThreadState* saved = PyEval_SaveThread(); // never wait with the interpreter lock held
    while (result == WAIT_TIMEOUT && !callToken.closed.load())
        result = WaitForSingleObject(handle, kWaitSliceMs);
    PyEval_RestoreThread(saved);
    const bool got = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED; // abandoned: its owner died
    // Looked at again because closing can fall between the last look and getting the mutex; the
    // mutex is then handed back and the call refused.
    if (callToken.closed.load()) {
        if (got)
            ReleaseMutex(handle);
        PyErr_SetString(PyExc_RuntimeError, kClosed);
        return false;
    }
    if (!got) {
        PyErr_SetString(PyExc_RuntimeError, "waiting for the ZarnScript call token failed");
        return false;
    }
    callToken.owner.store(self);
    callToken.count.store(1);
    return true;
}

bool RecursiveRelease() {
    if (OnMainThread())
        return true;
    // Closing records the main thread as owner, so a worker that releases after that ends up here
    // too.
    if (callToken.owner.load() != GetCurrentThreadId()) {
        PyErr_SetString(PyExc_RuntimeError, kUnmatched);
        return false;
    }
    // fetch_sub returns the count before the subtraction: at nesting 2 it returns 2 and the mutex
    // is kept, at 1 this was the outermost release.
    if (callToken.count.fetch_sub(1) == 1) {
        // Given up before the mutex, so that the next owner's id is never overwritten.
        callToken.owner.store(kNoThread);
        if (HANDLE handle = callToken.handle.load())
            ReleaseMutex(handle);
    }
    return true;
}

bool CheckCallThread() {
    const DWORD self = GetCurrentThreadId();
    if (self == mainThreadId.load() || (callToken.owner.load() == self && !callToken.closed.load()))
        return true;
    PyErr_SetString(PyExc_RuntimeError, "ZarnScript call is only allowed on Python main thread");
    return false;
}

} // namespace scriptlink
