/*
 * Checks nodes that are computed from other nodes. A node records its sources, by path or by
 * handle, together with an update function; reading it compares stamps and runs the function only
 * when the sources have changed. The tests count the runs to show when a value is recomputed and
 * when it is reused. They also cover sources two levels down, failed updates, and the errors for
 * missing, misnamed and circular sources.
 */
#include "ormundlib/value/CVal.h"

#include <gtest/gtest.h>

#include <functional>

using namespace NOMD;

namespace {

// Index 0 counts the runs of Doubled's function and index 1 those of Total's. The Chain
// constructor resets both, so each chain starts from zero.
int gUpdates[3];

// Three levels: Doubled = 2 * Base (by path through the owner), Total = Doubled + 1 (by handle).
struct Chain {
    CRef root{VT_TABLE, none};
    CRef base{1.5, none};
    CRef doubled{0.0, none};
    CRef total{0.0, none};

    Chain() {
        gUpdates[0] = gUpdates[1] = 0;
        root->Add("Base", base);
        root->Add("Doubled", doubled);
        root->Add("Total", total);
        // "<Base" is looked up from the parent, so the parent has to be set before the first read;
        // without one the read raises an error. Total needs no parent because its source is given
        // by handle.
        doubled->SetParent(root.GetPtr());
        doubled->AddDGDep("Base", "<Base");
        doubled->SetUpdateFunction([](CVal* v) {
            ++gUpdates[0];
            v->SetDouble() = 2 * v->GetParent().GetDouble("Base");
        });
        total->AddDGDepRef("Doubled", doubled);
        total->SetUpdateFunction([](CVal* v) {
            ++gUpdates[1];
            // Reading the source through its handle brings it up to date first, so one read of
            // Total works its way down the chain.
            v->SetDouble() = v->GetDGDep("Doubled")->GetDouble() + 1;
        });
    }
};

} // namespace

TEST(Versions, StepAndCombination) {
    CVersion v;
    EXPECT_EQ(v.Value(), 1u);
    // A step multiplies by 1103515245 and adds 12345: from 1 this gives 1103527590, from 0 it
    // gives 12345. Unlike the usual postfix operator, this one returns the new stamp.
    EXPECT_EQ(v++.Value(), 1103527590u); // returns the new stamp
    EXPECT_EQ(v.Value(), 1103527590u);
    CVersion zero(0);
    EXPECT_EQ(zero++.Value(), 12345u);
    EXPECT_EQ((CVersion(1) + CVersion(1)).Value(), 2207055180u);
    CVersion acc(1);
    EXPECT_EQ((acc += CVersion(1)).Value(), 2207055180u);
    EXPECT_EQ(acc.Value(), 2207055180u);
}

TEST(Dependencies, ThreeLevelChainRecomputesLazily) {
    Chain c;
    EXPECT_FALSE(c.total->IsUpToDate());
    EXPECT_TRUE(c.total->IsDGNode());
    // Base is 1.5, so Doubled becomes 3 and Total 4, with one run of each function.
    EXPECT_EQ(c.total->GetDouble(), 4.0);
    EXPECT_EQ(gUpdates[0], 1);
    EXPECT_EQ(gUpdates[1], 1);
    EXPECT_EQ(c.root->GetDouble("Total"), 4.0);
    EXPECT_EQ(c.doubled->GetDouble(), 3.0);
    EXPECT_EQ(gUpdates[0], 1); // nothing changed: no recomputation
    EXPECT_EQ(gUpdates[1], 1);

    // Writing Base recomputes nothing yet. The next read of Total finds the changed stamp and
    // gives 2 * 10 + 1 = 21.
    c.root->SetDouble("Base") = 10;
    EXPECT_FALSE(c.total->IsUpToDate());
    EXPECT_EQ(c.total->GetDouble(), 21.0);
    EXPECT_EQ(gUpdates[0], 2);
    EXPECT_EQ(gUpdates[1], 2);

    // The stamp of a computed node derives from the plain nodes at the bottom of its chain, not from
    // the stamps of the computed nodes in between.
    c.doubled->IncrementVersion();
    EXPECT_TRUE(c.total->IsUpToDate());
    EXPECT_FALSE(c.doubled->IsUpToDate());
}

TEST(Dependencies, AlwaysUpdateRecomputesOnEveryRead) {
    static int calls = 0;
    // The reset keeps the counts right when the test is repeated in the same process.
    calls = 0;
    CVal v(0, alwaysUpdate);
    v.SetUpdateFunction([](CVal* n) { n->SetInt() = ++calls; });
    EXPECT_EQ(v.GetInt(), 1);
    EXPECT_EQ(v.GetInt(), 2);
    // Turning the node into text is a read as well, so it runs the function a third time.
    EXPECT_EQ(v.ToString(), "3");
    EXPECT_TRUE(v.IsDGNode());
}

TEST(Dependencies, FailingUpdateStaysOutOfDate) {
    static bool fail = true;
    static int calls = 0;
    calls = 0;
    CRef source(1, none);
    CVal v(0, none);
    v.AddDGDepRef("S", source);
    v.SetUpdateFunction([](CVal* n) {
        ++calls;
        if (fail)
            throw CEx("not yet");
        n->SetInt() = 7;
    });
    EXPECT_THROW(v.GetInt(), CEx);
    fail = false;
    // The failed run did not mark the node as up to date, so this read tries again and the count
    // reaches 2.
    EXPECT_EQ(v.GetInt(), 7);
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(v.IsUpToDate());
    // The flag outlives the test, so it is put back for a repeated run, which has to begin with a
    // failure.
    fail = true;
}

TEST(Dependencies, GrandChildren) {
    static int calls = 0;
    calls = 0;
    CRef islands(VT_TABLE, none);
    for (const char* n : {"0", "1"}) {
        CRef island(VT_TABLE, none);
        island->Add("3DCoords", CRef(std::vector<double>{1, 2, 3}, none));
        islands->Add(n, island);
    }
    CVal sum(0.0, none);
    // The sources are the "3DCoords" entries of the tables inside islands, so a change in one
    // island is enough to make the sum out of date.
    sum.AddDGGrandChildrenDepRef("3DCoords", islands, "3DCoords");
    sum.SetUpdateFunction([](CVal* v) { v->SetDouble() = ++calls; });
    sum.GetDouble();
    sum.GetDouble();
    EXPECT_EQ(calls, 1);
    islands->SetDoubles("1.3DCoords")[0] = 5;
    sum.GetDouble();
    EXPECT_EQ(calls, 2);

    // The same by path, from the owner.
    CRef mesh(VT_TABLE, none);
    mesh->Add("Islands", islands);
    CVal byPath(0.0, none);
    byPath.SetParent(mesh.GetPtr());
    byPath.AddDGGrandChildrenDep("3DCoords", "<Islands", "3DCoords");
    // Both ways of naming the sources have to reach the same nodes and combine their stamps alike.
    EXPECT_EQ(byPath.GetDGDepsVersion(), sum.GetDGDepsVersion());
    EXPECT_FALSE(byPath.GetDGDep("3DCoords").IsValid()); // path dependencies keep no handle
}

TEST(Dependencies, RecordOrderFollowsNames) {
    CRef a(1, none), b(2.0, none);
    // The two sources need different stamps, otherwise swapping them would go unnoticed.
    b->IncrementVersion();
    CVal first(0, none), second(0, none), renamed(0, none);
    first.AddDGDepRef("A", a);
    first.AddDGDepRef("B", b);
    second.AddDGDepRef("B", b);
    second.AddDGDepRef("A", a);
    // Sources are combined in the order of their names, not of their registration. Here the names
    // are swapped, so b's stamp comes before a's and the result differs.
    renamed.AddDGDepRef("B", a);
    renamed.AddDGDepRef("A", b);
    EXPECT_EQ(first.GetDGDepsVersion(), second.GetDGDepsVersion());
    EXPECT_NE(first.GetDGDepsVersion(), renamed.GetDGDepsVersion());
}

TEST(Dependencies, Errors) {
    CVal orphan(0, none), empty(0, none), plain(0, none);
    orphan.AddDGDep("X", "<X");
    empty.AddDGDep("X", "");
    struct Case {
        std::function<void()> run;
        const char* message;
    };
    const Case cases[] = {
        {[&] { orphan.GetInt(); }, "Dependency source string is looking for unset parent: <X"},
        {[&] { empty.GetInt(); }, "Dependency source string is empty"},
        {[&] { plain.GetDGDep("Topology"); }, "CVal::Deps is empty while looking for dependency: Topology"},
        {[&] { orphan.GetDGDep("Y"); }, "Dependency :Y is not present inside CVal::Deps"},
    };
    // The loop catches the exception itself because EXPECT_THROW checks only the type, and the
    // message matters here.
    for (const Case& c : cases) {
        try {
            c.run();
            ADD_FAILURE() << "no exception: " << c.message;
        } catch (const CEx& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // A missing source name raises the path exception; the value and stamp stay.
    CRef root(VT_TABLE, none);
    CVal lost(3, none);
    lost.SetParent(root.GetPtr());
    lost.AddDGDep("Gone", "<Gone");
    EXPECT_THROW(lost.GetInt(), CVal::CExNotFound);
    EXPECT_EQ(lost.GetVersion().Value(), 0u);
}

TEST(Dependencies, ACycleIsAnError) {
    // Two nodes of one table, each computed from the other, and a node computed from itself.
    CRef table(VT_TABLE, none);
    CRef a(1, none), b(2, none), self(3, none);
    for (const auto& [name, node] : {std::pair{"a", a}, {"b", b}, {"self", self}}) {
        table->Add(name, node);
        node->SetParent(table.GetPtr());
    }
    // a leads to b and b back to a, while self leads straight to itself. The read has to stop with
    // an error instead of going round without end, whichever node it starts from.
    a->AddDGDep("B", "<b");
    b->AddDGDep("A", "<a");
    self->AddDGDep("Self", "<self");
    for (const CRef& node : {a, b, self}) {
        try {
            node->GetInt();
            ADD_FAILURE() << "no exception";
        } catch (const CEx& e) {
            EXPECT_STREQ(e.what(), "Dependency cycle: a node depends on itself through its sources.");
        }
    }
    // Once the cycle is broken, the nodes on it read again.
    table->Add("b", CRef(5, none));
    EXPECT_EQ(a->GetInt(), 1);
    EXPECT_TRUE(a->IsUpToDate());
}
