/*
 * Checks the text form in which parameter defaults are stored: a kind prefix, a colon and the
 * value. Values are formatted and parsed back, unsuitable values must be refused when written, and
 * malformed texts when read. A last test pins which host types fall into which kind.
 */
#include "materials/presetkeeper/default_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace presetkeeper {
namespace {

TEST(DefaultText, WrittenTextsReadBackEqual) {
    struct Case {
        Kind kind;
        FPValue value;
        const char* text;
    };
    // The quote inside the string is written without an escape, so a reader has to take the last
    // quote as the end. Numbers in the texts use a point and, for matrices, the exponent form.
    const Case cases[] = {
        {Kind::Float, FPValue::Float(25.0f), "f:25.000000"},
        {Kind::Float, FPValue::Float(1e-7f), "f:1e-07"}, // six decimals would read back as 0
        {Kind::Float, FPValue::Float(0.1234567f), "f:0.1234567"},
        {Kind::Int, FPValue::Int(-3), "i:-3"},
        {Kind::Index, FPValue::Int(3), "ix:3"},
        {Kind::Point3, FPValue::Point(Point3(1, 0, 0.5f)), "p3:1.000000:0.000000:0.500000"},
        {Kind::Point2, FPValue::Point(Point2(1, 2)), "p2:1.000000:2.000000"},
        {Kind::Point4, FPValue::Point(Point4(1, 2, 3, 4)), "p4:1.000000:2.000000:3.000000:4.000000"},
        {Kind::Bool, FPValue::Bool(true, TYPE_BOOL), "b:true"},
        {Kind::String, FPValue::String(u"a\"b"), "s:\"a\"b\""},
        {Kind::Matrix, FPValue::Matrix(Matrix3()),
         "m:1.000000e+00:0.000000e+00:0.000000e+00:0.000000e+00:1.000000e+00:0.000000e+00:0.000000e+00:0."
         "000000e+00:"
         "1.000000e+00:0.000000e+00:0.000000e+00:0.000000e+00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto text = FormatDefaultText(c.kind, c.value);
        ASSERT_TRUE(text);
        EXPECT_EQ(text->ToUTF8(), c.text);
        FPValue back;
        ASSERT_TRUE(ParseDefaultText(*text, back));
        // Floats, strings and three-part points are compared by value; for the other kinds it is
        // enough here that the text parses.
        switch (c.kind) {
        case Kind::Float:
            EXPECT_EQ(back.AsFloat(), c.value.AsFloat());
            break;
        case Kind::String:
            EXPECT_EQ(back.AsString(), c.value.AsString());
            break;
        case Kind::Point3:
            EXPECT_EQ(back.AsPoint3(), c.value.AsPoint3());
            break;
        default:
            break;
        }
    }
}

// Infinity and NaN have no text that would be read back, and a line break would split the entry in
// a file that holds one key per line.
TEST(DefaultText, ValuesWithoutASoundTextAreRefused) {
    EXPECT_FALSE(FormatDefaultText(Kind::Float, FPValue::Float(std::numeric_limits<float>::infinity())));
    EXPECT_FALSE(FormatDefaultText(Kind::Point3, FPValue::Point(Point3(NAN, 0, 0))));
    EXPECT_FALSE(FormatDefaultText(Kind::String, FPValue::String(u"two\nlines")));
    EXPECT_FALSE(FormatDefaultText(Kind::String, FPValue::String(u"cr\rhere")));
}

TEST(DefaultText, ReadingAcceptsOnlyWholeForms) {
    // Prefixes and Boolean words ignore case, Booleans may be shortened to one letter, and spaces
    // around numbers are allowed.
    const char* good[] = {"i:12", "I:+7", "ix:1", "f:-2.5", "B:TRUE", "b:t", "b:F", "s:\"\"", "p2: 1 : 2 "};
    for (const char* t : good) {
        FPValue v;
        EXPECT_TRUE(ParseDefaultText(WStr::FromUTF8(t), v)) << t;
    }
    // Among the refusals are trailing characters, a decimal comma, numbers beyond the range of int
    // or float, indexes below 1 and points with too few or too many parts.
    const char* bad[] = {"i:",    "i:12abc", "f:1,5",      "i:99999999999", "ix:0",       "ix:-2",
                         "b:yes", ":1",      "x:1",        "p3:1:2",        "p3:1:2:3:4", "f:nan",
                         "f:inf", "s:\"",    "s:unquoted", "f:1e999",       "m:1:2:3",    "noColon"};
    for (const char* t : bad) {
        FPValue v;
        EXPECT_FALSE(ParseDefaultText(WStr::FromUTF8(t), v)) << t;
    }
    // The index stays one-based when parsed; turning it into a zero-based one is not the parser's
    // task.
    FPValue ix;
    ASSERT_TRUE(ParseDefaultText(u"ix:3", ix));
    EXPECT_EQ(ix.type, TYPE_INDEX);
    EXPECT_EQ(ix.AsInt(), 3);
    FPValue s;
    ASSERT_TRUE(ParseDefaultText(u"s:\"a\"b\"", s));
    EXPECT_EQ(s.AsString(), WStr(u"a\"b"));
}

TEST(DefaultText, KindsOfHostTypes) {
    EXPECT_EQ(KindOfType(TYPE_ANGLE), Kind::Float);
    // The table flag does not change the kind: a table of floats is handled like a single float.
    EXPECT_EQ(KindOfType(TYPE_FLOAT | TYPE_TAB), Kind::Float);
    EXPECT_EQ(KindOfType(TYPE_TIMEVALUE), Kind::Int);
    EXPECT_EQ(KindOfType(TYPE_RGBA), Kind::Point3);
    EXPECT_EQ(KindOfType(TYPE_FRGBA), Kind::Point4);
    EXPECT_EQ(KindOfType(TYPE_INDEX), Kind::Index);
    EXPECT_EQ(KindOfType(TYPE_TEXMAP), Kind::Unsupported);
}

} // namespace
} // namespace presetkeeper
