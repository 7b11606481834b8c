/*
 * Checks how notification callbacks are registered, called and removed. The callbacks append short
 * texts to one global log, and the tests compare it with an expected list, so both order and count
 * matter. The registry is shared by the process, so whatever a test registers has to be taken out
 * again before the next test runs.
 */
#include "platform/zkernel/notify.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_calls;

struct Tag {
    std::string name;
};

// Builds entries such as "a:6:x" from the tag, the code and the optional text. The casts need
// param to point to a Tag and a non-null callParam to point to a std::string.
void Record(void* param, NotifyInfo* info) {
    g_calls.push_back(static_cast<Tag*>(param)->name + ":" + std::to_string(info->intcode) +
                      (info->callParam ? ":" + *static_cast<std::string*>(info->callParam) : ""));
}

// The address of a tag is part of the registration, so one function with &a and &b counts as two
// callbacks.
Tag a{"a"}, b{"b"};

class NotifyTest : public ::testing::Test {
protected:
    void SetUp() override { g_calls.clear(); }
    void TearDown() override {
        UnRegisterNotification(Record, &a);
        UnRegisterNotification(Record, &b);
    }
};

} // namespace

TEST_F(NotifyTest, BroadcastReachesTheCallbacksOfItsCode) {
    EXPECT_EQ(RegisterNotification(Record, &a, 6), 1);
    EXPECT_EQ(RegisterNotification(Record, &a, 6), 1); // kept once
    EXPECT_EQ(RegisterNotification(Record, &b, 6), 1);
    EXPECT_EQ(RegisterNotification(Record, &a, 8), 1);
    EXPECT_EQ(RegisterNotification(nullptr, &a, 8), 0);
    std::string what = "x";
    BroadcastNotification(6, &what);
    BroadcastNotification(8);
    // Nobody listens to code 99, so it adds nothing to the log.
    BroadcastNotification(99);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a:6:x", "b:6:x", "a:8"}));

    g_calls.clear();
    EXPECT_EQ(UnRegisterNotification(Record, &a, 6), 1);
    EXPECT_EQ(UnRegisterNotification(Record, &a, 6), 0);
    BroadcastNotification(6);
    BroadcastNotification(8);
    // Code 6 was already removed for a, so one registration under code 8 is left and the result is
    // 1.
    EXPECT_EQ(UnRegisterNotification(Record, &a), 1); // every code
    BroadcastNotification(8);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"b:6", "a:8"}));
}

namespace {
// Edits the list of code 18 while that code is being broadcast. In the second broadcast the
// removal finds nothing and the registration is a duplicate, so "a:18" is logged once.
void RemovesB(void*, NotifyInfo*) {
    g_calls.push_back("remover");
    UnRegisterNotification(Record, &b, 18);
    RegisterNotification(Record, &a, 18);
}
} // namespace

TEST_F(NotifyTest, ChangesDuringABroadcastTakeEffectSafely) {
    RegisterNotification(RemovesB, nullptr, 18);
    RegisterNotification(Record, &b, 18);
    BroadcastNotification(18); // b was removed before its turn, a added for the next broadcast
    EXPECT_EQ(g_calls, (std::vector<std::string>{"remover"}));
    g_calls.clear();
    BroadcastNotification(18);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"remover", "a:18"}));
    // The fixture removes only Record, so this callback has to be taken out here.
    UnRegisterNotification(RemovesB, nullptr);
}
