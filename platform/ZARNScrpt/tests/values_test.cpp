/*
 * Checks the value classes, partly by calling them from C++ and partly through Shown, which runs
 * an expression and returns its printed form or its error. It covers name and key matching, the
 * wording of errors and where they are reported, and scene objects seen as script values. The
 * listener, log and scene are shared between tests, so tests that depend on them clear them first.
 */
#include "platform/ZARNScrpt/tests/script_fixture.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/inode.h"
#include "platform/zkernel/object.h"

#include <gtest/gtest.h>

using zrs_test::Shown;
using zrs_test::StartsWith;

TEST(Values, NamesAreOneObjectPerTextAndMatchWithoutCase) {
    EXPECT_EQ(Name::intern(u"pos"), Name::intern(u"pos"));
    // Interning goes by exact text, so equal pointers mean equal spelling. Matching as scripts do
    // needs same_name, not a pointer comparison.
    EXPECT_NE(Name::intern(u"pos"), Name::intern(u"POS"));
    EXPECT_TRUE(same_name(Name::intern(u"pos"), Name::intern(u"POS")));
    EXPECT_EQ(Name::intern(u"")->text(), WStr(u""));
    // A name with a blank or quote prints in quotes, with each inner quote doubled.
    EXPECT_EQ(Name::intern(u"a b'c")->Format(), WStr(u"#'a b''c'"));
    EXPECT_EQ(Shown(u"#'a b''c' == #'A B''C'"), "true"); // the printed form reads back
}

TEST(Values, TablesKeepInsertionOrderAndKeyRules) {
    ScopedZarnScriptEvaluationContext context;
    auto* table = new HashTable;
    table->put(Name::intern(u"b"), Integer::intern(1));
    table->put(new String(u"a"), Integer::intern(2));
    table->put(Integer::intern(7), Integer::intern(3));
    table->put(Name::intern(u"B"), Integer::intern(4)); // the same key as #b
    EXPECT_EQ(table->count(), 3);
    // Number keys match by value across integer classes: the Integer64 7 finds the entry stored
    // under the Integer 7.
    EXPECT_EQ(table->get(Integer64::intern(7))->to_int(), 3);
    // String keys, unlike names, respect case; a missing key gives null.
    EXPECT_EQ(table->get(new String(u"A")), nullptr);
    EXPECT_TRUE(table->remove(Name::intern(u"b")));
    // The second removal finds nothing, since #b and #B shared one entry.
    EXPECT_FALSE(table->remove(Name::intern(u"b")));
    std::vector<std::string> keys;
    // The callback is a plain function pointer, so the lambda cannot capture and gets the vector
    // through the void* argument.
    table->map_keys_and_vals(
        [](Value* k, Value*, void* a) {
            static_cast<std::vector<std::string>*>(a)->push_back(k->Format().ToUTF8());
        },
        &keys);
    EXPECT_EQ(keys, (std::vector<std::string>{"\"a\"", "7"}));
}

TEST(Values, ErrorsDescribeThemselves) {
    ScopedZarnScriptEvaluationContext context;
    Value* five = Integer::intern(5);
    const struct {
        ZarnScriptException error;
        const char* text;
    } cases[] = {
        {NoMethodError(u"cosh", five), "-- No \"cosh\" function for 5"},
        {ConversionError(five, u"Point3"), "-- Unable to convert: 5 to type: Point3"},
        {ArgCountError(u"isKindOf", 2, 3), "-- Argument count error: isKindOf wanted 2, got 3"},
        {AccessorError(five, Name::intern(u"pos")), "-- Unknown property: \"#pos\" in 5"},
        {RuntimeError(u"Python compare not supported between types", u"[1]", five),
         "-- Runtime error: Python compare not supported between types [1] 5"},
        {UnknownSystemException(), "-- Unknown system exception"},
        {ZarnScriptException(), "-- Unknown ZarnScript error"},
    };
    for (const auto& c : cases) {
        StringStream s;
        // sprin1 is not const, while the table of cases is.
        const_cast<ZarnScriptException&>(c.error).sprin1(&s);
        EXPECT_EQ(s.to_wstr().ToUTF8(), c.text);
    }
    // A generic the value does not have throws, here with no arguments at all.
    EXPECT_THROW(five->call_generic(u"noSuchGeneric", nullptr, 0), NoMethodError);
    Value* two = Integer::intern(2);
    // The receiver is the left operand and is not part of the count: 5 + 2 is called with one
    // argument.
    EXPECT_EQ(five->call_generic(u"+", &two, 1)->to_int(), 7);
    EXPECT_THROW(five->call_generic(u"GET", &two, 1), NoMethodError);
}

TEST(Values, ProcessedErrorsReachTheListenerAndTheLog) {
    the_listener.Clear();
    LogSys* log = GetCOREInterface()->Log();
    log->Clear();
    RuntimeError e(u"bad thing");
    ProcessZarnScriptException(e, u"Evaluate ZRSWrapperBase", false, false, true, true);
    EXPECT_EQ(the_listener.Text().ToUTF8(),
              "-- Error occurred in Evaluate ZRSWrapperBase\n-- Runtime error: bad thing\n");
    ASSERT_EQ(log->Entries().size(), 1u);
    // Differs from the call above in the last flag, which decides whether the log gets an entry.
    ProcessZarnScriptException(e, u"quiet", false, false, true, false);
    EXPECT_EQ(log->Entries().size(), 1u);
}

TEST(Values, HostObjectsAreGlobals) {
    Interface* core = GetCOREInterface();
    core->ResetScene();
    class Blob : public GeomObject {};
    INode* a = core->CreateObjectNode(new Blob);
    a->SetName(u"A");
    INode* b = core->CreateObjectNode(new Blob);
    b->SetName(u"B");
    // Selecting just B makes the collections differ: selection[1] is B, while objects[1] is A, the
    // first created. Indexes start at one.
    core->SelectNode(b);
    EXPECT_EQ(Shown(u"#(objects.count, selection.count, selection[1], objects[1].name)"),
              "#(2, 1, $B, \"A\")");
    // The integers given come back as floats.
    EXPECT_EQ(Shown(u"$A.pos = [1, 2, 3]; $A.pos"), "[1.0,2.0,3.0]");
    // The new name counts at once: `$Renamed` is looked up after the assignment in the same text.
    EXPECT_EQ(Shown(u"$A.name = \"Renamed\"; $Renamed == $Renamed"), "true");
    EXPECT_EQ(
        Shown(
            u"#(classOf $Renamed, classOf selection, classOf $Renamed.modifiers, $Renamed.modifiers.count)"),
        "#(ZarnNode, ObjectSet, ZarnModifierArray, 0)");
    EXPECT_EQ(Shown(u"getPropNames $Renamed"), "#(#name, #pos, #parent, #children, #modifiers, #material)");
    // `n` is a global, so it outlasts this run and still holds the node value after the scene is
    // reset.
    EXPECT_EQ(Shown(u"n = $B; n.name"), "\"B\"");
    core->ResetScene();
    // Reading a property of the deleted node is an error, but printing the value itself is not.
    EXPECT_TRUE(
        StartsWith(Shown(u"n.name"), "error: -- Runtime error: Attempt to access deleted scene object"));
    EXPECT_EQ(Shown(u"n"), "<Deleted scene node>");
}
