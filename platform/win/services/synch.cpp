#include "platform/win/services/synch.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <set>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace {

thread_local DWORD t_lastError = static_cast<DWORD>(ERROR_SUCCESS);

// A robust recursive mutex. Its memory must outlive every thread that owns it: a thread that ends while
// owning it has its death written into the mutex by the kernel. So an owner holds the object itself.
struct MutexObject {
    pthread_mutex_t mutex;
    std::atomic<DWORD> owner{0};
    int depth = 0;                     // the owner's recursion; changed by the owner only
    std::shared_ptr<MutexObject> held; // set by the owner while it owns the mutex

    MutexObject() {
        pthread_mutexattr_t attr;
        pthread_mutexattr_init(&attr);
        pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
        pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
        pthread_mutex_init(&mutex, &attr);
        pthread_mutexattr_destroy(&attr);
    }
    ~MutexObject();
    MutexObject(const MutexObject&) = delete;
    MutexObject& operator=(const MutexObject&) = delete;
};

struct HandleTable {
    std::mutex lock;
    std::unordered_map<std::uintptr_t, std::shared_ptr<MutexObject>> handles;
    std::uintptr_t next = 0x104;
    // Every object alive, including those only a dead owner still holds.
    std::set<MutexObject*> alive;
};

HandleTable& Table() {
    static HandleTable* table = new HandleTable; // used until the last thread ends
    return *table;
}

MutexObject::~MutexObject() {
    pthread_mutex_destroy(&mutex);
    HandleTable& table = Table();
    std::lock_guard guard(table.lock);
    table.alive.erase(this);
}

std::shared_ptr<MutexObject> Lookup(HANDLE handle) {
    HandleTable& table = Table();
    std::lock_guard guard(table.lock);
    const auto it = table.handles.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == table.handles.end() ? nullptr : it->second;
}

// The caller now owns the mutex, once more or for the first time.
void Owned(const std::shared_ptr<MutexObject>& object, bool fresh) {
    if (fresh || object->depth == 0) {
        object->depth = 1;
        object->held = object;
        object->owner.store(GetCurrentThreadId(), std::memory_order_relaxed);
    } else {
        ++object->depth;
    }
}

} // namespace

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name) {
    if (name && *name) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    try {
        auto object = std::make_shared<MutexObject>();
        if (initialOwner) {
            // Owned before anyone can see it, so no wait happens under the table's lock.
            pthread_mutex_lock(&object->mutex);
            Owned(object, true);
        }
        HandleTable& table = Table();
        std::lock_guard guard(table.lock);
        const std::uintptr_t handle = table.next;
        table.next += 4;
        table.handles.emplace(handle, object);
        table.alive.insert(object.get());
        return reinterpret_cast<HANDLE>(handle);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    const std::shared_ptr<MutexObject> object = Lookup(handle);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    int r;
    if (milliseconds == INFINITE) {
        r = pthread_mutex_lock(&object->mutex);
    } else if (milliseconds == 0) {
        r = pthread_mutex_trylock(&object->mutex);
    } else {
#if defined(__SANITIZE_THREAD__)
        // The thread sanitizer does not see a timed lock that takes over from a dead owner; polling
        // with trylock, which it does see, behaves the same.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while ((r = pthread_mutex_trylock(&object->mutex)) == EBUSY &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
#else
        timespec until{};
        clock_gettime(CLOCK_REALTIME, &until);
        until.tv_sec += milliseconds / 1000;
        until.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
        if (until.tv_nsec >= 1000000000L) {
            ++until.tv_sec;
            until.tv_nsec -= 1000000000L;
        }
        r = pthread_mutex_timedlock(&object->mutex, &until);
#endif
    }
    switch (r) {
    case 0:
        Owned(object, false);
        return WAIT_OBJECT_0;
    case EOWNERDEAD:
        // The owner ended without releasing: the mutex is the caller's now, abandoned.
        pthread_mutex_consistent(&object->mutex);
        Owned(object, true);
        return WAIT_ABANDONED;
    case EBUSY:
    case ETIMEDOUT:
        return WAIT_TIMEOUT;
    default:
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
}

BOOL ReleaseMutex(HANDLE handle) {
    const std::shared_ptr<MutexObject> object = Lookup(handle);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (object->owner.load(std::memory_order_relaxed) != GetCurrentThreadId()) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    std::shared_ptr<MutexObject> last;
    if (--object->depth == 0) {
        object->owner.store(0, std::memory_order_relaxed);
        last = std::move(object->held);
    }
    pthread_mutex_unlock(&object->mutex);
    return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
    std::shared_ptr<MutexObject> object;
    {
        HandleTable& table = Table();
        std::lock_guard guard(table.lock);
        const auto it = table.handles.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it == table.handles.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        object = std::move(it->second);
        table.handles.erase(it);
    }
    return TRUE;
}

DWORD GetCurrentThreadId() {
    thread_local const DWORD id = static_cast<DWORD>(syscall(SYS_gettid));
    return id;
}

DWORD GetLastError() {
    return t_lastError;
}

void SetLastError(DWORD code) {
    t_lastError = code;
}
