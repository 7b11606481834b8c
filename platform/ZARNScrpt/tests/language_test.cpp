/*
 * Runs short scripts and compares the printed form of their last value, or the start of their
 * error, with what the language promises. Most tests are tables of such pairs handed to one
 * checking function, and the rows of a table run in order against the same globals. The rest build
 * very long or deeply nested text to reach the limits that protect the stack, or drive the host's
 * undo list and command modes through script statements.
 */
#include "platform/ZARNScrpt/ast.h"
#include "platform/ZARNScrpt/tests/script_fixture.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/hold.h"

#include <gtest/gtest.h>

using zrs_test::Shown;
using zrs_test::StartsWith;

namespace {

struct Case {
    const char16_t* text;
    const char* shown; // the description of the value, or the start of the error
};

// An expected text that begins with "error: " needs to match only the start of the result, so rows
// can leave out the detail. Other rows must match in full.
void Check(const Case* cases, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const std::string got = Shown(cases[i].text);
        if (StartsWith(cases[i].shown, "error: "))
            EXPECT_TRUE(StartsWith(got, cases[i].shown)) << WStr(cases[i].text).ToUTF8() << " gave " << got;
        else
            EXPECT_EQ(got, cases[i].shown) << WStr(cases[i].text).ToUTF8();
    }
}

} // namespace

// Integer division cuts toward zero, so -7 / 2 is -3. A result that does not fit 32 bits widens to
// 64, shown by the L, and one that does not fit 64 bits is an error. Hex literals of up to 32 bits
// are read as signed: 0xEF9612CD is 4019589837, less 4294967296 is -275377459. Equality between
// unrelated types is false, while adding them is an error.
TEST(Language, OperatorsFollowPrecedenceAndWidenNumbers) {
    const Case cases[] = {
        {u"1 + 2 * 3", "7"},
        {u"(1 + 2) * 3", "9"},
        {u"7 / 2", "3"},
        {u"7.0 / 2", "3.5"},
        {u"-7 / 2", "-3"},
        {u"10 - -2", "12"},
        {u"x = 5; x-1", "4"},
        {u"x = 5; x - 1", "4"},
        {u"2147483647 + 1", "2147483648L"},
        {u"-2147483648 - 1", "-2147483649L"},
        {u"5L * 2", "10L"},
        {u"0x34024111 + 0", "872562961"},
        {u"0xEF9612CD", "-275377459"},
        {u"0x1FFFFFFFF", "8589934591L"},
        {u"0x", "error: -- Syntax error: at line 1, column"},
        {u"0x12G", "error: -- Syntax error: at line 1, column"},
        {u"9223372036854775807L + 1", "error: -- Runtime error: Integer overflow in \"+\""},
        {u"1 / 0", "error: -- Runtime error: Divide by zero"},
        {u"1.0 / 0", "inf"},
        {u"0.1d0 + 0.2d0", "0.30000000000000004"},
        {u"1.5 * 2L", "3.0"},
        {u"1 < 2", "true"},
        {u"2 <= 1.5", "false"},
        {u"1 == 1.0", "true"},
        {u"1 == \"1\"", "false"},
        {u"1 != \"1\"", "true"},
        {u"\"ab\" + \"c\"", "\"abc\""},
        {u"\"a\" < \"b\"", "true"},
        {u"#Foo == #foo", "true"},
        {u"not (1 > 2) and (2 > 1 or false)", "true"},
        {u"[1, 2, 3] + [1, 1, 1] * 2", "[3.0,4.0,5.0]"},
        {u"-[1, 2]", "[-1.0,-2.0]"},
        {u"[1, 2] == [1, 2]", "true"},
        {u"undefined + 1", "error: -- No \"+\" function for undefined"},
        {u"1 + \"a\"", "error: -- No \"+\" function for \"a\""},
        {u"not 5", "error: -- Unable to convert: 5 to type: Boolean"},
    };
    Check(cases, std::size(cases));
}

// Reading past the end of an array gives undefined, but assigning there fills the gap with
// undefined and grows it, up to a size limit. Points have a fixed size, so an index past the end
// is an error. In a dictionary the name #a and the string "a" are separate keys, while 5L and 5
// are the same one, which makes three entries.
TEST(Language, ItemsCountFromOneAndGrowOnAssignment) {
    const Case cases[] = {
        {u"a = #(10, 20, 30); a[2]", "20"},
        {u"a = #(10, 20, 30); a[4]", "undefined"},
        {u"a = #(1); a[3] = #x; a", "#(1, undefined, #x)"},
        {u"a = #(1); a[1] = a; a", "#(#(...))"},
        {u"a = #(1, 2); a.count", "2"},
        {u"a = #(1); a[0]", "error: -- Runtime error: Array index must be >= 1, got: 0"},
        {u"a = #(1); a[\"1\"]", "error: -- Type error: Array index must be a number"},
        {u"a = #(1); a[100000000] = 1", "error: -- Runtime error: Array index too large"},
        {u"\"abc\"[2]", "\"b\""},
        {u"\"abc\".count", "3"},
        {u"p = [1, 2, 3]; p.y", "2.0"},
        {u"p = [1, 2, 3]; p[3] = 9; p.z", "9.0"},
        {u"p = [1, 2, 3]; p[4]", "error: -- Runtime error: Point3 index out of range: 4"},
        {u"p = [1, 2]; p.x = 5; p", "[5.0,2.0]"},
        {u"[1, 2, 3, 4]", "[1.0,2.0,3.0,4.0]"},
        {u"#{1, 3..5}", "#{1, 3..5}"},
        {u"b = #{2}; #(b[1], b[2], b.count)", "#(false, true, 2)"},
        {u"b = #{}; b[3] = true; b", "#{3}"},
        {u"#{0}", "error: -- Runtime error: BitArray index must be >= 1"},
        {u"d = Dictionary(); d[#a] = 1; d[\"a\"] = 2; d[5L] = 3; #(d[#A], d[\"a\"], d[5], d[#b], d.count)",
         "#(1, 2, 3, undefined, 3)"},
        {u"d = Dictionary(); d[#k] = 1; d.keys", "#(#k)"},
    };
    Check(cases, std::size(cases));
}

// Values that hold themselves, or nest deeper than printing goes, print a stand-in there rather than
// recursing until the stack runs out.
TEST(Language, ValuesThatHoldThemselvesOrNestDeeplyPrint) {
    const Case cases[] = {
        {u"struct Pair (a, b); p = Pair 1 2; p.b = p; p", "(Pair a:1 b:(Pair ...))"},
        {u"struct Pair (a, b); p = Pair 1 #(); p.b[1] = p; p", "(Pair a:1 b:#((Pair ...)))"},
        {u"d = Dictionary(); d[#k] = d; d", "(Dictionary #k:(Dictionary ...))"},
    };
    Check(cases, std::size(cases));
    std::u16string text = u"a = #(); ";
    // The nesting is built by 5000 separate statements, so the parser never meets deep text and
    // only printing is put to the test.
    for (int i = 0; i < 5000; ++i)
        text += u"a = #(a); ";
    const std::string shown = Shown(text + u"a");
    EXPECT_TRUE(StartsWith(shown, "#(#(#(")) << shown.substr(0, 40);
    EXPECT_EQ(shown.size(), 1000 * 3 + 6) << shown.substr(0, 40); // 1000 arrays entered, then "#(...)"
}

// An output reaches the caller only when it is passed with &, so `twice 4 r` leaves r at 1. A name
// first assigned inside a function is local to it, whereas g already exists as a global, so bump
// changes that one and two calls bring it from 1 to 3. Endless recursion must end in a script
// error and not in a crash.
TEST(Language, FunctionsTakePositionalByReferenceAndKeywordParameters) {
    const Case cases[] = {
        {u"fn add a b = a + b; add 2 3", "5"},
        {u"fn twice v &out = (out = v * 2; out); r = 0; twice 4 &r; r", "8"},
        {u"fn twice v &out = (out = v * 2; out); r = 1; twice 4 r; r", "1"}, // no reference: no write-back
        {u"fn setNew &out = (out = #made); setNew &fresh; fresh", "#made"},
        {u"fn scaled a factor:2 = a * factor; #(scaled 3, scaled 3 factor:10)", "#(6, 30)"},
        {u"fn scaled a factor:2 = a * factor; scaled 3 bogus:1",
         "error: -- scaled has no keyword argument bogus"},
        {u"fn add a b = a + b; add 1", "error: -- Argument count error: add wanted 2, got 1"},
        {u"fn local = (tmp = 5; tmp); local(); tmp", "error: -- Undefined name: tmp"},
        {u"g = 1; fn bump = (g = g + 1); bump(); bump(); g", "3"},
        {u"fn outer = (fn inner x = x * 3; inner 2); outer()", "6"},
        {u"fn endless n = endless n; endless 1", "error: -- Runtime error: Call stack overflow"},
        {u"fn f = 1; classOf f", "ZarnScriptFunction"},
        {u"fn f a a = 1", "error: -- Syntax error"},
    };
    Check(cases, std::size(cases));
}

// isKindOf also accepts a base class, so 5 is an Integer and a Value but not a Float. Converting
// 2.7 to Integer drops the fraction and gives 2.
TEST(Language, ClassesAndGenericsByName) {
    const Case cases[] = {
        {u"#(classOf 5, classOf 5L, classOf 1.5, classOf 1.5d0, classOf \"s\", classOf #n)",
         "#(Integer, Integer64, Float, Double, String, Name)"},
        {u"#(classOf [1,2], classOf [1,2,3], classOf #{1}, classOf #(), classOf (Dictionary()))",
         "#(Point2, Point3, BitArray, Array, Dictionary)"},
        {u"#(isKindOf 5 Integer, isKindOf 5 Value, isKindOf 5 Float)", "#(true, true, false)"},
        {u"#(classOf Integer, superClassOf 5)", "#(Class, Value)"},
        {u"getPropNames [1, 2, 3]", "#(#x, #y, #z)"},
        {u"classOf 5 6", "error: -- Argument count error: classOf wanted 1, got 2"},
        {u"#(5 as Float, 2.7 as Integer, \"n\" as Name, 12 as String)", "#(5.0, 2, #n, \"12\")"},
    };
    Check(cases, std::size(cases));
}

// A single number is a switch and not a row: 1 gives the identity, 0 gives zeros, and other
// numbers are refused. Otherwise exactly four rows are needed.
TEST(Language, MatricesFromRowsIdentityOrZero) {
    const Case cases[] = {
        {u"matrix3 1", "(matrix3 [1.0,0.0,0.0] [0.0,1.0,0.0] [0.0,0.0,1.0] [0.0,0.0,0.0])"},
        {u"matrix3 0", "(matrix3 [0.0,0.0,0.0] [0.0,0.0,0.0] [0.0,0.0,0.0] [0.0,0.0,0.0])"},
        {u"(matrix3 [1,2,3] [4,5,6] [7,8,9] [0,0,1]).row4", "[0.0,0.0,1.0]"},
        {u"classOf (matrix3 1)", "Matrix3"},
        {u"matrix3 2", "error: -- matrix3 takes 0 or 1 alone, or four rows"},
        {u"matrix3 [1,0,0] [0,1,0]", "error: -- Argument count error: matrix3 wanted 4, got 2"},
        {u"matrix3 [1,0,0] [0,1,0] [0,0,1] 5", "error: "},
    };
    Check(cases, std::size(cases));
}

TEST(Language, BadTextIsASyntaxErrorAndRunsNothing) {
    const Case cases[] = {
        {u"true = 5", "error: -- Cannot assign to true"},
        {u"print = 5", "error: -- Cannot assign to print: it is a read-only global"},
        {u"1 + ", "error: -- Syntax error"},
        {u"5 = 1", "error: -- Syntax error"},
        {u"fn = 1", "error: -- Syntax error"},
        {u"zarn fly", "error: -- Syntax error"},
        {u"[1]", "error: -- Syntax error"},
        {u"#'open", "error: -- Syntax error"},
        {u"12abc", "error: -- Syntax error"},
        {u"x = 5; x.nothing", "error: -- Unknown property: \"#nothing\" in 5"},
        {u"x = 5; x.nothing = 1", "error: -- Unable to set property: \"#nothing\" in 5"},
        {u"5 6", "error: -- Syntax error"},
    };
    Check(cases, std::size(cases));

    // Nesting is refused before it can exhaust the stack.
    for (const char16_t* open : {u"(", u"#(", u"- ", u"not ", u"[1, "}) {
        // At 5000 levels, a parser that recursed without a limit could run out of stack before it
        // reported anything.
        std::u16string deep;
        for (int i = 0; i < 5000; ++i)
            deep += open;
        EXPECT_TRUE(StartsWith(Shown(deep + u"1"), "error: -- Syntax error")) << WStr(open).ToUTF8();
    }
    // So are chains that the parser builds without recursing, however long: sums, products, members,
    // items, "as" and "and". A chain that breaks off at its end is taken down without recursing too.
    const auto chain = [](const char16_t* first, const char16_t* link, int links) {
        // Gives `first` followed by `links` copies of `link`, so the text has one operand more
        // than it has links: "1" and " + 1" with 3 links is 1 + 1 + 1 + 1.
        std::u16string text = first;
        for (int i = 0; i < links; ++i)
            text += link;
        return text;
    };
    // The first sum is also the right side of an assignment, and the last one ends in a bare plus,
    // so its error comes after 300000 links have been read.
    for (const auto& deep :
         {chain(u"x = 1", u" + 1", 30000), chain(u"1", u" * 1", 5000), chain(u"a", u".b", 5000),
          chain(u"a", u"[1]", 5000), chain(u"1", u" as integer", 5000), chain(u"true", u" and true", 5000),
          chain(u"1", u" + 1", 300000) + u" +"})
        EXPECT_TRUE(StartsWith(Shown(deep), "error: -- Syntax error")) << WStr(deep.substr(0, 12)).ToUTF8();
    // A chain just under the limit must still parse and run. It has kMaxTreeDepth - 4 links and so
    // one more 1 than that, which adds up to kMaxTreeDepth - 3.
    EXPECT_EQ(Shown(chain(u"1", u" + 1", ZarnScript::kMaxTreeDepth - 4)),
              std::to_string(ZarnScript::kMaxTreeDepth - 3));
    // Recursion through functions whose bodies are deep stops before the stack does.
    const std::string recursed =
        Shown(u"fn deep n = " + chain(u"(deep n)", u" + 1", ZarnScript::kMaxTreeDepth - 10) + u"; deep 1");
    // The call sits at the far left of the sum, at the bottom of its tree, so each call goes down
    // the whole body before it makes the next. Either limit may be reached first, the nesting
    // depth or the number of calls, so both messages are accepted.
    EXPECT_TRUE(recursed.find("nests too deeply") != std::string::npos ||
                recursed.find("Call stack overflow") != std::string::npos)
        << recursed;

    // Gives x a known value, so that a statement that ran by mistake would show.
    Shown(u"x = 7");
    EXPECT_EQ(Shown(u"x = 9\nx = (x = 8) \"unclosed"),
              "error: -- Syntax error: at line 2, column 13: string without its closing quote");
    EXPECT_EQ(Shown(u"x"), "7"); // the text that did not parse changed nothing
}

TEST(Language, ZarnUndoAndRedoDriveTheHostsUndo) {
    // A record whose effect is easy to see: undo takes one away and redo adds it back. It keeps a
    // pointer to the test's local variable.
    struct Counter : RestoreObj {
        int* value;
        explicit Counter(int* v) : value(v) {}
        void Restore(int) override { --*value; }
        void Redo() override { ++*value; }
    };
    // Starts at 1, as if the recorded change had already been made.
    int value = 1;
    theHold.Reset();
    theHold.Begin();
    // The hold takes the new record from here on, and the test does not delete it.
    theHold.Put(new Counter(&value));
    theHold.Accept(u"bump");
    EXPECT_EQ(Shown(u"zarn undo"), "true");
    EXPECT_EQ(value, 0);
    // The single step is already undone, so there is nothing left and the statement gives false,
    // not an error.
    EXPECT_EQ(Shown(u"zarn undo"), "false");
    // The words of the statement are recognised in either case.
    EXPECT_EQ(Shown(u"ZARN Redo"), "true");
    EXPECT_EQ(value, 1);
    // Drops the record before `value` goes out of scope, since it still points there.
    theHold.Reset();
}

TEST(Language, ZarnSelectTurnsToTheSelectTool) {
    Interface* core = GetCOREInterface();
    // Moves to another mode first and checks that it took, so that ending in the select mode
    // proves that the statement made the change.
    core->PushStdCommandMode(1);
    ASSERT_EQ(core->GetCommandMode()->ID(), 1);
    EXPECT_EQ(Shown(u"zarn select"), "OK");
    EXPECT_EQ(core->GetCommandMode()->ID(), CID_OBJSELECT);
}
