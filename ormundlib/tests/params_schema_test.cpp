// The parameter classes of the tasks: what default construction holds, what validation accepts,
// converts and refuses, and the readers and writers of the Select parameters.

#include "ormundlib/params/CTaskConstrainParams.h"
#include "ormundlib/params/CTaskCutParams.h"
#include "ormundlib/params/CTaskExportParams.h"
#include "ormundlib/params/CTaskHideParams.h"
#include "ormundlib/params/CTaskImportParams.h"
#include "ormundlib/params/CTaskInitParams.h"
#include "ormundlib/params/CTaskIslandGroupParams.h"
#include "ormundlib/params/CTaskIslandPropertiesParams.h"
#include "ormundlib/params/CTaskOptimizeParams.h"
#include "ormundlib/params/CTaskPackParams.h"
#include "ormundlib/params/CTaskSelectParams.h"
#include "ormundlib/params/CTaskSetLibParams.h"
#include "ormundlib/params/CTaskUnfoldParams.h"
#include "ormundlib/params/CTaskWeldParams.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace NOMD;

namespace {

// Top-level names in order.
std::vector<std::string> Names(const CVal& v) {
    // The table's own index order is kept, so comparing against a Names_ list checks the order of
    // the entries as well as which are present. Entries inside nested tables are not listed.
    std::vector<std::string> names;
    const CTable& t = v.GetTable();
    for (std::size_t i = 0; i < t.Size(); ++i)
        names.push_back(t.GetNameAt(i));
    return names;
}

// Builds the one-entry tree a caller would hand to a parameter class. The value may itself be a
// table, which is how the nested cases below are made.
CRef Given(const std::string& path, const CRef& value) {
    CRef t(VT_TABLE, none);
    t->Add(path, value);
    return t;
}

// Runs the validation in P's constructor and turns its outcome into text. A wrongly accepted input
// yields "(accepted)", so the caller's string comparison fails with a readable difference.
// Exceptions not derived from CEx pass through and fail the test.
template <class P>
std::string Refusal(const CRef& given) {
    try {
        P p(*given);
    } catch (const CEx& e) {
        return e.what();
    }
    return "(accepted)";
}

using Names_ = std::vector<std::string>;

} // namespace

TEST(TaskParams, DefaultsOfEverySchema) {
    const CTaskPackParams pack;
    EXPECT_EQ(Names(pack), (Names_{"TileAssignMode", "RootGroup", "Box", "LayoutScalingMode", "Scaling",
                                   "Rotate", "MaxMutations", "MaxResolution", "SpacingSize", "MarginSize"}));
    EXPECT_EQ(pack.GetString("TileAssignMode"), "Specified");
    EXPECT_EQ(pack.GetString("RootGroup"), "RootGroup");
    const CBox2D box = pack.GetBox2D("Box");
    // The values are listed as x min, x max, y min, y max, so 0, 1, 0, 1 is the unit square.
    EXPECT_EQ((std::vector<double>{box.GetXMin(), box.GetXMax(), box.GetYMin(), box.GetYMax()}),
              (std::vector<double>{0, 1, 0, 1}));
    EXPECT_EQ(Names(pack.Get("Scaling")), (Names_{"Mode"}));
    EXPECT_EQ(Names(pack.Get("Rotate")), (Names_{"Mode", "Min", "Max", "Step"}));
    EXPECT_EQ(pack.GetInt("Rotate.Mode"), 2);
    // The stored type is checked apart from the value because validation converts given values to
    // the type of the default: an int default here would change what callers get back.
    EXPECT_EQ(pack.Get("Rotate.Max").GetType(), VT_DOUBLE);
    EXPECT_EQ(pack.GetDouble("Rotate.Max"), 360.0);
    EXPECT_EQ(pack.GetInt("MaxResolution"), 16384);
    EXPECT_EQ(pack.Get("SpacingSize").GetType(), VT_DOUBLE);

    const CTaskSelectParams select;
    EXPECT_EQ(Names(select), (Names_{"PrimType"}));
    EXPECT_EQ(select.GetString("PrimType"), "Default");

    const CTaskUnfoldParams unfold;
    const CTaskOptimizeParams optimize;
    EXPECT_EQ(unfold.GetString("PrimType"), "");
    EXPECT_EQ(unfold.GetPrimType(), PRIM_DEFAULT);
    EXPECT_EQ(optimize.GetPrimType(), PRIM_DEFAULT);
    // Unfold and Optimize share these names but not the values, so a default changed in one must
    // not be carried over to the other.
    EXPECT_EQ(unfold.GetDouble("RoomSpace"), 0.1);
    EXPECT_EQ(optimize.GetDouble("RoomSpace"), 0.001);
    EXPECT_EQ(unfold.GetInt("Iterations"), 1);
    EXPECT_EQ(optimize.GetInt("Iterations"), 2);
    EXPECT_EQ(unfold.GetDouble("MinAngle"), 0.00001);
    EXPECT_EQ(Names(unfold),
              (Names_{"PrimType", "MinAngle", "Mix", "Iterations", "RoomSpace", "TileAssignMode"}));
    EXPECT_EQ(optimize.GetStart(), 0.0);

    // Names copies the strings out, so the temporary parameter object may die at the end of the
    // statement.
    EXPECT_EQ(Names(CTaskIslandGroupParams()), (Names_{"Mode", "MergingPolicy"}));
    EXPECT_EQ(CTaskIslandGroupParams().GetString("Mode"), "DefineGroup");
    EXPECT_EQ(Names(CTaskIslandPropertiesParams()), (Names_{"MergingPolicy"}));
    EXPECT_EQ(CTaskIslandPropertiesParams().GetInt("MergingPolicy"), 8322);
    EXPECT_EQ(Names(CTaskConstrainParams()), (Names_{"PrimType", "Mode"}));
    EXPECT_EQ(Names(CTaskWeldParams()), (Names_{"PrimType", "Intersection"}));
    EXPECT_EQ(CTaskWeldParams().GetString("PrimType"), "Edge");
    EXPECT_FALSE(CTaskWeldParams().GetBool("Intersection"));
    EXPECT_EQ(CTaskCutParams().GetString("PrimType"), "Edge");
    EXPECT_EQ(CTaskHideParams().GetString("PrimType"), "Vertex");
    const CTaskSetLibParams setLib;
    const CTaskInitParams init;
    const CTaskImportParams import;
    const CTaskExportParams exportParams;
    // The four objects have different classes, and a braced list in a range-for needs one element
    // type, hence the casts to the common base.
    for (const CVal* empty : {static_cast<const CVal*>(&setLib), static_cast<const CVal*>(&init),
                              static_cast<const CVal*>(&import), static_cast<const CVal*>(&exportParams)})
        EXPECT_TRUE(empty->GetTable().IsEmpty());

    // A mask other than addDefault keeps what has those properties: every schema entry has none or
    // addDefault.
    EXPECT_EQ(CTaskConstrainParams(none).GetTable().Size(), 0u);
    // The same mask that leaves Constrain empty lists all four entries here, because Export's
    // entries carry no default. For that reason plain construction gave an empty table above.
    EXPECT_EQ(Names(CTaskExportParams(none)), (Names_{"File", "Data", "ReframeBox", "IndexTable"}));
    EXPECT_EQ(CTaskExportParams::Definition()->GetTable("File").Size(), 3u);
}

TEST(TaskParams, ValidationConvertsAndKeepsGivenOrder) {
    // An int where a double is defaulted becomes a double; the table's other defaults stay.
    CRef rotate(VT_TABLE, none);
    // An int on purpose: the schema's default for Max is the double 360.0, so 180 has to come out
    // as 180.0.
    rotate->Add("Max", CRef(180, none));
    const CRef given = Given("Rotate", rotate);
    const CTaskPackParams pack(*given);
    EXPECT_EQ(pack.Get("Rotate.Max").GetType(), VT_DOUBLE);
    EXPECT_EQ(pack.GetDouble("Rotate.Max"), 180.0);
    EXPECT_EQ(pack.GetInt("Rotate.Mode"), 2);
    EXPECT_EQ(pack.GetDouble("Rotate.Min"), 0.0);
    EXPECT_EQ(pack.GetDouble("Rotate.Step"), 0.0);
    // The caller's tree is untouched.
    EXPECT_EQ(given->Get("Rotate.Max").GetType(), VT_INT);
    // Still one entry: Mode, Min and Step were filled in only in the validated object, not in the
    // table that was passed.
    EXPECT_EQ(given->GetTable("Rotate").Size(), 1u);

    // Entries without default keep their own type; nested defaults of a table without default never
    // appear.
    CRef loop(VT_TABLE, none);
    loop->Add("MaxAngle", CRef(90, none));
    const CTaskSelectParams select(*Given("Loop", loop));
    EXPECT_EQ(select.Get("Loop.MaxAngle").GetType(), VT_INT);
    EXPECT_FALSE(select.Exists("Loop.MaxNum"));

    // Defaulted entries first in schema order, then the given ones without default in given order.
    CRef many(VT_TABLE, none);
    many->Add("IDs", CRef(std::vector<int>{4}, none));
    many->Add("All", CRef(true, none));
    many->Add("PrimType", CRef(std::string("Edge"), none));
    // PrimType was given last but has a default, so it moves to the front with the given value;
    // IDs and All have none and follow as they were added.
    EXPECT_EQ(Names(CTaskSelectParams(*many)), (Names_{"PrimType", "IDs", "All"}));

    // Names inside given tables are not checked; a discreet name passes at the top.
    CRef data(VT_TABLE, none);
    data->Add("Foo", CRef(1, none));
    EXPECT_TRUE(CTaskImportParams(*Given("Data", data)).Exists("Data.Foo"));
    // The same name and value with the property none is refused by the same class in
    // ValidationRefusals; the discreet property alone makes the difference.
    CRef discreetFoo(1, discreet);
    EXPECT_TRUE(CTaskInitParams(*Given("Foo", discreetFoo)).Exists("Foo"));
}

TEST(TaskParams, ValidationRefusals) {
    EXPECT_EQ(Refusal<CTaskInitParams>(Given("Foo", CRef(1, none))),
              "Error: The parameter 'Foo' is not recognized.");
    EXPECT_EQ(
        Refusal<CTaskPackParams>(Given("Rotate", CRef(1, none))),
        "Error: Bad type (or not convertible) for variable: 'Rotate' expected variable type is: table. But "
        "present type is: int");
    EXPECT_EQ(
        Refusal<CTaskConstrainParams>(Given("Mode", CRef(3, none))),
        "Error: Bad type (or not convertible) for variable: 'Mode' expected variable type is: string. But "
        "present type is: int");
    // Conversion does not work both ways: an int is taken for a double default, but 2.5 for an int
    // is refused.
    EXPECT_EQ(
        Refusal<CTaskIslandGroupParams>(Given("MergingPolicy", CRef(2.5, none))),
        "Error: Bad type (or not convertible) for variable: 'MergingPolicy' expected variable type is: int. "
        "But present type is: double");
    CRef rotate(VT_TABLE, none);
    rotate->Add("Max", CRef(std::string("all"), none));
    // For a nested entry the message names only 'Max', not the path 'Rotate.Max'.
    EXPECT_EQ(
        Refusal<CTaskPackParams>(Given("Rotate", rotate)),
        "Error: Bad type (or not convertible) for variable: 'Max' expected variable type is: double. But "
        "present type is: string");
    // The same inputs as in the first and third checks, now for the exception's class: an unknown
    // name and a wrong type can be caught separately, and both also as CEx.
    EXPECT_THROW(CTaskInitParams(*Given("Foo", CRef(1, none))), CVal::CExNotFound);
    EXPECT_THROW(CTaskConstrainParams(*Given("Mode", CRef(3, none))), CVal::CExBadType);
}

TEST(TaskParams, SelectReadersAndWriters) {
    CTaskSelectParams p;
    EXPECT_EQ(p.GetPrimIDNB(), 0u);
    // With no such entry the ID readers return 0xFFFFFFFF instead of throwing, so callers must
    // compare with that value before using the result as an ID.
    EXPECT_EQ(p.GetPrimID(0), 0xFFFFFFFFu);
    EXPECT_EQ(p.GetStartID(), 0xFFFFFFFFu);
    EXPECT_EQ(p.GetEndID(), 0xFFFFFFFFu);
    EXPECT_EQ(p.GetWorkingSetPrimType(), PRIM_DEFAULT);
    // No "IDs" entry exists yet; the first call makes the list and the second appends to it.
    p.AddPrim(7);
    p.AddPrim(9);
    EXPECT_EQ(p.GetPrimIDs(), (std::vector<int>{7, 9}));
    EXPECT_EQ(p.GetPrimIDNB(), 2u);
    // The argument is a position in the list, not an ID: position 1 holds 9, and position 5 is
    // past the end of the two entries.
    EXPECT_EQ(p.GetPrimID(1), 9u);
    EXPECT_EQ(p.GetPrimID(5), 0xFFFFFFFFu);
    // "IDs" disabled by a false bool counts as absent and is made anew.
    p.Add("IDs", CRef(false, none));
    EXPECT_EQ(p.GetPrimIDNB(), 0u);
    p.AddPrim(3);
    // The list starts afresh: 7 and 9 do not come back.
    EXPECT_EQ(p.GetPrimIDs(), (std::vector<int>{3}));

    p.Add("ShortestPath.StartID", CRef(12, none));
    // A false bool stands for an absent ID here too, and leaves StartID beside it readable.
    p.Add("ShortestPath.EndID", CRef(false, none));
    EXPECT_EQ(p.GetStartID(), 12u);
    EXPECT_EQ(p.GetEndID(), 0xFFFFFFFFu);

    p.SetPrimType(PRIM_ISLANDGROUP);
    EXPECT_EQ(p.GetString("PrimType"), "IslandGroup");
    EXPECT_EQ(p.GetPrimType(), PRIM_ISLANDGROUP);
    // A value outside the known types does not throw; it overwrites "IslandGroup" with "Default".
    p.SetPrimType(PRIMTYPES(42));
    EXPECT_EQ(p.GetString("PrimType"), "Default");
    p.SetWorkingSetPrimType(PRIM_EDGE);
    EXPECT_EQ(p.GetString("WorkingSetPrimType"), "Edge");
    EXPECT_EQ(p.GetWorkingSetPrimType(), PRIM_EDGE);
    // Everything added since construction goes, IDs, ShortestPath and WorkingSetPrimType included,
    // leaving the names a new object has.
    p.Reset();
    EXPECT_EQ(Names(p), (Names_{"PrimType"}));

    CTaskWeldParams weld;
    weld.SetPrimType(PRIM_VERTEX);
    EXPECT_EQ(weld.GetString("PrimType"), "Vertex");
    CTaskUnfoldParams unfold;
    unfold.SetPrimType(PRIM_ISLAND);
    EXPECT_EQ(unfold.GetPrimType(), PRIM_ISLAND);
    // Readers that do not test first pass on the value tree's failure.
    unfold.Remove("PrimType", true);
    EXPECT_THROW(unfold.GetPrimType(), CVal::CExNotFound);
}

TEST(TaskParams, SelectFromFourNames) {
    const CTaskSelectParams p("#All bool", "Grow", "#Null bool", "#Loop.MaxNum int 4");
    // The null line in third place adds nothing, and a plain name such as "Grow" is enabled just
    // like a "#All bool" line. "Loop.MaxNum" shows up as its top-level table "Loop".
    EXPECT_EQ(Names(p), (Names_{"PrimType", "All", "Grow", "Loop"}));
    EXPECT_TRUE(p.GetBool("All"));
    EXPECT_TRUE(p.GetBool("Grow"));
    EXPECT_EQ(p.GetInt("Loop.MaxNum"), 4); // not a bool: added, left as it is
    // The first name is enabled even when it is the null line.
    EXPECT_TRUE(CTaskSelectParams("#Null bool", "#Null bool", "#Null bool", "#Null bool").GetBool("Null"));
    try {
        CTaskSelectParams("#All bool", "", "#Null bool", "#Null bool");
        // Reached only if the constructor returns. Without it the test would pass silently when
        // nothing is thrown, since the text is checked only in the handler.
        ADD_FAILURE() << "an empty name was accepted";
    } catch (const CEx& e) {
        EXPECT_STREQ(e.what(), "Error enabling variable: Cannot add a variable with an empty name.");
    }
}

TEST(TaskParams, CopiesAreDeep) {
    CTaskPackParams a;
    std::unique_ptr<CTaskPackParams> b(a.Clone());
    CTaskPackParams c(a);
    // The change is made inside a nested table because a copy of the top level alone would still
    // share "Rotate", and a would then read 7 or 8 instead of 2.
    b->SetInt("Rotate.Mode") = 7;
    c.SetInt("Rotate.Mode") = 8;
    EXPECT_EQ(a.GetInt("Rotate.Mode"), 2);
    // Assignment replaces a's 2 with b's 7; c was copied earlier and keeps its own 8.
    a = *b;
    EXPECT_EQ(a.GetInt("Rotate.Mode"), 7);
    EXPECT_EQ(c.GetInt("Rotate.Mode"), 8);
    // The entries are owned by the object they are in.
    EXPECT_EQ(&a.Get("Rotate").GetParent(), &a);
    // Parent links must be rebuilt in each copy. One carried over from a would lead out of c's
    // tree and dangle once a is gone.
    EXPECT_EQ(&c.Get("Rotate.Mode").GetParent(), &c.Get("Rotate"));
}
