/*
 * Checks how a CVal is turned into text and read back. Values go out through WriteTo, FormatValue,
 * Save or FormatLUA and come in through ReadFrom, Load, a CRef built from a stream, or schema
 * lines handed to Add. Most tests compare exact strings, trailing blanks included, then read the
 * text again and compare the values. The error tests start from a known value or file and check
 * that a failed read or save leaves it as it was. Tests that touch the disk use their own file
 * names in the test directory and remove them at the end.
 */
#include "ormundlib/value/CVal.h"
#include "platform/zarnutil/testing/file_size_limit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace NOMD;

namespace {

// Gives the form that starts with the type word, such as "int 5", which Parse can read without
// being told the type.
std::string FileForm(const CVal& v) {
    std::ostringstream os;
    v.WriteTo(os);
    return os.str();
}

// Gives the form without the type word, so CVal(5, none) comes out as "5".
std::string Formatted(const CVal& v) {
    std::ostringstream os;
    v.FormatValue(os, true);
    return os.str();
}

// The stream has to begin with a type word. Errors of the read pass through to the caller, so a
// test with unreadable text fails by exception.
CRef Parse(const std::string& text) {
    std::istringstream is(text);
    return CRef(is);
}

std::filesystem::path TempPath(const std::string& name) {
    return std::filesystem::path(::testing::TempDir()) / ("uvsolve_" + name);
}

// A file that cannot be opened gives an empty string rather than an error, so comparing two
// results does not by itself prove that the file exists.
std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream f(p);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Runs read in a child whose address space may grow by at most limitMB: 0 when read raised a CEx
// whose text holds expected, 1 when it raised nothing, 2 for any other exception, 3 for another text;
// a child that ran out of memory dies by a signal or an abort and gives -1.
template <class Read>
int ExitOfLimitedRead(Read read, const std::string& expected, std::size_t limitMB) {
    // The limit is set in a forked child because a lowered hard limit would otherwise stay on the
    // test process and starve the tests after it.
    const pid_t child = fork();
    if (child == 0) {
        // Zero doubles as the mark for a size that could not be read. The check before the read
        // then leaves with 4, a code kept apart from the outcomes 0 to 3.
        long pages = 0;
        if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1)
                pages = 0;
            std::fclose(statm);
        }
        // RLIMIT_AS counts the whole address space, so the pages already mapped are added to the
        // allowance. With limitMB 384 the child may map 384 << 20 = 402653184 bytes more than it
        // has now.
        const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(limitMB) << 20);
        const rlimit r{limit, limit};
        if (pages == 0 || setrlimit(RLIMIT_AS, &r) != 0)
            _exit(4);
        // The child leaves through _exit on each path. A plain return or exit would run the rest
        // of the test program a second time or flush output buffers copied from the parent.
        try {
            read();
        } catch (const CEx& e) {
            _exit(std::string(e.what()).find(expected) == std::string::npos ? 3 : 0);
        } catch (...) {
            _exit(2);
        }
        _exit(1);
    }
    int status = 0;
    // The test for a failed fork comes first: waitpid with -1 would wait for any child of this
    // process. The result -2 stays distinct from the child's codes and from -1 for a death by
    // signal.
    if (child < 0 || waitpid(child, &status, 0) != child)
        return -2;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Scales the identity, so Diag(2) is written as "2 0 0 0 2 0 0 0 2 ".
CMatrix3 Diag(double d) {
    CMatrix3 m;
    m.Identity();
    return m * d;
}

} // namespace

// A run is written as "r count value" as soon as a value occurs twice in a row, and a lone value
// stands bare: {5, 5, 5, 7} becomes "r 3 5 7". The cases are checked in both directions, so writer
// and reader must agree on the notation.
TEST(ValueText, RunLengthLists) {
    struct Case {
        std::vector<int> values;
        const char* text;
    };
    const Case cases[] = {
        {{1, 2, 2}, "ints { 1 r 2 2 }"},
        {{4, 4}, "ints { r 2 4 }"},
        {{7}, "ints { 7 }"},
        {{}, "ints { }"},
        {{5, 5, 5, 7}, "ints { r 3 5 7 }"},
        {{-1, 0, 0, 0, -1}, "ints { -1 r 3 0 -1 }"},
    };
    for (const Case& c : cases) {
        const CVal v(c.values, none);
        EXPECT_EQ(FileForm(v), c.text);
        EXPECT_EQ(Parse(c.text)->GetInts(), c.values) << c.text;
    }
    EXPECT_EQ(Parse("doubles { r 3 0.5 1 }")->GetDoubles(), (std::vector<double>{0.5, 0.5, 0.5, 1}));
    EXPECT_EQ(Parse("ints { r 0 5 1 r -2 6 }")->GetInts(), std::vector<int>{1}); // counts below 1 add nothing
    // Runs are found by comparing neighbours, and NaN compares unequal to itself, so two of them
    // stay two separate words.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(FileForm(CVal(std::vector<double>{nan, nan}, none)),
              "doubles { nan nan }"); // NaN never repeats
    // The float is written with the digits a float needs, "0.1", and not with those of its widened
    // double value.
    EXPECT_EQ(FileForm(CVal(std::vector<float>{0.1f, 0.1f}, none)), "floats { r 2 0.1 }");
}

// Trailing blanks are part of the expected text: vector3d, matrix3d and box2d end in one, box3d
// does not. The formatted form spells runs out, so "r 3 5 7" becomes "5, 5, 5, 7". A newline stays
// raw in the file form but turns into the decimal escape \010 in the formatted one.
TEST(ValueText, FileAndFormattedFormsOfEveryType) {
    struct Case {
        CVal value;
        const char* file;
        const char* formatted;
    };
    const Case cases[] = {
        {CVal(), "none ", "none"},
        {CVal(5, none), "int 5", "5"},
        {CVal(0.1f, none), "float 0.1", "0.1"},
        {CVal(0.1234567, none), "double 0.1234567", "0.1234567"},
        {CVal(0.1 + 0.2, none), "double 0.30000000000000004", "0.30000000000000004"},
        {CVal("Pin", none), "string \"Pin\"", "\"Pin\""},
        {CVal("a\"b\\c", none), "string \"a\\\"b\\\\c\"", "\"a\\\"b\\\\c\""},
        {CVal("two\nlines", none), "string \"two\nlines\"", "\"two\\010lines\""},
        {CVal(true, none), "bool true", "true"},
        {CVal(std::vector<bool>{true, false}, none), "bools { 1 0 }", "{ 1, 0 }"},
        {CVal(std::vector<std::string>{"a b", ""}, none), "strings { \"a b\" \"\" }", "{ \"a b\", \"\" }"},
        {CVal(std::vector<int>{5, 5, 5, 7}, none), "ints { r 3 5 7 }", "{ 5, 5, 5, 7}"},
        {CVal(std::vector<double>{}, none), "doubles { }", "{ }"},
        {CVal(CBox3D(0, 1, 2, 3, 4, 5), none), "box3d 0 1 2 3 4 5", "{0, 1, 2, 3, 4, 5}"},
        {CVal(CVector3(1, 2.5, -3), none), "vector3d 1 2.5 -3 ", "{1, 2.5, -3}"},
        {CVal(Diag(2), none), "matrix3d 2 0 0 0 2 0 0 0 2 ", "{ 2, 0, 0, 0, 2, 0, 0, 0, 2}"},
        {CVal(CBox2D(0, 1, 2, 3), none), "box2d 0 1 2 3 ", "{0, 1, 2, 3}"},
        {CVal(VT_TABLE, none), "table {}", "{}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileForm(c.value), c.file);
        EXPECT_EQ(Formatted(c.value), c.formatted) << c.file;
        // Reading the file form must give back an equal value, which also covers the escaped
        // quotes and the raw newline in the string cases.
        EXPECT_EQ(*Parse(c.file), c.value) << c.file;
    }
    // The formatted form of a strings list reads back too.
    std::istringstream is("{ \"a\", \"b\" }");
    // ReadValue takes the type from the value itself, so the text has no type word. Commas are
    // accepted between quoted strings here, while the malformed cases below refuse "doubles { 1, 2
    // }".
    CVal strings(VT_STRINGS, none);
    strings.ReadValue(is);
    EXPECT_EQ(strings.GetStrings(), (std::vector<std::string>{"a", "b"}));
}

TEST(ValueText, DoublesRoundTripExactly) {
    // The list covers both ends of the range, 4.9e-324 being the smallest subnormal and
    // 1.7976931348623157e308 the largest finite double, besides fractions that need up to 17
    // digits.
    const double values[] = {1.0 / 3,
                             0.1 + 0.2,
                             1e-300,
                             4.9e-324,
                             1.7976931348623157e308,
                             -0.0,
                             123456789.123456789,
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    for (const double d : values) {
        const CRef back = Parse(FileForm(CVal(d, none)));
        EXPECT_EQ(back->GetDouble(), d);
        // -0.0 == 0.0 holds, so the comparison above would miss a lost minus sign.
        EXPECT_EQ(std::signbit(back->GetDouble()), std::signbit(d));
    }
    // NaN is tested apart from the list because it would fail an equality check even after a
    // perfect round trip.
    EXPECT_TRUE(std::isnan(Parse("double nan")->GetDouble()));
    EXPECT_EQ(Parse("float 3.4028235e38")->GetFloat(), std::numeric_limits<float>::max());
}

TEST(ValueText, ReadsLegacyStringsAndCarriageReturns) {
    // Older files carry no escapes: a backslash before anything but a quote or a backslash stays.
    EXPECT_EQ(Parse("string \"C:\\dir\\file\"")->GetString(), "C:\\dir\\file");
    EXPECT_EQ(Parse("string \"say \\\"hi\\\"\"")->GetString(), "say \"hi\"");
    // Carriage returns have to count as blanks wherever a word or a list ends, including just
    // before a closing brace.
    const CRef t = Parse("table {a int 1\r\nb ints { 1 2\r\n}\r\n\tc strings { \"x\"\r\n}\r\n}");
    EXPECT_EQ(t->GetInt("a"), 1);
    EXPECT_EQ(t->GetInts("b"), (std::vector<int>{1, 2}));
    EXPECT_EQ(t->GetStrings("c"), std::vector<std::string>{"x"});
}

// A schema line is "#path type [value] [flags]". The entry gets addDefault when something follows
// the type, so "#Flag bool" has no properties while "#Intersection bool false" has addDefault.
TEST(ValueText, SchemaLines) {
    struct Case {
        const char* line;
        const char* path;
        VALTYPES type;
        const char* value;
        VALPROPS props;
    };
    // Some lines are read leniently: an empty or unknown flag name as in "discreet||bogus" is
    // skipped, and the unquoted word in "string Island" leaves an empty string yet still sets
    // addDefault. Line breaks between the parts count as blanks.
    const Case cases[] = {
        {"#Loop.MaxNum int 9999", "Loop.MaxNum", VT_INT, "9999", addDefault},
        {"#Box box2d 0.0 1.0 0.0 1.0", "Box", VT_BOX2D, "0 1 0 1 ", addDefault},
        {"#Mode string \"Pin\"", "Mode", VT_STRING, "\"Pin\"", addDefault},
        {"#Intersection bool false", "Intersection", VT_BOOL, "false", addDefault},
        {"#Flag bool", "Flag", VT_BOOL, "false", none},
        {"#MinAngle double 0.00001", "MinAngle", VT_DOUBLE, "1e-05", addDefault},
        {"#Ratio double 000.1", "Ratio", VT_DOUBLE, "0.1", addDefault},
        {"#Rotate table {}", "Rotate", VT_TABLE, "{}", addDefault},
        {"#Baking table", "Baking", VT_TABLE, "{}", none},
        {"#Transform matrix3d", "Transform", VT_MATRIX3D, "0 0 0 0 0 0 0 0 0 ", none},
        {"#DataValue none", "DataValue", VT_NONE, "", none},
        {"#X int 5 discreet|alwaysUpdate", "X", VT_INT, "5", VALPROPS(28)},
        {"#Y int 5 discreet||bogus", "Y", VT_INT, "5", addDefault | discreet},
        {"#PrimType string Island", "PrimType", VT_STRING, "\"\"", addDefault},
        {"#Tag string \"a b\" discreet", "Tag", VT_STRING, "\"a b\"", addDefault | discreet},
        {"#Ids ints { r 2 1 3 }", "Ids", VT_INTS, "{ r 2 1 3 }", addDefault},
        {"#Multi\n int\n 3", "Multi", VT_INT, "3", addDefault},
    };
    // One table collects all the lines, because the checks after the loop rely on the entries
    // "Loop.MaxNum" and "X" added in it.
    CRef schema(VT_TABLE, none);
    for (const Case& c : cases) {
        schema->Add(std::string(c.line));
        const CVal& v = schema->Get(c.path);
        EXPECT_EQ(v.GetType(), c.type) << c.line;
        EXPECT_EQ(v.ToString(), c.value) << c.line;
        EXPECT_EQ(v.GetProps(), c.props) << c.line;
    }
    // "Loop" was never declared itself. It came into being as a step of "#Loop.MaxNum", and such a
    // table gets no properties.
    EXPECT_EQ(schema->Get("Loop").GetProps(), none);
    schema->Add(std::string("#Loop.MaxNum int 1")); // an existing entry is replaced
    EXPECT_EQ(schema->GetInt("Loop.MaxNum"), 1);

    // Type words are case-sensitive, so "Ints" is unknown although "ints" is a type. A bare "#"
    // fails the same way, since no type word follows.
    EXPECT_THROW(schema->Add(std::string("#X Ints")), CVal::CExUnknownType);
    EXPECT_THROW(schema->Add(std::string("#X int abc")), CEx);
    EXPECT_THROW(schema->Add(std::string("#")), CVal::CExUnknownType);
    EXPECT_EQ(schema->GetInt("X"), 5); // a failed line adds nothing
}

// The tree mixes dotted schema paths, escaped text, subnormal and negative zero doubles, a run of
// 1000 equal values, an empty table and a value without a type, so one save and load passes
// through many branches of the writer and reader.
TEST(ValueText, NestedTreeSavedAndLoaded) {
    CRef tree(VT_TABLE, none);
    tree->Add("#Loop.MaxNum int 9999");
    tree->Add("#Loop.Inner.Deep.Tol double 1e-7");
    tree->Add("Name", CRef("quote \" and back\\slash", none));
    tree->Add("Coords", CRef(std::vector<double>{1.0 / 3, 1.0 / 3, 2e-310, -0.0}, none));
    tree->Add("Ids", CRef(std::vector<int>(1000, 4), none));
    tree->Add("Flags", CRef(std::vector<std::string>{"x", "", "y z"}, none));
    tree->Add("Box", CRef(CBox3D(0, 1, 2, 3, 4, 5.5), none));
    tree->Add("Empty", CRef(VT_TABLE, none));
    tree->Add("Nothing", CRef(new CVal()));

    const auto path = TempPath("nested.txt");
    tree->Save(path.string());
    CVal loaded(VT_TABLE, discreet);
    loaded.Load(path.string());
    // Equality ignores properties: the root is discreet on one side and none on the other, and
    // "Loop.MaxNum" had addDefault in the tree but none after loading, as the file does not store
    // properties.
    EXPECT_EQ(loaded, *tree);
    EXPECT_EQ(loaded.GetProps(), discreet); // the node loaded into keeps its own properties
    EXPECT_EQ(loaded.Get("Loop.MaxNum").GetProps(), none);
    // The table must point back to the node it now lives in, not to some value used while reading.
    EXPECT_EQ(loaded.GetTable().GetOwner(), &loaded);
    // rfind with position 0 matches at the start alone, so this is a prefix test. It shows that a
    // dotted path is saved as nested tables.
    EXPECT_EQ(ReadFile(path).rfind("table {Loop table {MaxNum int 9999 ", 0), 0u);

    // Loading another text replaces the value and the dependencies.
    CRef other(7, none);
    loaded.AddDGDepRef("Other", other);
    loaded.Load(path.string());
    EXPECT_FALSE(loaded.IsDGNode());
    std::filesystem::remove(path);
}

TEST(ValueText, MalformedInputIsAnErrorAndChangesNothing) {
    // 300 nested tables that are never closed, so this text has to fail by its depth or by its
    // missing end, without exhausting the stack.
    const std::string deep = [] {
        std::string s = "table ";
        for (int i = 0; i < 300; ++i)
            s += "{a table ";
        return s;
    }();
    // The same depth reached by one dotted name of 301 steps. Its braces balance and its value is
    // valid, so the number of steps is what has to be refused.
    const std::string dotted = "table {" + [] {
        std::string s;
        for (int i = 0; i < 300; ++i)
            s += "a.";
        return s;
    }() + "b int 1 }";
    // The numeric cases sit outside their own type's range: 99999999999 exceeds an int, 1e400
    // exceeds a double, and 1e39 fits a double but not a float. "ints { r 5 }" has a count with no
    // value to repeat.
    const std::string cases[] = {
        "",
        "int",
        "int 12x",
        "int 99999999999",
        "int 1.5",
        "double abc",
        "double 1e400",
        "float 1e39",
        "bool",
        "string \"unterminated",
        "string Pin",
        "ints { 1 2",
        "ints 1 2 }",
        "ints { r 1000000000 1 }",
        "ints { r 5 }",
        "doubles { 1, 2 }",
        "bools { 1 x }",
        "strings { a }",
        "strings { \"a\"",
        "vector3d 1 2",
        "box2d 0 1 x 3",
        "box3d 0 1 2 3 4",
        "matrix3d 1 2 3",
        "table {a int 1",
        "table {a int 1 b",
        "table a int 1 }",
        "table {a Ints 1 }",
        "table {a table {b int }}",
        "table {a.}b int 1 }", // a name the writer could not write back
        deep,
        dotted,
    };
    for (const std::string& text : cases) {
        // A fresh target for each text, with a value and a property that differ from the defaults,
        // so that a partly applied read would show.
        CVal target(42, discreet);
        std::istringstream is(text);
        EXPECT_THROW(target.ReadFrom(is), CEx) << text;
        EXPECT_EQ(target.GetInt(), 42) << text;
        EXPECT_EQ(target.GetProps(), discreet) << text;
    }
    // Nesting up to the bound still reads.
    std::string fine = "table ";
    // 150 openings, an innermost "{}" and 150 closing braces make a balanced text of 151 tables,
    // counting the root.
    for (int i = 0; i < 150; ++i)
        fine += "{a table ";
    fine += "{}" + std::string(150, '}');
    EXPECT_NO_THROW(Parse(fine));
}

TEST(ValueText, NamesThatCannotBeReadBackAreRefused) {
    const auto path = TempPath("names.txt");
    CRef good(VT_TABLE, none);
    good->Add("ok", CRef(1, none));
    good->Save(path.string());
    const std::string before = ReadFile(path);
    // Each name would break the text: an empty one vanishes, a blank or tab splits the word, a dot
    // reads as a path step, and a leading "}" closes the table early.
    for (const char* name : {"", "a b", "tab\tbed", "a.b", "}x"}) {
        CRef t(VT_TABLE, none);
        t->Add("x", CRef(1, none));
        // The entry is first added under a harmless name and then renamed in place, which gets the
        // bad name into the table so that the writer has to refuse it.
        t->SetTable().SetNameAt(0, name);
        std::ostringstream os;
        EXPECT_THROW(t->WriteTo(os), CEx) << name;
        EXPECT_THROW(t->Save(path.string()), CEx) << name;
        EXPECT_EQ(ReadFile(path), before) << name; // the file is left as it was
    }
    std::filesystem::remove(path);
}

TEST(ValueText, UnwritableAndMissingFiles) {
    const CVal v(1, none);
    EXPECT_THROW(v.Save("/nonexistent-dir/x.txt"), CEx);
    EXPECT_THROW(v.Save(::testing::TempDir()), CEx);
    CVal target(3, none);
    try {
        // A missing file behaves like empty text: the type word comes out empty, hence the '' at
        // the end of the message. Callers see CExUnknownType, not a separate error for a file that
        // is not there.
        target.Load(TempPath("does-not-exist").string());
        FAIL();
    } catch (const CVal::CExUnknownType& e) {
        EXPECT_STREQ(e.what(), "Error: The type of that variable is unknown: ''");
    }
    EXPECT_EQ(target.GetInt(), 3);
}

// A disk that fills up during the write, and a file its user may not change: the old file stays as it
// was and the save throws; a file behind a link is written through the link.
TEST(ValueText, AFailedSaveLeavesTheOldFile) {
    const auto path = TempPath("kept.txt");
    CRef old(VT_TABLE, none);
    old->Add("Small", CRef(1, none));
    old->Save(path.string());
    const std::string before = ReadFile(path);
    // Even the short entry "Key1 double 0.25 " takes 17 bytes, so 2000 entries run far past the
    // 4096 bytes allowed below and the write has to fail midway.
    CRef big(VT_TABLE, none);
    for (int i = 0; i < 2000; ++i)
        big->Add("Key" + std::to_string(i), CRef(1.0 / (i + 3), none));

    // The callback's result is the exit code: 0 for a CEx whose text contains "' failed", 2 for a
    // CEx with another text, and 1 when the save went through.
    EXPECT_EQ(zarn_testing::ExitCodeUnderFileSizeLimit(4096, [&] {
                  try {
                      big->Save(path.string());
                  } catch (const CEx& e) {
                      return std::string(e.what()).find("' failed") != std::string::npos ? 0 : 2;
                  }
                  return 1;
              }),
              0);
    EXPECT_EQ(ReadFile(path), before);

    // Renaming a new file over this one would need write permission on the directory alone, so a
    // save has to respect the read-only mode of the file itself.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    EXPECT_THROW(big->Save(path.string()), CEx);
    EXPECT_EQ(ReadFile(path), before);
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    big->Save(path.string());
    EXPECT_EQ(std::filesystem::status(path).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write); // the mode is kept
    // Puts the small table back, so that finding the big one later proves that the save through
    // the link reached this file.
    old->Save(path.string());

    const auto link = TempPath("kept-link.txt");
    // create_symlink throws when the name exists, so a link left by an aborted run has to go
    // first.
    std::filesystem::remove(link);
    std::filesystem::create_symlink(path, link);
    big->Save(link.string());
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    CVal loaded(VT_TABLE, none);
    loaded.Load(path.string());
    EXPECT_EQ(loaded, *big);
    // Neither the failed saves nor the good ones may leave a temporary file beside the target.
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path()))
        EXPECT_EQ(entry.path().string().find("kept.txt.tmp"), std::string::npos) << entry.path();
    std::filesystem::remove(link);
    std::filesystem::remove(path);
}

TEST(ValueText, FormatLuaIsAcceptedByLua) {
    CRef t(VT_TABLE, none);
    t->Add("#Loop.MaxNum int 9999");
    t->Add("Name", CRef("line\nbreak \"quoted\" back\\slash \x01", none));
    // Lua has no literal for NaN or infinity, so the writer must find an expression for them that
    // still parses.
    t->Add("Values", CRef(std::vector<double>{1.5, std::numeric_limits<double>::quiet_NaN(),
                                              -std::numeric_limits<double>::infinity()},
                          none));
    t->Add("Names", CRef(std::vector<std::string>{"a", "b\"c"}, none));
    t->Add("Bits", CRef(new CVal(std::vector<bool>{true, false}, none))); // no handle constructor for bools
    t->Add("M", CRef(Diag(1), none));
    t->Add("B", CRef(CBox2D(0, 1, 0, 1), none));
    t->Add("V", CRef(CVector3(1, 2, 3), none));
    t->Add("Nothing", CRef(new CVal()));
    t->Add("Empty", CRef(VT_TABLE, none));
    CRef errors(VT_TABLE, none);
    // None of these can stand as a bare key in a Lua table constructor: they start with a digit,
    // are a reserved word, or contain a blank, a dash or a quote.
    for (const char* n : {"0", "1", "end", "with space", "dash-name", "q\"uote"})
        errors->Add(n, CRef(true, none));
    t->Add("Errors", errors);

    std::ostringstream lua;
    t->GetTable().FormatLUA(lua);
    EXPECT_EQ(
        lua.str().rfind("{Loop={MaxNum=9999}, Name=\"line\\010break \\\"quoted\\\" back\\\\slash \\001\"", 0),
        0u);
    const auto path = TempPath("table.lua");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the Lua compiler opens it. The leading "return" turns the table constructor into
    // a complete chunk.
    std::ofstream(path) << "return " << lua.str() << "\n";
    const char* luac = std::getenv("LUAC");
    // LUAC in the environment names another compiler binary. With -p it parses the file and writes
    // no output, so exit code 0 means the syntax was accepted.
    const std::string command = std::string(luac ? luac : "luac5.4") + " -p '" + path.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << lua.str();
    std::filesystem::remove(path);
}

TEST(ValueText, OneReadIsBoundedAndMustBeWellFormed) {
    // Forty arrays of 16 MB each fit no per-array cap, only the bound of the whole read.
    std::string arrays = "table {";
    // 40 runs of 4000000 ints at 4 bytes each come to 640 MB, more than the 384 MB the child may
    // add, so the reader has to keep a total across arrays.
    for (int i = 0; i < 40; ++i)
        arrays += "a" + std::to_string(i) + " ints { r 4000000 " + std::to_string(i) + " } ";
    arrays += "}";
    struct SCase {
        const char* name;
        std::string text;
        bool schemaLine;
        const char* message;
    };
    // The expected texts are fragments searched for within the message. In "table { }a int 1 }"
    // the first closing brace already ends the root, which makes the rest trailing text.
    const SCase cases[] = {
        {"runs adding up", arrays, false, "a run of 4000000 values needs more memory than one read"},
        {"one large run", "ints { r 134217727 1 }", false, "a run of 134217727 values needs more memory"},
        {"large doubles run", "doubles { 1 r 100000000 0.5 }", false, "needs more memory than one read"},
        {"nested run", "table {a table {b floats { r 120000000 1 } } }", false, "needs more memory"},
        {"schema line", "#Ids ints { r 100000000 1 }", true, "needs more memory than one read"},
        {"empty inner step", "table {a..b int 1 }", false, "the entry name 'a..b' has an empty step"},
        {"trailing dot", "table {a. int 1 }", false, "the entry name 'a.' has an empty step"},
        {"dot alone", "table {x table {. int 1 } }", false, "the entry name '.' has an empty step"},
        {"schema empty inner step", "#a..b int 1", true, "the name 'a..b' has an empty step"},
        {"schema trailing dot", "#a. int 1", true, "the name 'a.' has an empty step"},
        {"schema dot alone", "#. int 1", true, "the name '.' has an empty step"},
        {"text after a table", "table { }a int 1 }", false, "text follows the end of the table value"},
        {"text after a number", "int 1 2", false, "text follows the end of the int value"},
    };
    for (const SCase& c : cases) {
        // Builds the value inside the callback, so parsing and its allocations happen in the
        // limited child. Schema lines go through Add, whose messages say "the name" where the
        // reader says "the entry name".
        const auto read = [&] {
            if (c.schemaLine) {
                CVal(VT_TABLE, none).Add(c.text);
            } else {
                std::istringstream is(c.text);
                CVal(VT_NONE, none).ReadFrom(is);
            }
        };
        EXPECT_EQ(ExitOfLimitedRead(read, c.message, 384), 0) << c.name;
    }
    // Within the bound, and with blanks after the root, reads stay as they were.
    EXPECT_EQ(Parse("ints { r 1000000 3 }\n\n")->GetInts().size(), 1000000u);
    // A dotted name without empty steps is valid in a file too and builds the nested entry, just
    // as in a schema line.
    EXPECT_EQ(Parse("table {a.b int 1 }")->GetInt("a.b"), 1);
}
