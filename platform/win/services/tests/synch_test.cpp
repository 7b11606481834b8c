/*
 * Tests for the mutex calls: recursive ownership, handover between threads, abandonment, and the
 * errors for bad handles and names. Ownership belongs to a thread, so checks that need a stranger
 * run on a short-lived second thread that is joined before its result is read. Each test makes its
 * own unnamed mutex, so the tests share no state.
 */
#include "platform/win/services/synch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Waits on a fresh thread, because the calling thread may own the mutex and would then succeed at
// once. If the wait succeeds, the thread ends as owner and leaves the mutex abandoned.
DWORD WaitOn(HANDLE h, DWORD ms) {
    DWORD r = 0;
    std::thread([&] { r = WaitForSingleObject(h, ms); }).join();
    return r;
}

} // namespace

TEST(Mutex, IsRecursiveForItsOwnerAndRefusesOthers) {
    HANDLE h = CreateMutexW(nullptr, FALSE, nullptr);
    ASSERT_NE(h, nullptr);
    // Two successful waits leave a count of two, so two releases are needed below before another
    // thread can get in.
    EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitOn(h, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitOn(h, 30), WAIT_TIMEOUT);

    BOOL released = TRUE;
    std::thread([&] { released = ReleaseMutex(h); }).join();
    EXPECT_FALSE(released);
    EXPECT_TRUE(ReleaseMutex(h));
    EXPECT_EQ(WaitOn(h, 0), WAIT_TIMEOUT); // still held once
    EXPECT_TRUE(ReleaseMutex(h));
    EXPECT_FALSE(ReleaseMutex(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
    EXPECT_EQ(WaitOn(h, INFINITE), WAIT_OBJECT_0); // and that thread ends owning it
    // The helper thread ended without releasing, so this wait takes ownership but reports the
    // abandonment. The next wait after a release is an ordinary one again.
    EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_ABANDONED);
    EXPECT_TRUE(ReleaseMutex(h));
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(h));
    EXPECT_TRUE(CloseHandle(h));
}

TEST(Mutex, AWaiterGetsItWhenTheOwnerReleasesOrDies) {
    HANDLE h = CreateMutexW(nullptr, TRUE, nullptr);
    std::atomic<DWORD> got{0xDEAD};
    std::thread waiter([&] {
        got = WaitForSingleObject(h, INFINITE);
        ReleaseMutex(h);
    });
    // The main thread has owned the mutex since its creation, so the waiter cannot have stored a
    // result yet.
    EXPECT_EQ(got.load(), 0xDEADu);
    EXPECT_TRUE(ReleaseMutex(h));
    waiter.join();
    EXPECT_EQ(got.load(), WAIT_OBJECT_0);

    std::atomic<bool> owned{false};
    std::thread owner([&] {
        WaitForSingleObject(h, INFINITE);
        owned = true; // ends without releasing
    });
    owner.join();
    ASSERT_TRUE(owned);
    EXPECT_EQ(WaitForSingleObject(h, 1000), WAIT_ABANDONED);
    EXPECT_TRUE(ReleaseMutex(h));
    EXPECT_TRUE(CloseHandle(h));
}

TEST(Mutex, BadHandlesAndNamesFail) {
    EXPECT_EQ(WaitForSingleObject(nullptr, INFINITE), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(ReleaseMutex(reinterpret_cast<HANDLE>(0x7)));
    EXPECT_FALSE(CloseHandle(nullptr));
    EXPECT_EQ(CreateMutexW(nullptr, FALSE, u"Global\\token"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));

    // After the close, both a wait and a second close on the same handle value must fail.
    HANDLE h = CreateMutexW(nullptr, TRUE, nullptr);
    EXPECT_TRUE(CloseHandle(h)); // closed while owned: the handle is gone, the owner may still release
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_NE(GetCurrentThreadId(), 0u);
    EXPECT_NE(GetCurrentThreadId(), 0xFFFFFFFFu);
}
