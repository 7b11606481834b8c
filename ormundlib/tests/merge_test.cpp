/*
 * Exercises the CRef operations that filter, merge and validate tables of CVal values. Small
 * tables are built from name and handle pairs, passed through one operation, then checked for slot
 * order, values, property bits and handle identity. Two handles compare equal when they refer to
 * the same object, not when their values match, which is how the tests tell sharing from copying.
 * Some merges change or return one of their inputs, so the order of statements inside a test
 * matters.
 */
#include "ormundlib/value/CVal.h"

#include <gtest/gtest.h>

using namespace NOMD;

namespace {

// The handles go in as given and in the listed order, so a test can keep its own handle and later
// compare it with the one in a result. The table itself has no property bits.
CRef Table(std::initializer_list<std::pair<const char*, CRef>> entries) {
    CRef t(VT_TABLE, none);
    for (const auto& [name, ref] : entries)
        t->Add(name, ref);
    return t;
}

// Reads the names in slot order, so comparing the result checks the position of entries as well as
// their presence.
std::vector<std::string> Names(const CRef& t) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < t->GetTable().Size(); ++i)
        names.push_back(t->GetTable().GetNameAt(i));
    return names;
}

// Builds a new table on each call from declaration lines. "Extra" has a type but no default, and
// "Opts.Scale" declares a value nested in the "Opts" table.
CRef Schema() {
    CRef s(VT_TABLE, none);
    for (const char* line :
         {"#Mode string \"Pin\"", "#Iterations int 10", "#Weight double 0.5", "#Extra ints", "#Opts table {}",
          "#Opts.Scale double 2.0", "#Hidden bool false discreet"})
        s->Add(std::string(line));
    return s;
}

} // namespace

TEST(Keep, ModesAgainstMasks) {
    struct Case {
        CRef::FILTERS mode;
        int mask;
        int props;
        bool kept;
    };
    // An empty mask keeps everything under allSet and noneSet, and nothing under anySet and
    // notAllSet. Mask 12 is bits 8 and 4: props 4 has one of them, enough for anySet but not for
    // allSet, while props 13 has both and its extra bit 1 is ignored.
    const Case cases[] = {
        {CRef::anySet, 0, 31, false},   {CRef::notAllSet, 0, 31, false},  {CRef::allSet, 0, 0, true},
        {CRef::noneSet, 0, 31, true},   {CRef::FILTERS(7), 4, 0, true},   {CRef::anySet, 12, 4, true},
        {CRef::allSet, 12, 4, false},   {CRef::allSet, 12, 13, true},     {CRef::noneSet, 12, 2, true},
        {CRef::notAllSet, 12, 8, true}, {CRef::notAllSet, 12, 12, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CRef::Keep(c.mode, VALPROPS(c.mask), VALPROPS(c.props)), c.kept)
            << c.mode << " " << c.mask << " " << c.props;
}

TEST(Filter, KeepsPassingEntriesAndSharesLeaves) {
    const CRef kept(1, addDefault);
    const CRef t = Table({{"a", kept}, {"b", CRef(2, none)}, {"sub", Table({{"c", CRef(3, addDefault)}})}});
    // Table() gives no property bits, so the nested table needs addDefault set here or the filter
    // would drop it together with "c".
    t->Set("sub").SetProps() = addDefault;
    const CRef f = CRef::Filter(t, addDefault, CRef::anySet);
    EXPECT_EQ(Names(f), (std::vector<std::string>{"a", "sub"}));
    EXPECT_TRUE(f->GetRef("a") == kept);
    EXPECT_FALSE(f->GetRef("sub") == t->GetRef("sub"));
    // A nested table is rebuilt, and the new one does not take over the addDefault bit that let
    // the source table pass.
    EXPECT_EQ(f->Get("sub").GetProps(), none);
    EXPECT_TRUE(f->Exists("sub.c"));

    // Nothing carries discreet here. A table still gives a valid, empty table, while a single
    // value that fails gives an invalid handle.
    const CRef nothing = CRef::Filter(t, discreet, CRef::anySet);
    ASSERT_TRUE(nothing.IsValid());
    EXPECT_TRUE(nothing->GetTable().IsEmpty());
    EXPECT_FALSE(CRef::Filter(CRef(1, none), discreet, CRef::anySet).IsValid());
}

TEST(Merge, TablesAndOneSidedNames) {
    EXPECT_TRUE(
        CRef::Merge(Table({{"a", CRef(1, none)}}), Table({{"b", CRef(1, none)}}), CRef::MERGES(0), "", "")
            ->GetTable()
            .IsEmpty());

    const CRef a(1, none), b1(2, none), b2(5, none), c(3, none);
    const CRef first = Table({{"a", a}, {"b", b1}});
    const CRef second = Table({{"b", b2}, {"c", c}});
    const CRef r = CRef::Merge(first, second,
                               CRef::firstOnlyShare | CRef::secondOnlyShare | CRef::bothKeepSecond, "", "");
    EXPECT_TRUE(r == second); // the second table itself, now holding a, b, c
    // Names of the first table lead, even though the returned object is the second table, which
    // started out as b, c.
    EXPECT_EQ(Names(r), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(r->GetRef("a") == a);
    EXPECT_TRUE(r->GetRef("b") == b2);
    EXPECT_TRUE(r->GetRef("c") == c);

    const CRef copied = CRef::Merge(Table({{"x", a}}), Table({}), CRef::firstOnlyCopy, "", "");
    EXPECT_FALSE(copied->GetRef("x") == a);
    EXPECT_EQ(copied->GetInt("x"), 1);
    try {
        CRef::Merge(Table({}), Table({{"Unknown", a}}), CRef::secondOnlyReject, "", "");
        FAIL();
    } catch (const CVal::CExNotFound& e) {
        EXPECT_EQ(e.name, "Unknown");
    }
    // Need-bits leave out names whose handles fail them.
    const CRef withEmpty = Table({{"x", a}});
    // The added slot has a name but no handle. So "y" fails needFirstValid, and "x" fails
    // needSecondTable because its second value is an int; nothing is left.
    withEmpty->SetTable().Resize(2);
    withEmpty->SetTable().SetNameAt(1, "y");
    const CRef other = Table({{"x", b1}, {"y", b2}});
    const CRef guarded = CRef::Merge(
        withEmpty, other, CRef::bothKeepSecond | CRef::needFirstValid | CRef::needSecondTable, "", "");
    EXPECT_TRUE(guarded->GetTable().IsEmpty());
}

TEST(Merge, ValueRules) {
    const CRef d(1.5, none), i(4, none);
    // The first takes the second's value converted to its own type.
    const CRef r = CRef::Merge(d, i, CRef::bothFirstTakesSecond, "x", "x");
    EXPECT_TRUE(r == d);
    EXPECT_EQ(d->GetType(), VT_DOUBLE);
    EXPECT_EQ(d->GetDouble(), 4.0);
    try {
        // An int cannot take 2.5. The error carries the second path, "y", since that side holds
        // the value that does not convert.
        CRef::Merge(i, CRef(2.5, none), CRef::bothFirstTakesSecond, "x", "y");
        FAIL();
    } catch (const CVal::CExBadType& e) {
        EXPECT_EQ(e.path, "y");
        EXPECT_EQ(e.expected, VT_INT);
        EXPECT_EQ(e.present, VT_DOUBLE);
    }
    // With a table against an int, the copy gets the second's type but not its value: the result
    // is 0, not 4.
    const CRef fresh = CRef::Merge(CRef(VT_TABLE, none), i, CRef::bothCopyFirst, "", "");
    EXPECT_EQ(fresh->GetType(), VT_INT);
    EXPECT_EQ(fresh->GetInt(), 0);
    EXPECT_TRUE(CRef::Merge(i, d, CRef::bothKeepFirst, "", "") == i);
    EXPECT_THROW(CRef::Merge(i, d, CRef::bothKeepFirst | CRef::sameTypeOnly, "", ""), CVal::CExBadType);
    // The kept first value must convert to the second's type. An int passes for a double, but a
    // double is refused for an int even when it holds 4.0; sameTypeOnly refuses the first pair
    // too.
    EXPECT_THROW(CRef::Merge(d, i, CRef::bothKeepFirst, "", ""), CVal::CExBadType);
    const CRef clone = CRef::Merge(i, CRef(9, none), CRef::bothCopySecond, "", "");
    EXPECT_EQ(clone->GetInt(), 9);
    EXPECT_FALSE(CRef::Merge(i, d, CRef::MERGES(0), "", "").IsValid());
    EXPECT_THROW(CRef::Merge(Table({}), i, CRef::bothKeepFirst, "", ""), CVal::CExBadType);
}

TEST(TranferProperties, GivesMaskedBitsWhereTheSourceHasThem) {
    const CRef from = Table({{"a", CRef(1, discreet)}, {"b", CRef(1, none)}, {"gone", CRef(1, discreet)}});
    const CRef to = Table({{"b", CRef(2, addDefault)}, {"extra", CRef(3, none)}, {"a", CRef(4, none)}});
    // The result follows the order of the source, then the names only the target has. "gone" is
    // not brought over, and "b" keeps its own bits because the source's "b" lacks discreet.
    const CRef r = CRef::TranferProperties(from, to, discreet);
    EXPECT_EQ(Names(r), (std::vector<std::string>{"a", "b", "extra"}));
    EXPECT_EQ(r->Get("a").GetProps(), none | discreet);
    EXPECT_EQ(r->GetInt("a"), 4);
    EXPECT_EQ(r->Get("b").GetProps(), addDefault);
    EXPECT_TRUE(r->GetRef("extra") == to->GetRef("extra"));
    // An entry whose bits change is a new object, so the target's own "a" stays untouched; "extra"
    // is shared.
    EXPECT_FALSE(r->GetRef("a") == to->GetRef("a"));
}

TEST(ValidateParams, ConvertsFillsAndRejects) {
    struct Case {
        const char* what;
        CRef params;
        std::vector<std::string> names;
        // Null when validation must succeed; otherwise the exact text of the exception.
        const char* error;
    };
    // Expected names follow the schema order, but a given "Extra" comes last, although the schema
    // declares it before "Opts". An unknown name is an error unless its value is discreet, in
    // which case it is appended.
    const Case cases[] = {
        {"defaults only", Table({}), {"Mode", "Iterations", "Weight", "Opts", "Hidden"}, nullptr},
        {"given values",
         Table({{"Weight", CRef(2, none)}, {"Extra", CRef(std::vector<int>{1}, none)}}),
         {"Mode", "Iterations", "Weight", "Opts", "Hidden", "Extra"},
         nullptr},
        {"unknown name",
         Table({{"Bogus", CRef(1, none)}}),
         {},
         "Error: The parameter 'Bogus' is not recognized."},
        {"discreet unknown name",
         Table({{"Bogus", CRef(1, discreet)}}),
         {"Mode", "Iterations", "Weight", "Opts", "Hidden", "Bogus"},
         nullptr},
        {"wrong type",
         Table({{"Iterations", CRef(2.5, none)}}),
         {},
         "Error: Bad type (or not convertible) for variable: 'Iterations' expected variable type is: int. "
         "But "
         "present type is: double"},
        {"nested",
         Table({{"Opts", Table({{"Scale", CRef(3, none)}})}}),
         {"Mode", "Iterations", "Weight", "Opts", "Hidden"},
         nullptr},
    };
    for (const Case& c : cases) {
        const CRef schema = Schema();
        // The text form is taken before validation so that a default or a given value written into
        // the schema itself would show up as a difference.
        const std::string before = schema->ToString();
        try {
            const CRef r = CRef::ValidateParams(schema, c.params);
            EXPECT_EQ(c.error, nullptr) << c.what;
            EXPECT_EQ(Names(r), c.names) << c.what;
        } catch (const CEx& e) {
            // Stops the test at an unexpected exception, because the next line would build its
            // comparison from a null message.
            ASSERT_NE(c.error, nullptr) << c.what << ": " << e.what();
            EXPECT_EQ(std::string(e.what()), c.error) << c.what;
        }
        EXPECT_EQ(schema->ToString(), before) << c.what << ": validation changed the schema";
    }

    const CRef r = CRef::ValidateParams(
        Schema(), Table({{"Weight", CRef(2, none)}, {"Opts", Table({{"Scale", CRef(3, none)}})}}));
    // The int 2 was given for a double parameter, so validation must return it converted, at the
    // top level as well as inside "Opts".
    EXPECT_EQ(r->Get("Weight").GetType(), VT_DOUBLE);
    EXPECT_EQ(r->GetDouble("Weight"), 2.0);
    EXPECT_EQ(r->GetDouble("Opts.Scale"), 3.0);
    EXPECT_EQ(r->GetString("Mode"), "Pin");
    EXPECT_FALSE(r->Exists("Extra")); // no default, not given: absent
    try {
        CRef::ValidateParams(Schema(), Table({{"Bogus", CRef(1, none)}}));
    } catch (const CVal::CExNotFound& e) {
        EXPECT_EQ(e.name, "Bogus");
    }
}
