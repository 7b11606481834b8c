// Nested progress ranges and the topology error values.

#include "MeshTestUtil.h"

#include <gtest/gtest.h>

#include <vector>

using namespace NOMD;

// Checks two reporting helpers: progress ranges nested in one another, and topology errors that
// build their own text. A value set on a child range is scaled by its share, added to the parent's
// value and passed up to the root, whose sink records the overall figure. Error values carry IDs,
// coordinates and a fatal flag, and their message follows later edits of those members. The error
// list stores copies, so the caller's object and the stored one go separate ways after the add.
TEST(CProgress, ReportsTheRootsOverallProgress) {
    test::SProgressRecorder sink;
    CProgress root(&sink);
    root.SetProgress(0);
    // Opening a sub-range reports nothing by itself. The child starts at the root's current 0 and
    // covers 0.5, so its 0.4 arrives as 0 + 0.5 * 0.4 = 0.2.
    CProgress& step = root.SubProgress(0.5);
    step.SetProgress(0.4);
    root.SetProgress(0.5);
    EXPECT_EQ(sink.reports, (std::vector<double>{0, 0.2, 0.5}));

    // Only the child's share is clamped: a child above 1 counts as 1, a root above 1 stays.
    root.SetProgress(0.2);
    // The child's 1.7 counts as 1, which gives 0.2 + 0.5 * 1 = 0.7.
    root.SubProgress(0.5).SetProgress(1.7);
    EXPECT_DOUBLE_EQ(sink.reports.back(), 0.7);
    root.SetProgress(1.3);
    EXPECT_DOUBLE_EQ(sink.reports.back(), 1.3);

    // Sub-steps reuse one child, reset down its whole chain; a range without sink reports nothing.
    CProgress& again = root.SubProgress(0.25);
    // Because the child object is reused, a reference kept from an earlier step now addresses the
    // current one.
    EXPECT_EQ(&again, &step);
    again.SubProgress(0.5).SetProgress(0.8);
    CProgress& reset = root.SubProgress(0.25);
    EXPECT_EQ(reset.GetValue(), 0);
    EXPECT_EQ(reset.SubProgress(0.1).GetValue(), 0);
    EXPECT_EQ(&again.GetRoot(), &root);

    CProgress lonely;
    lonely.SubProgress(0.5).SetProgress(0.5);
    EXPECT_DOUBLE_EQ(lonely.GetProgress(), 0.25);
}

TEST(CTopoError, MessagesAndMembers) {
    const std::string ids = "Involved vertex ID(s) of the corrected polygons topology (0-based): ";
    CTopoError warning(CTopoError::NonManifoldVertex, "Some polygons attached share noncontinuous borders",
                       12, false);
    EXPECT_EQ(warning.Msg(),
              "Topology warning: Some polygons attached share noncontinuous borders\n" + ids + "{ 12 }\n\n");
    // The number of separate IDs passed to the constructor decides the primitive type: one gives a
    // vertex, two an edge, three a triangle. A vector gives a polygon.
    EXPECT_EQ(warning.GetInt("PrimType"), PRIM_VERTEX);

    CTopoError fatal(CTopoError::IsolatedEdge, "The edge is not connected to any polygons", 3, 4, true);
    fatal.AddCoord({1, 2, 3});
    fatal.AddCoord({4, 5, 6});
    fatal.SetInts("ImportedVertIDs") = {30, 40};
    const std::string msg = fatal.Msg();
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    // The text of the coordinates is left out of the comparison.
    EXPECT_EQ(msg.rfind("UNREPAIRABLE MESH TOPOLOGY ERROR. The Model needs to be cleaned externally.\n"
                        "The edge is not connected to any polygons\n"
                        "Involved vertex ID(s) of the imported  polygons topology (0-based): { 30 40 }\n" +
                            ids + "{ 3 4 }\nInvolved coordinates: ",
                        0),
              0u)
        << msg;
    EXPECT_EQ(msg.substr(msg.size() - 2), "\n\n");
    // Coordinates are stored under their index counted from 0, so the second one is "Verts.1".
    EXPECT_TRUE(fatal.Exists("Verts.1"));
    EXPECT_EQ(fatal.GetInt("PrimType"), PRIM_EDGE);

    const CTopoError polygon(CTopoError::UntriangulatedPolygon, "x", std::vector<unsigned>{7, 8, 9, 10},
                             false);
    EXPECT_EQ(polygon.GetVertIDs(), (std::vector<int>{7, 8, 9, 10}));
    EXPECT_EQ(polygon.GetInt("PrimType"), PRIM_POLYGON);
    const CTopoError typed(CTopoError::InconsistentTopology, "y", PRIM_POLYGON, true);
    EXPECT_TRUE(typed.GetVertIDs().empty());
    EXPECT_EQ(CTopoError(CTopoError::Unrepairable, "z", 1, 2, 3, false).GetInt("PrimType"), PRIM_TRIANGLE);

    // Copies keep a self-updating message of their own.
    CTopoError copy(warning);
    copy.SetString("CustomMsg") = "changed";
    EXPECT_NE(copy.Msg(), warning.Msg());
    EXPECT_EQ(copy.Msg().rfind("Topology warning: changed\n", 0), 0u);
}

TEST(CTopoErrors, ListKeepsClonesAndTheFatalLine) {
    CTopoErrors list;
    EXPECT_TRUE(list.Empty());
    EXPECT_EQ(list.Msg(), "");
    CTopoError e(CTopoError::OneVertexPolygon, "one", std::vector<unsigned>{1, 2, 3}, false);
    list.Add(e);
    e.SetString("CustomMsg") = "changed after adding";
    EXPECT_EQ(list.GetError(0).GetString("CustomMsg"), "one");
    EXPECT_FALSE(list.HasFatalError());
    // With no fatal error in the list, the message is just the joined entries, without the closing
    // line.
    EXPECT_EQ(list.Msg(), list.GetError(0).Msg());

    list.Add(CTopoError(CTopoError::IsolatedEdge, "two", 1, 2, true));
    EXPECT_EQ(list.ErrorsNB(), 2u);
    EXPECT_TRUE(list.HasError(CTopoError::IsolatedEdge));
    EXPECT_FALSE(list.HasError(CTopoError::Unrepairable));
    EXPECT_TRUE(list.HasFatalError());
    const std::string tail =
        "***The mesh contains some topology error than Ormund cannot handle, please correct these "
        "errors and try again***\n";
    EXPECT_EQ(list.Msg(), list.GetError(0).Msg() + list.GetError(1).Msg() + tail);
    EXPECT_THROW(list.GetError(2), CVal::CExBadArrayIndex);

    // A thrown copy carries its own list and message.
    try {
        throw CTopoErrors(list);
    } catch (const CTopoErrors& thrown) {
        EXPECT_EQ(thrown.ErrorsNB(), 2u);
        EXPECT_EQ(thrown.Msg(), list.Msg());
    }

    list.Clear();
    EXPECT_TRUE(list.Empty());
    list.Add(e);
    // Entry names restart at "0" after a clear.
    EXPECT_EQ(list.GetTable("Errors").GetNameAt(0), "0");
}
