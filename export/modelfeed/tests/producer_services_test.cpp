/*
 * Checks the state that the whole process shares: the id counter, the recursive lock, and the
 * context. The lock and context tests ask again from a second thread, since an answer on the same
 * thread would not show that the state is shared.
 */
#include "export/modelfeed/producer_services.h"
#include "export/modelfeed/qvx_zarn_file.h"
#include "platform/qvx/api/exceptions.h"

#include <gtest/gtest.h>

#include <future>

using namespace QVX;

// Runs first in its own process (one test case per process), so the counter starts at 0.
TEST(ProducerServices, IdsCountUpFromOneInDecimal) {
    EXPECT_EQ(NewObjectId(), UTF8String("1"));
    EXPECT_EQ(NewObjectId(), UTF8String("2"));
    EXPECT_EQ(NewObjectId(), UTF8String("3"));
}

TEST(ProducerServices, AnErrorLeavesTheLockReleasedAndIsTheProducers) {
    try {
        std::lock_guard outer(ProducerLock());
        std::lock_guard again(ProducerLock()); // the same thread may take it twice
        ThrowProducerError("Invalid polygon index.");
    } catch (const GeneralException& error) {
        EXPECT_STREQ(error.what(), "Invalid polygon index.");
        EXPECT_EQ(error.Reporter(), kRoleProducer);
    }
    // The try must come from another thread: the lock is recursive, so this thread would get it
    // even if the unwinding had left a hold behind.
    auto other = std::async(std::launch::async, [] {
        const bool taken = ProducerLock().try_lock();
        if (taken)
            ProducerLock().unlock();
        return taken;
    });
    EXPECT_TRUE(other.get());
}

TEST(ProducerServices, TheContextIsMadeOnceForTheProcess) {
    IwContext* first = QvxZarnFile::GetContext();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(QvxZarnFile::GetContext(), first);
    auto other = std::async(std::launch::async, [] { return QvxZarnFile::GetContext(); });
    EXPECT_EQ(other.get(), first);
}
