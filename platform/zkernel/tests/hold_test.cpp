#include "platform/zkernel/hold.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

int g_live = 0;

// Records one assignment to a string so that undo and redo can be checked by its value.
class SetText : public RestoreObj {
public:
    SetText(std::string& target, std::string before, std::string after)
        : target_(target), before_(std::move(before)), after_(std::move(after)) {
        ++g_live;
    }
    ~SetText() override { --g_live; }
    void Restore(int) override {
        target_ = before_;
        theHold.Put(new SetText(target_, "noise", "noise")); // must not be recorded
    }
    void Redo() override { target_ = after_; }

private:
    std::string& target_;
    std::string before_, after_;
};

void Change(std::string& s, const std::string& to) {
    theHold.Put(new SetText(s, s, to));
    s = to;
}

class HoldTest : public ::testing::Test {
protected:
    void TearDown() override {
        theHold.Reset();
        EXPECT_EQ(g_live, 0);
    }
};

} // namespace

TEST_F(HoldTest, AcceptedChangesUndoAndRedo) {
    std::string s = "a";
    theHold.Begin();
    Change(s, "b");
    Change(s, "c");
    theHold.Accept(u"two changes");
    EXPECT_EQ(theHold.UndoCount(), 1);
    EXPECT_EQ(theHold.UndoName(), WStr(u"two changes"));

    ASSERT_TRUE(theHold.Undo());
    EXPECT_EQ(s, "a"); // newest first, back to the start
    EXPECT_FALSE(theHold.Undo());
    ASSERT_TRUE(theHold.Redo());
    EXPECT_EQ(s, "c");
    EXPECT_FALSE(theHold.Redo());

    // A new step clears what could be redone.
    ASSERT_TRUE(theHold.Undo());
    theHold.Begin();
    Change(s, "d");
    theHold.Accept(u"d");
    EXPECT_EQ(theHold.RedoCount(), 0);
}

TEST_F(HoldTest, CancelRestoresAndNestedLevelsMerge) {
    std::string s = "a";
    theHold.Begin();
    Change(s, "b");
    theHold.Begin();
    Change(s, "c");
    theHold.Accept(u"inner"); // goes into the outer level
    theHold.Cancel();
    EXPECT_EQ(s, "a");
    EXPECT_EQ(theHold.UndoCount(), 0);

    theHold.Begin();
    Change(s, "b");
    theHold.Begin();
    Change(s, "c");
    theHold.Accept(u"inner");
    theHold.Accept(u"outer");
    ASSERT_EQ(theHold.UndoCount(), 1);
    theHold.Undo();
    EXPECT_EQ(s, "a");
}

TEST_F(HoldTest, RecordsOutsideALevelOrWhileSuspendedAreDropped) {
    std::string s = "a";
    Change(s, "b"); // not holding
    EXPECT_EQ(g_live, 0);
    theHold.Begin();
    theHold.Suspend();
    EXPECT_FALSE(theHold.Holding());
    Change(s, "c");
    theHold.Resume();
    EXPECT_TRUE(theHold.Holding());
    theHold.Accept(u"empty");
    EXPECT_EQ(theHold.UndoCount(), 0); // an empty step is not kept
    EXPECT_EQ(g_live, 0);
    theHold.Put(nullptr);
}
