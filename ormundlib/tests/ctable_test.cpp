/*
 * Checks the table inside a VT_TABLE node: lookup by name, dotted paths, replacing and removing
 * entries, cloning and the text forms. Entries keep the order in which they were added, and
 * positions, names and the lookup have to agree after each change. Several tests compare the owner
 * node's version before and after a call, because some ways of changing a table step it and others
 * do not.
 */
#include "ormundlib/value/CVal.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace NOMD;

namespace {

// Table sizes on both sides of the point where lookups switch to the name index.
class TableSizes : public ::testing::TestWithParam<int> {};

// Entry i is named "e" plus i and holds i, so a name, its position and its value can be checked
// against each other.
CRef Filled(int n) {
    CRef t(VT_TABLE, none);
    for (int i = 0; i < n; ++i)
        t->Add("e" + std::to_string(i), CRef(i, none));
    return t;
}

} // namespace

TEST(CTable, FindAndChecksums) {
    CRef t(VT_TABLE, none);
    EXPECT_EQ(t->GetTable().Find("x"), CTable::npos);
    // The two names have the same letters in another order, so a checksum that ignores order is
    // equal for both and Find has to tell them apart by the names themselves.
    t->Add("ab", CRef(1, none));
    t->Add("ba", CRef(2, none));
    EXPECT_EQ(t->GetTable().Find("ba"), 1u);
    EXPECT_EQ(t->GetTable().Find("a.b"), CTable::npos);
    EXPECT_EQ(t->GetInt("ba"), 2);
}

TEST(CTable, DottedAddAndExists) {
    CRef t(VT_TABLE, none);
    const CRef h(1, none);
    const CVersion before = t->GetVersion();
    // The missing tables a and a.b are made on the way. Add returns true for a new entry and false
    // when it replaces one.
    EXPECT_TRUE(t->GetTableRaw()->Add("a.b.c", h));
    EXPECT_EQ(t->GetVersion(), before); // an intermediate table enters without stepping the owner
    EXPECT_TRUE(t->Exists("a.b.c"));
    EXPECT_FALSE(t->Exists("a.x"));
    EXPECT_FALSE(t->Exists("x.y"));
    // A trailing dot leaves an empty last name, which is an error, while a name that is simply
    // absent gives false.
    EXPECT_THROW(t->Exists("a.b."), CVal::CExMisformedPath);
    EXPECT_TRUE(t->GetRef("a.b.c") == h);
}

TEST(CTable, ReplaceKeepsPositionAndReleasesTheOldNode) {
    CRef t(VT_TABLE, none);
    CRef old(1, none);
    t->Add("x", old);
    t->Add("y", CRef(2, none));
    const CVersion v = t->GetVersion();
    EXPECT_FALSE(t->Add("x", CRef(3, none)));
    // The increment works on a copy of v and returns the stepped stamp, so this asks for exactly
    // one step.
    EXPECT_EQ(t->GetVersion().Value(), CVersion(v)++.Value()); // only the writable access stepped
    EXPECT_EQ(t->GetTable().GetNameAt(0), "x");
    EXPECT_EQ(t->GetInt("x"), 3);
}

TEST(CTable, RemoveRules) {
    CRef t(VT_TABLE, none);
    t->Add("a.b", CRef(1, none));
    t->Add("c", CRef(2, none));
    t->Add("d", CRef(3, none));
    EXPECT_FALSE(t->Remove("x", false));
    EXPECT_THROW(t->Remove("x", true), CVal::CExNotFound);
    // The second argument decides only about a plain name: with false, a missing "x" is a false
    // result, but a missing name at the end of a dotted path raises all the same.
    EXPECT_THROW(t->Remove("a.x", false), CVal::CExNotFound);
    EXPECT_THROW(t->Remove("a.", false), CVal::CExMisformedPath);
    EXPECT_TRUE(t->Remove("a.b", false));
    EXPECT_FALSE(t->Exists("a.b"));

    CTable& table = t->SetTable();
    // The version is read after SetTable, so a step made by that access is not taken for one made
    // by RemoveAt.
    const CVersion v = t->GetVersion();
    // Position 0 is the table "a", which stayed behind, empty, when "a.b" was removed.
    table.RemoveAt(0); // keeps order, no version step
    EXPECT_EQ(t->GetVersion(), v);
    EXPECT_EQ(table.GetNameAt(0), "c");
    EXPECT_EQ(table.GetNameAt(1), "d");
    EXPECT_TRUE(table.Remove("c", false));
    EXPECT_NE(t->GetVersion(), v);
    EXPECT_THROW(table.RemoveAt(5), CVal::CExBadArrayIndex);
}

TEST_P(TableSizes, RenamesResizesAndRepeatedNames) {
    const int n = GetParam();
    CRef t = Filled(n);
    CTable& table = t->SetTable();
    table.SetNameAt(0, "first");
    EXPECT_EQ(table.Find("first"), 0u);
    EXPECT_EQ(table.Find("e0"), CTable::npos);
    table.SetNameAt(n - 1, "first"); // repeated name: the first entry wins
    EXPECT_EQ(table.Find("first"), 0u);
    // With n = 4 the names are now first, e1, e2, first. Removing position 0 leaves e1, e2, first,
    // so the lookup has to move on to the second "first" at 2 = n - 2.
    table.RemoveAt(0);
    EXPECT_EQ(table.Find("first"), std::size_t(n - 2));
    EXPECT_EQ(table.Find("e1"), 0u);
    // The table has n - 1 entries here, so two are added; the last one, at position n, holds no
    // node.
    table.Resize(n + 1);
    EXPECT_FALSE(table.GetAt(std::size_t(n)).IsValid());
    EXPECT_EQ(table.Find(""), std::size_t(n - 1));
    EXPECT_TRUE(table.Add("late", CRef(7, none)));
    EXPECT_EQ(t->GetInt("late"), 7);
    table.Clear();
    EXPECT_TRUE(table.IsEmpty());
    EXPECT_EQ(table.Find("late"), CTable::npos);
}

INSTANTIATE_TEST_SUITE_P(BelowAndAboveIndex, TableSizes, ::testing::Values(4, 40, 1000));

TEST(CTable, CloneRepointsOwnedMembersAndKeepsEveryEntry) {
    CRef elsewhere(VT_TABLE, none);
    CRef t(VT_TABLE, none);
    CRef owned(1, none), foreign(2, none);
    // Only a member whose parent is the cloned node gets the copy as its parent. A member owned
    // elsewhere keeps its parent.
    owned->SetParent(t.GetPtr());
    foreign->SetParent(elsewhere.GetPtr());
    t->Add("owned", owned);
    t->Add("foreign", foreign);
    t->Add("shared", owned);
    t->SetTable().SetNameAt(2, "owned"); // a repeated name is kept by the copy
    const CRef copy(t->Clone());
    const CTable& ct = copy->GetTable();
    ASSERT_EQ(ct.Size(), 3u);
    EXPECT_EQ(&ct.GetAt(0)->GetParent(), copy.GetPtr());
    EXPECT_EQ(&ct.GetAt(1)->GetParent(), elsewhere.GetPtr());
    EXPECT_FALSE(ct.GetAt(0) == owned);
    EXPECT_EQ(ct.GetOwner(), copy.GetPtr());
    EXPECT_EQ(*copy, *t);
}

TEST(CTable, IterationAndVersionFold) {
    CRef t = Filled(3);
    int sum = 0;
    for (const CRef& e : t->GetTable())
        sum += e->GetInt();
    EXPECT_EQ(sum, 3);
    // The table's version is the fold of its entries' stamps in order, starting from 0 and not
    // from the default stamp of 1.
    CVersion expected(0);
    for (const CRef& e : t->GetTable())
        expected += e->GetVersion();
    EXPECT_EQ(t->GetTable().GetVersion(), expected);
    // Iterating the writable table yields the handles themselves, so assigning to e replaces the
    // entry.
    for (CRef& e : t->SetTable())
        e = CRef(5, none);
    EXPECT_EQ(t->GetInt("e2"), 5);
}

TEST(CTable, TextForms) {
    CRef t(VT_TABLE, none);
    t->Add("a", CRef(1, none));
    t->Add("b", CRef(2.5, none));
    std::ostringstream file, lua, dump;
    t->GetTable().WriteTo(file);
    EXPECT_EQ(file.str(), "{a int 1 b double 2.5 }");
    t->GetTable().FormatLUA(lua);
    EXPECT_EQ(lua.str(), "{a=1, b=2.5}");
    dump << t->GetTable();
    EXPECT_EQ(dump.str(), "{\na 1\nb 2.5\n}");

    CRef nested(VT_TABLE, none);
    nested->Add("t.c", CRef(2.5, none));
    EXPECT_EQ(nested->ToString(), "{t table {c double 2.5 } }");

    std::ostringstream emptyLua, emptyDump;
    CTable empty(nullptr);
    empty.FormatLUA(emptyLua);
    emptyDump << empty;
    EXPECT_EQ(emptyLua.str(), "{}");
    EXPECT_EQ(emptyDump.str(), "{\n}");
}

// Engine meshes keep one entry per island; building and reading such tables must stay linear.
TEST(CTable, MillionEntries) {
    constexpr int n = 1000000;
    CRef islands(VT_TABLE, none);
    // ASSERT ends the test at the first failure, where EXPECT could print a million messages.
    for (int i = 0; i < n; ++i)
        ASSERT_TRUE(islands->GetTableRaw()->Add(std::to_string(i), CRef(i, none)));
    EXPECT_FALSE(islands->Add("17", CRef(-1, none)));
    EXPECT_EQ(islands->GetInt("17"), -1);
    EXPECT_EQ(islands->GetInt("999999"), 999999);
    EXPECT_TRUE(islands->Remove("0", true));
    // Removing the first entry moves all the others down by one, so a name index has to follow:
    // "1" goes from position 1 to 0.
    EXPECT_EQ(islands->GetTable().Find("1"), 0u);
}
