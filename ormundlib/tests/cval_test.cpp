/*
 * Pins down how a tree of typed values behaves when its entries are reached by dotted paths or by
 * schema lines such as "#Loop.MaxNum int 9999". Nodes are built through CRef handles, and a path
 * call on a table walks down to the entry it names, then reads, writes, adds or removes it. One
 * large table of cases checks error kinds and exact texts; the later tests cover conversion,
 * version stepping, enabling, parents, equality and copying. Each test builds its own values, so
 * the tests can run in any order.
 */
#include "ormundlib/value/CVal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace NOMD;

namespace {

// The first Add creates the table Loop with MaxNum inside it, so the root ends up with four
// entries at indices 0 to 3. The error cases count on that number and on Flag being an int, so a
// change here changes expected texts.
CRef SampleTree() {
    CRef root(VT_TABLE, none);
    root->Add("#Loop.MaxNum int 9999");
    root->Add("Flag", CRef(1, none));
    root->Add("Name", CRef("x", none));
    root->Add("Arr", CRef(std::vector<double>{1, 2, 3}, none));
    return root;
}

enum class Kind { BadType, NotATable, UnknownType, NotFound, BadArrayIndex, MisformedPath, Code, Plain };

// Tries the casts from top to bottom and returns on the first match. If one of these types ever
// derives from another, the derived one must be tested first. Plain is what remains: a CEx that
// matches none of the casts.
Kind KindOf(const CEx& e) {
    if (dynamic_cast<const CVal::CExBadType*>(&e))
        return Kind::BadType;
    if (dynamic_cast<const CVal::CExNotATable*>(&e))
        return Kind::NotATable;
    if (dynamic_cast<const CVal::CExUnknownType*>(&e))
        return Kind::UnknownType;
    if (dynamic_cast<const CVal::CExNotFound*>(&e))
        return Kind::NotFound;
    if (dynamic_cast<const CVal::CExBadArrayIndex*>(&e))
        return Kind::BadArrayIndex;
    if (dynamic_cast<const CVal::CExMisformedPath*>(&e))
        return Kind::MisformedPath;
    if (dynamic_cast<const CCodeEx*>(&e))
        return Kind::Code;
    return Kind::Plain;
}

} // namespace

TEST(CVal, ExceptionTextsForBadPaths) {
    CRef root = SampleTree();
    CVal& r = *root;
    // The int node itself, for calls made directly on something that is not a table.
    CVal& flag = r.Set("Flag");
    // Ends just after the opening quote, so each case appends the reported name and the closing
    // quote. Reads through a value report '?' there, while writes report an empty name.
    const std::string bad = "Error: Bad type (or not convertible) for variable: '";
    struct Case {
        const char* what;
        std::function<void()> run;
        Kind kind;
        std::string message;
    };
    // The cases share one tree and run in order, so a case must not change what a later one relies
    // on: the index case expects a largest index of 3, the last of four entries. Path errors name
    // the step that failed rather than the whole path: "Loop.Nope" reports 'Nope', and
    // "Loop.MaxNum." reports 'MaxNum.'. The lambdas capture by reference, so r and flag must
    // outlive the array.
    const Case cases[] = {
        {"missing name", [&] { r.Get("Missing"); }, Kind::NotFound,
         "Error: The variable is not found: 'Missing'"},
        {"missing head", [&] { r.Get("Missing.X"); }, Kind::NotFound,
         "Error: The variable is not found: 'Missing'"},
        {"missing tail", [&] { r.GetInt("Loop.Nope"); }, Kind::NotFound,
         "Error: The variable is not found: 'Nope'"},
        {"trailing dot", [&] { r.Get("Loop."); }, Kind::MisformedPath,
         "Error: The path cannot end with '.': 'Loop.'"},
        {"trailing dot below", [&] { r.Get("Loop.MaxNum."); }, Kind::MisformedPath,
         "Error: The path cannot end with '.': 'MaxNum.'"},
        {"read step not a table", [&] { r.Get("Flag.X"); }, Kind::BadType,
         bad + "?' expected variable type is: table. But present type is: int"},
        {"write step not a table", [&] { r.Set("Flag.X"); }, Kind::BadType,
         bad + "' expected variable type is: table. But present type is: int"},
        {"path getter", [&] { r.GetBool("Flag"); }, Kind::BadType,
         bad + "Flag' expected variable type is: bool. But present type is: int"},
        {"path getter of a table", [&] { r.GetDouble("Loop"); }, Kind::BadType,
         bad + "Loop' expected variable type is: double. But present type is: table"},
        {"path setter never converts", [&] { r.SetDouble("Flag"); }, Kind::BadType,
         bad + "Flag' expected variable type is: double. But present type is: int"},
        {"path table getter", [&] { r.GetTable("Name"); }, Kind::BadType,
         bad + "Name' expected variable type is: table. But present type is: string"},
        {"getter", [&] { flag.GetBool(); }, Kind::BadType,
         bad + "?' expected variable type is: bool. But present type is: int"},
        {"setter", [&] { flag.SetDouble(); }, Kind::BadType,
         bad + "' expected variable type is: double. But present type is: int"},
        {"Get on a value", [&] { flag.Get("X"); }, Kind::NotATable,
         "Error: The variable: '?' is not a TABLE. The type is: int"},
        {"Exists on a value", [&] { flag.Exists("X.Y"); }, Kind::NotATable,
         "Error: The variable: 'X.Y' is not a TABLE. The type is: int"},
        {"Add on a value", [&] { flag.Add("X", CRef(1, none)); }, Kind::NotATable,
         "Error: The variable: '?' is not a TABLE. The type is: int"},
        {"GetRef on a value", [&] { flag.GetRef("X"); }, Kind::BadType,
         bad + "?' expected variable type is: table. But present type is: int"},
        {"Remove on a value", [&] { flag.Remove("X", false); }, Kind::BadType,
         bad + "' expected variable type is: table. But present type is: int"},
        {"index", [&] { r.GetTable().GetAt(10); }, Kind::BadArrayIndex,
         "Error: Bad array index: 10. Max ID allowed: 3"},
        {"index of empty table", [&] { r.GetTable("Loop").GetAt(1); }, Kind::BadArrayIndex,
         "Error: Bad array index: 1. Max ID allowed: 0"},
        {"remove below first step", [&] { r.Remove("Loop.X", false); }, Kind::NotFound,
         "Error: The variable is not found: 'X'"},
        {"remove missing head", [&] { r.Remove("Nope.X", false); }, Kind::NotFound,
         "Error: The variable is not found: 'Nope'"},
        {"array to box", [&] { r.GetBox3D("Arr"); }, Kind::Code, "C3DBox needs vector<double> of size 6"},
        {"no parent (get)", [&] { r.GetParent(); }, Kind::Plain,
         "Trying to get Parent Owner of CVal but the pointer to that parent is not set."},
        {"no parent (set)", [&] { r.SetParent(); }, Kind::Plain,
         "Trying to set Parent Owner of CVal but the pointer to that parent is not set."},
        {"parent not a table", [&] { r.SetParent(&flag); }, Kind::Plain,
         "Trying to add parent table which is not a TABLE"},
        {"unknown type", [] { CVal(VT_UNKNOWN, none); }, Kind::UnknownType,
         "Error: The type of that variable is unknown: ''"},
        {"enable empty", [&] { r.Enable(""); }, Kind::Plain,
         "Error enabling variable: Cannot add a variable with an empty name."},
        {"empty schema line", [&] { r.Add(std::string()); }, Kind::Plain,
         "Error adding variable: Cannot add a variable with an empty name."},
        {"schema line without #", [&] { r.Add(std::string("Loop.MaxNum int 9999")); }, Kind::Plain,
         "Error adding variable in formated mode: Loop.MaxNum int 9999. The string definition should start "
         "with a sharp character: #"},
    };
    for (const Case& c : cases) {
        try {
            c.run();
            // Records a failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const CEx& e) {
            // Catching by reference keeps the dynamic type, which the casts in KindOf need.
            EXPECT_EQ(KindOf(e), c.kind) << c.what;
            EXPECT_EQ(std::string(e.what()), c.message) << c.what;
        }
    }
    try {
        r.GetBool("Flag");
    } catch (const CVal::CExBadType& e) {
        // The exception also carries the path and both types as fields, so callers need not parse
        // the text.
        EXPECT_EQ(e.path, "Flag");
        EXPECT_EQ(e.expected, VT_BOOL);
        EXPECT_EQ(e.present, VT_INT);
    }
    try {
        CTable empty(nullptr);
        empty.GetAt(0);
    } catch (const CVal::CExBadArrayIndex& e) {
        // An empty table has no last index. The expected number is what 0 - 1 gives in unsigned
        // 64-bit arithmetic, 2^64 - 1.
        EXPECT_EQ(std::string(e.what()), "Error: Bad array index: 0. Max ID allowed: 18446744073709551615");
        EXPECT_EQ(e.largest, 18446744073709551615u);
    }
}

TEST(CVal, ConversionsOnRead) {
    CRef root = SampleTree();
    root->Add("D", CRef(2.5, none));
    root->Add("Ints", CRef(std::vector<int>{1, 2}, none));
    root->Add("Floats", CRef(std::vector<float>{0.5f, 1, 2}, none));
    EXPECT_EQ(root->GetDouble("Flag"), 1.0);
    EXPECT_EQ(root->GetFloat("Flag"), 1.0f);
    // Reading widens but does not narrow: the int 1 reads as 1.0, while the double 2.5 is refused
    // both as int and as float.
    EXPECT_THROW(root->GetInt("D"), CVal::CExBadType);
    EXPECT_THROW(root->GetFloat("D"), CVal::CExBadType);
    EXPECT_EQ(root->GetDoubles("Ints"), (std::vector<double>{1.0, 2.0}));
    // Three-element arrays of doubles or floats read as a vector, element by element.
    EXPECT_EQ(root->GetVector3D("Arr"), CVector3(1, 2, 3));
    EXPECT_EQ(root->GetVector3D("Floats"), CVector3(0.5, 1, 2));
    EXPECT_EQ(root->GetInt("#Loop.MaxNum int 9999"), 9999);
    // Just the path part of the line decides: the entry holds 9999, the line says 1, and it still
    // counts as existing.
    EXPECT_TRUE(root->Exists("#Loop.MaxNum int 1"));

    // The last argument decides whether a table may become an array of doubles; it does not open
    // the way from a table to a box. The check sees types and no sizes, so a conversion it allows
    // can still fail on the data, as the three-element Arr does when read as a 3D box, which needs
    // six.
    EXPECT_TRUE(CVal::IsConvertibleTo(VT_TABLE, VT_DOUBLES, true));
    EXPECT_FALSE(CVal::IsConvertibleTo(VT_TABLE, VT_DOUBLES, false));
    EXPECT_FALSE(CVal::IsConvertibleTo(VT_TABLE, VT_BOX2D, true));
    EXPECT_FALSE(CVal::IsConvertibleTo(VT_DOUBLE, VT_INT, true));
    EXPECT_TRUE(CVal::IsConvertibleTo(VT_INTS, VT_MATRIX3D, false));
    EXPECT_FALSE(CVal::IsConvertibleTo(VT_DOUBLES, VT_INTS, false));
}

// The target keeps its own type and the source is converted to it, under the same limits as a
// read: 1.5 does not go into an int, but the int 7 goes into a double and the node stays a double.
TEST(CVal, CopyValueConvertsIntoTheTargetType) {
    CVal v(VT_VECTOR3D, none);
    const CVersion before = v.GetVersion();
    v.CopyValue(CVal(std::vector<double>{1, 2, 3}, none));
    EXPECT_EQ(v.GetVector3D(), CVector3(1, 2, 3));
    EXPECT_NE(v.GetVersion(), before);
    CVal i(7, none);
    EXPECT_THROW(i.CopyValue(CVal(1.5, none)), CVal::CExBadType);
    CVal d(0.0, none);
    d.CopyValue(i);
    EXPECT_EQ(d.GetDouble(), 7);
    EXPECT_EQ(d.GetType(), VT_DOUBLE);
}

TEST(CVal, TypedAccessStepsVersions) {
    CRef root = SampleTree();
    CVal& loop = root->Set("Loop");
    // Taken after Set("Loop") above, so that any step made by that call is not mistaken for one
    // made by SetInt.
    const CVersion rootV = root->GetVersion(), loopV = loop.GetVersion(),
                   maxV = root->Get("Loop.MaxNum").GetVersion();
    // SetInt returns a reference to the stored int. The table on the way and the entry itself both
    // get new versions.
    root->SetInt("Loop.MaxNum") = 5;
    EXPECT_EQ(root->GetVersion(), rootV); // the node Set is called on does not step
    EXPECT_NE(loop.GetVersion(), loopV);
    EXPECT_NE(root->Get("Loop.MaxNum").GetVersion(), maxV);
    const CVersion after = loop.GetVersion();
    EXPECT_EQ(root->GetInt("Loop.MaxNum"), 5);
    EXPECT_EQ(loop.GetVersion(), after); // reads do not step

    // The no-conversion readers hand out the stored arrays themselves.
    CVal arr(std::vector<double>{1, 2}, none);
    // The push goes straight into the node's own array, so the next ordinary read sees three
    // elements.
    arr.GetDoublesNoConv().push_back(3);
    EXPECT_EQ(arr.GetDoubles().size(), 3u);
    CVal ints(std::vector<int>{4}, none);
    // Equal addresses show that neither reader returns a copy.
    EXPECT_EQ(&ints.GetIntsRaw(), &ints.GetInts());
}

TEST(CVal, AddCreatesIntermediateTables) {
    CRef root(VT_TABLE, none);
    // The two handles hold different values, so the comparisons below tell which one is stored.
    const CRef h(1, none), h2(2, none);
    EXPECT_TRUE(root->Add("A.B", h));
    EXPECT_EQ(root->Get("A").GetType(), VT_TABLE);
    EXPECT_EQ(root->Get("A").GetProps(), none);
    // The result tells whether the name was new. An existing entry gives false, yet its handle is
    // still replaced, by h2 here.
    EXPECT_FALSE(root->Add("A.B", h2));
    EXPECT_TRUE(root->GetRef("A.B") == h2);
    // With a handle given, the line supplies just the path: C holds h, whose value is 1, and not
    // the line's default 5.
    EXPECT_TRUE(root->Add("#C int 5", h));
    EXPECT_TRUE(root->GetRef("C") == h);
    // A.B is an int by now, so the walk cannot step through it to reach C.
    EXPECT_THROW(root->Add("A.B.C", h), CVal::CExBadType);
}

TEST(CVal, EnableAndEnabled) {
    CRef root = SampleTree();
    // A missing name is created as a bool set to true, with no properties.
    root->Enable("On");
    EXPECT_EQ(root->Get("On").GetType(), VT_BOOL);
    EXPECT_TRUE(root->GetBool("On"));
    EXPECT_EQ(root->Get("On").GetProps(), none);
    root->Enable("Flag"); // an int stays as it is
    EXPECT_EQ(root->GetInt("Flag"), 1);
    // The entry is created from the line and then switched on, so it reads true despite the
    // default false. Its addDefault property comes from the schema line, unlike On above.
    root->Enable("#Sub.Off bool false");
    EXPECT_TRUE(root->GetBool("Sub.Off"));
    EXPECT_EQ(root->Get("Sub.Off").GetProps(), addDefault);
    // A missing entry counts as off and does not throw, unlike the getters.
    EXPECT_FALSE(root->Enabled("Missing"));
    EXPECT_TRUE(root->Enabled("Flag"));
    EXPECT_TRUE(root->Enabled("#On bool"));
    root->SetBool("On") = false;
    EXPECT_FALSE(root->Enabled("On"));
    root->Enable("# x bool"); // a line whose path is empty must not loop
}

TEST(CVal, ParentLink) {
    CRef root(VT_TABLE, none);
    CVal child(1, none);
    EXPECT_FALSE(child.ParentIsSet());
    child.SetParent(root.GetPtr());
    // Passing null does not clear the link; the parent set before stays.
    child.SetParent(nullptr);
    EXPECT_EQ(&child.GetParent(), root.GetPtr());
    CVal notTable(1, none);
    EXPECT_THROW(child.SetParent(&notTable), CEx);
    // The refused call must leave the earlier parent in place.
    EXPECT_EQ(&child.GetParent(), root.GetPtr());
}

TEST(CVal, Equality) {
    // Type is part of equality: no conversion is tried, so int 1 differs from double 1.0.
    EXPECT_NE(CVal(1, none), CVal(1.0, none));
    // Doubles compare by floating-point rules and not by their bits: NaN differs from itself, and
    // 0.0 equals -0.0.
    EXPECT_NE(CVal(NAN, none), CVal(NAN, none));
    EXPECT_EQ(CVal(0.0, none), CVal(-0.0, none));
    EXPECT_EQ(CVal(), CVal());
    EXPECT_EQ(CVal(std::vector<bool>{true}, none), CVal(std::vector<bool>{true}, none));
    CRef a(VT_TABLE, none), b(VT_TABLE, none);
    a->Add("x", CRef(1, none));
    a->Add("y", CRef(2, none));
    b->Add("y", CRef(2, none));
    b->Add("x", CRef(1, none));
    EXPECT_NE(*a, *b); // entry order matters
    // Emptied and refilled in the order used for a, which makes the two tables equal.
    b->SetTable().Clear();
    b->Add("x", CRef(1, none));
    b->Add("y", CRef(2, none));
    EXPECT_EQ(*a, *b);
}

TEST(CVal, CopiesClonesAndAssignment) {
    // Static, so the lambda below can use it without a capture; reset on the next line so that a
    // repeated run in the same process starts from 0 again.
    static int calls = 0;
    calls = 0;
    CVal computed(0, none);
    computed.SetProps() = alwaysUpdate;
    computed.SetUpdateFunction([](CVal* v) { v->SetInt() = ++calls; });
    const CVal copy(computed); // the copy holds the value and does not recompute
    EXPECT_EQ(copy.GetInt(), 0);
    EXPECT_EQ(calls, 0);
    std::unique_ptr<CVal> clone(computed.Clone());
    // The clone takes the update function along, so this read runs it for the first time and gives
    // 1.
    EXPECT_EQ(clone->GetInt(), 1);
    // A copy takes over the version of its source.
    EXPECT_EQ(copy.GetVersion(), computed.GetVersion());

    // Deep copies: a cloned table does not share its entries.
    CRef tree = SampleTree();
    CRef dup(tree->Clone());
    // Writes through a nested path, since a shallow copy would share Loop and change the original
    // too.
    dup->SetInt("Loop.MaxNum") = 1;
    EXPECT_EQ(tree->GetInt("Loop.MaxNum"), 9999);
    EXPECT_EQ(*CRef(tree->Clone()), *tree);

    // Self-assignment keeps the data; assigning a node its own child copies the child first.
    CVal& self = *tree;
    *tree = self;
    EXPECT_EQ(tree->GetInt("Loop.MaxNum"), 9999);
    *tree = tree->Get("Loop");
    // The former child's entries now sit at the top, so the path loses its "Loop." step.
    EXPECT_EQ(tree->GetInt("MaxNum"), 9999);
    // Assignment replaces the old entries; it does not merge them.
    EXPECT_FALSE(tree->Exists("Flag"));
}
