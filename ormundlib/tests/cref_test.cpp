/*
 * Checks that a CRef shares a CVal node by counting its handles and deletes the node when the last
 * one goes. Probe nodes make each deletion visible, so the tests can copy, assign and drop handles
 * and compare the number of deaths after each step. The rest covers handle identity against equal
 * contents, the constructors that build a node from a value, and an assignment whose source lies
 * inside the node being released.
 */
#include "ormundlib/value/CVal.h"

#include <gtest/gtest.h>

using namespace NOMD;

namespace {

// Tells when the handles let a node go.
class Probe : public CVal {
public:
    // Only a reference to the counter is kept, so the counter has to outlive every handle to the
    // probe.
    explicit Probe(int& deaths) : CVal(VT_TABLE, none), deaths(deaths) {}
    ~Probe() override { ++deaths; }

private:
    int& deaths;
};

} // namespace

TEST(CRef, EmptyHandles) {
    CRef empty;
    EXPECT_FALSE(empty.IsValid());
    EXPECT_EQ(empty.GetPtr(), nullptr);
    CRef copy = empty;
    CRef other;
    EXPECT_TRUE(copy == empty);
    EXPECT_TRUE(other == empty); // two empty handles are equal
}

TEST(CRef, LastHandleDeletesTheNode) {
    int deaths = 0;
    auto first = std::make_unique<CRef>(new Probe(deaths));
    CRef copy = *first;
    first.reset();
    EXPECT_EQ(deaths, 0);
    EXPECT_TRUE(copy.IsValid());
    copy = CRef();
    EXPECT_EQ(deaths, 1);
}

TEST(CRef, AssignmentsKeepTheCountRight) {
    int deaths = 0;
    {
        CRef a(new Probe(deaths));
        CRef b = a;
        a = a; // self-assignment
        a = b; // same node
        b = a;
        EXPECT_EQ(deaths, 0);
        CRef c(new Probe(deaths));
        c = a; // c's own node goes
        EXPECT_EQ(deaths, 1);
        // c still holds the first node, so emptying a and b deletes nothing. The second death
        // comes when c leaves the scope.
        a = CRef();
        b = CRef();
        EXPECT_EQ(deaths, 1);
    }
    EXPECT_EQ(deaths, 2);
}

TEST(CRef, EqualContentsAreDifferentHandles) {
    const CRef a(5, none), b(5, none);
    // Handles compare by node, while the dereferenced nodes compare by content.
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(*a == *b);
    EXPECT_TRUE(a != b);
}

TEST(CRef, TypedConstructors) {
    EXPECT_EQ(CRef(2.5, none)->GetType(), VT_DOUBLE);
    EXPECT_EQ(CRef(2.5f, none)->GetType(), VT_FLOAT);
    EXPECT_EQ(CRef(true, none)->GetType(), VT_BOOL);
    EXPECT_EQ(CRef("text", none)->GetString(), "text");
    EXPECT_EQ(CRef(std::vector<int>{1, 2}, addDefault)->GetProps(), addDefault);
    EXPECT_EQ(CRef(std::vector<std::string>{"a"}, none)->GetType(), VT_STRINGS);
    EXPECT_EQ(CRef(CMatrix3().Identity(), none)->GetMatrix3D(), CMatrix3().Identity());
    EXPECT_EQ(CRef(CBox2D(0, 1, 0, 1), none)->GetBox2D(), CBox2D(0, 1, 0, 1));
    EXPECT_EQ(CRef(VT_INTS, none)->GetInts().size(), 0u);
    EXPECT_THROW(CRef(VT_UNKNOWN, none), CVal::CExUnknownType); // nothing may leak here
}

TEST(CRef, TableCopyConstructorSharesEntries) {
    CRef table(VT_TABLE, none);
    const CRef entry(1, none);
    table->Add("a", entry);
    const CRef copy(table->GetTable(), none);
    EXPECT_TRUE(copy->GetRef("a") == entry);
    EXPECT_EQ(copy->GetTable().GetOwner(), copy.GetPtr());
}

TEST(CRef, ReplacingAnEntryByAHandleFromInsideIt) {
    // The assigned handle lives inside the node that the assignment releases.
    CRef root(VT_TABLE, none);
    CRef inner(VT_TABLE, none);
    inner->Add("leaf", CRef(42, none));
    root->Add("inner", inner);
    // Dropping this handle leaves root's entry as the only holder of the inner table. The
    // assignment below then releases that table, so it has to take hold of the leaf first.
    inner = CRef();
    CRef& slot = root->SetRef("inner");
    slot = slot->GetRef("leaf");
    EXPECT_EQ(root->GetInt("inner"), 42);
}
