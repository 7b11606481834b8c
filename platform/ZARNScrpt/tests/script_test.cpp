/*
 * Runs script text through ExecuteZarnScriptScript and checks what comes back in the FPValue, what
 * reached the primitives, interface and exporter defined here, and what ExecutedScripts recorded.
 * Failing scripts are judged by the start of their recorded error text. The fixture's SetUp clears
 * the state these tests share: the recorded calls, the executed scripts and the listener. The
 * host's log and scene are not part of that, so a test that counts log entries or looks up nodes
 * resets them itself.
 */
#include "platform/ZARNScrpt/primitive.h"
#include "platform/ZARNScrpt/script.h"
#include "platform/zkernel/classdir.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/inode.h"
#include "platform/zkernel/tests/stub_export.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ZarnScript::ScriptSource;

namespace {

// One entry per RecordCall, in the order the calls ran, so a nested call stands before the one
// that uses its result.
std::vector<std::string> g_seen;

// Records how it was called: each positional argument's script form, then the keyword arguments.
Value* Record(Value** args, int count) {
    std::string call;
    // The loop must stop at the positional count, because `count` also covers the keyword part. `1
    // flag:false` is recorded as "1 flag=false".
    const int positional = positional_count(args, count);
    for (int i = 0; i < positional; ++i)
        call += (i ? " " : "") + args[i]->Format().ToUTF8();
    if (Value* flag = key_arg(u"flag", args, count))
        call += " flag=" + flag->Format().ToUTF8();
    g_seen.push_back(call);
    // The count is returned so that nesting shows: `RecordCall (RecordCall 7)` records "7", then
    // "1".
    return new Integer(positional);
}

Value* Truth(Value** args, int count) {
    // A wrong count yields false rather than an error; a wrong type is left to to_bool, which
    // fails the script.
    if (count != 1)
        return &false_value;
    return bool_result(args[0]->to_bool());
}

Primitive g_record(u"RecordCall", Record);
Primitive g_truth(u"Truth", Truth);

// Property accessors and functions share one set of ids, since both arrive through Dispatch.
enum { fnGet, fnSet, fnSum, fnPick, fnNth };

class Options : public FPStaticInterface {
public:
    // The 3 in `pick`, for its result and for `kind`, refers to the enumeration table with id 3 at
    // the end of the declaration. The two ids must agree for names to be translated.
    Options()
        : FPStaticInterface(FPInterfaceDeclaration{
              Interface_ID(0x51, 0x52),
              u"TestScriptOptions",
              0,
              nullptr,
              0,
              {{fnSum, u"sum", 0, TYPE_INT, -1, 1, {{u"a", 0, TYPE_INT}, {u"b", 0, TYPE_FLOAT}}},
               {fnPick, u"pick", 0, TYPE_ENUM, 3, 1, {{u"kind", 0, TYPE_ENUM, 3}}},
               {fnNth, u"nth", 0, TYPE_INDEX, -1, 1, {{u"i", 0, TYPE_INDEX}}}},
              {{fnGet, fnSet, u"Flag", 1, TYPE_bool}},
              {{3, {{u"HDF5", 0}, {u"Ogawa", 1}}}}}) {}
    bool flag = true;

protected:
    FPStatus Dispatch(FunctionID fid, TimeValue, FPValue& result, FPParams* p) override {
        switch (fid) {
        case fnGet:
            result = FPValue::Bool(flag);
            return FPS_OK;
        case fnSet:
            // A setter gets the new value as its first parameter.
            flag = p->params[0].AsBool();
            return FPS_OK;
        case fnSum:
            // The cast drops the fraction, so 40 and 2.9 give 40 + 2 = 42.
            result = FPValue::Int(p->params[0].AsInt() + static_cast<int>(p->params[1].AsFloat()));
            return FPS_OK;
        case fnPick:
            // Swaps 0 and 1, so the result's name differs from the argument's and a test can tell
            // a real translation from an echo.
            result = FPValue::Int(1 - p->params[0].AsInt(), TYPE_ENUM);
            return FPS_OK;
        case fnNth:
            // Hands the index back unchanged, so a script gets its own number again if the shifts
            // on the way in and out cancel. A shift in one direction alone would turn 3 into 2 or
            // 4.
            result = FPValue::Int(p->params[0].AsInt(), TYPE_INDEX);
            return FPS_OK;
        default:
            return FPS_NO_SUCH_FUNCTION;
        }
    }
};

class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_seen.clear();
        ZarnScript::ClearExecutedScripts();
        the_listener.Clear();
    }
    // Quiet and unlogged, so a failure's text has to be read from ExecutedScripts().back().
    bool Run(const char16_t* text, FPValue* result = nullptr) {
        return ExecuteZarnScriptScript(text, ScriptSource::Dynamic, TRUE, result, FALSE) == TRUE;
    }
    // Made anew for each test, so `flag` starts as true whatever an earlier test set.
    Options options;
};

} // namespace

TEST_F(ScriptTest, PrimitivesGetLiteralsAndKeywordArguments) {
    FPValue result;
    // Covers both ways to end a call, a new line and `;`, and both spellings of the primitive's
    // name. In the @ string the backslashes are plain characters; the script form recorded below
    // doubles them.
    ASSERT_TRUE(Run(u"RecordCall @\"C:\\out\\scene.glb\" true -- a comment\n"
                    u"recordcall 1 -2.5 \"a\\\"b\\\\c\\n\" #name #(1, \"x\") undefined flag:false;"
                    u"RecordCall (RecordCall 7) ; RecordCall()",
                    &result));
    EXPECT_EQ(g_seen, (std::vector<std::string>{
                          "\"C:\\\\out\\\\scene.glb\" true",
                          "1 -2.5 \"a\\\"b\\\\c\\n\" #name #(1, \"x\") undefined flag=false", "7", "1", ""}));
    // The result is that of the last statement, `RecordCall()`, which had no positional arguments.
    EXPECT_EQ(result.type, TYPE_INT);
    EXPECT_EQ(result.AsInt(), 0);

    ASSERT_EQ(ZarnScript::ExecutedScripts().size(), 1u);
    EXPECT_TRUE(ZarnScript::ExecutedScripts()[0].succeeded);
    EXPECT_EQ(ZarnScript::ExecutedScripts()[0].source, ScriptSource::Dynamic);

    ASSERT_TRUE(Run(u"Truth true", &result));
    EXPECT_EQ(result.type, TYPE_bool);
    EXPECT_TRUE(result.AsBool());
    EXPECT_FALSE(Run(u"Truth 1")); // only Booleans convert to bool
    ASSERT_TRUE(Run(u"\"text\"", &result));
    EXPECT_EQ(result.type, TYPE_STRING);
    // `result` still holds the string from the run before, so this also shows that empty text
    // resets it.
    ASSERT_TRUE(Run(u"", &result));
    EXPECT_TRUE(result.IsVoid());
}

TEST_F(ScriptTest, InterfaceFunctionsAndProperties) {
    FPValue result;
    ASSERT_TRUE(Run(u"TestScriptOptions.sum 40 2.9", &result));
    EXPECT_EQ(result.AsInt(), 42);
    ASSERT_TRUE(Run(u"TestScriptOptions.flag = false"));
    EXPECT_FALSE(options.flag);
    // Reads false, not the initial true, so the getter is seen to follow the assignment above.
    ASSERT_TRUE(Run(u"testscriptoptions.FLAG", &result));
    EXPECT_FALSE(result.AsBool());
    // `#hdf5` matches HDF5 without regard to case and arrives as 0; Dispatch answers 1, which is
    // Ogawa.
    ASSERT_TRUE(Run(u"TestScriptOptions.pick #hdf5", &result));
    EXPECT_EQ(result.AsString(), WStr(u"Ogawa")); // an enumeration comes back as its name
    ASSERT_TRUE(Run(u"TestScriptOptions.nth 3", &result));
    EXPECT_EQ(result.AsInt(), 3); // one-based outside, zero-based inside

    struct Case {
        const char16_t* text;
        const char* error; // the start of the reported error
    };
    // Too few and too many arguments fail differently: with one, reading params[1] in Dispatch
    // throws; with three, the count itself is refused.
    const Case failing[] = {
        {u"TestScriptOptions.sum 1", "-- Argument index out of bounds"}, // the dispatcher's own exception
        {u"TestScriptOptions.sum 1 2 3", "-- Argument count error"},
        {u"TestScriptOptions.missing 1", "-- Unknown function"},
        {u"TestScriptOptions.pick #zip", "-- Unknown enumeration value"},
        {u"TestScriptOptions.sum \"a\" 1", "-- Unable to convert"},
        {u"NoSuchInterface.x", "-- Unknown interface"},
        {u"TestScriptOptions.nope = 1", "-- No property to set"},
    };
    for (const auto& c : failing) {
        EXPECT_FALSE(Run(c.text)) << WStr(c.text).ToUTF8();
        // rfind from position 0 gives 0 just when the text starts with the expected error, so
        // details may follow it.
        EXPECT_EQ(ZarnScript::ExecutedScripts().back().error.ToUTF8().rfind(c.error, 0), 0u)
            << ZarnScript::ExecutedScripts().back().error.ToUTF8();
    }
}

TEST_F(ScriptTest, BadTextRunsNothingAndSaysWhere) {
    struct Case {
        const char16_t* text;
        const char* error;
    };
    // Lines and columns count from one. `RecordCall` and its blank fill columns 1 to 11, so an
    // argument starts at 12, and the backslash inside the quoted text is at 13.
    const Case cases[] = {
        {u"RecordCall 1\nRecordCall \"open",
         "-- Syntax error: at line 2, column 12: string without its closing quote"},
        {u"RecordCall 1\nRecordCall 99999999999",
         "-- Syntax error: at line 2, column 12: integer out of range"},
        {u"RecordCall 1e999", "-- Syntax error: at line 1, column 12: not a finite number"},
        {u"RecordCall \"\\q\"", "-- Syntax error: at line 1, column 13: unknown escape"},
        {u"RecordCall 1 ! 2", "-- Syntax error: at line 1, column 14: unexpected character"},
        {u"RecordCall #(1, 2", "-- Syntax error"},
        {u"RecordCall (1", "-- Syntax error"},
        {u"RecordCall 1\nUnknownThing 2", "-- Undefined name: UnknownThing (line 2, column 1)"},
    };
    for (const auto& c : cases) {
        g_seen.clear();
        EXPECT_FALSE(Run(c.text)) << c.error;
        EXPECT_EQ(ZarnScript::ExecutedScripts().back().error.ToUTF8().rfind(c.error, 0), 0u)
            << ZarnScript::ExecutedScripts().back().error.ToUTF8();
        // An undefined name is not a syntax error, so for that case the test leaves open whether
        // the first line ran.
        if (std::string(c.error).find("Syntax") != std::string::npos) {
            EXPECT_TRUE(g_seen.empty()) << c.error; // nothing ran
        }
    }
}

TEST_F(ScriptTest, ErrorsAreReportedUnlessQuiet) {
    LogSys* log = GetCOREInterface()->Log();
    log->Clear();
    // Not quiet: the error goes to the listener and the log, although the last argument is FALSE.
    EXPECT_FALSE(ExecuteZarnScriptScript(u"Nope 1", ScriptSource::Dynamic, FALSE, nullptr, FALSE));
    EXPECT_NE(the_listener.Text().ToUTF8().find("Undefined name: Nope"), std::string::npos);
    EXPECT_EQ(log->Entries().size(), 1u);
    the_listener.Clear();
    // Quiet, but with the last argument TRUE: the listener stays empty and the log still gets a
    // warning.
    EXPECT_FALSE(ExecuteZarnScriptScript(u"Nope 1", ScriptSource::NonEmbedded, TRUE, nullptr, TRUE));
    EXPECT_TRUE(the_listener.Text().isNull());
    EXPECT_EQ(log->Entries().size(), 2u);
    EXPECT_EQ(log->Entries().back().type, SYSLOG_WARN);
    // Quiet with the last argument FALSE adds no entry, so the count stays at 2.
    EXPECT_FALSE(ExecuteZarnScriptScript(u"Nope 1", ScriptSource::NonEmbedded, TRUE, nullptr, FALSE));
    EXPECT_EQ(log->Entries().size(), 2u);
}

TEST_F(ScriptTest, QuotedTextCannotEscapeItsLiteral) {
    // Holds a quote, a semicolon, a line break and a backslash. Were the literal to end early,
    // `RecordCall 666` could run as a second call.
    const WStr nasty = u"/tmp/a \"b\"; RecordCall 666\n\\ end";
    // The joined text is a temporary that lives until the end of the full expression, so data()
    // stays valid during the run.
    ASSERT_TRUE(Run((u"RecordCall " + ZarnScript::StringLiteral(nasty)).data()));
    ASSERT_EQ(g_seen.size(), 1u);
    FPValue result;
    // `print` returns the text it was given, which lets the round trip be compared exactly.
    ASSERT_TRUE(Run((WStr(u"print ") + ZarnScript::StringLiteral(nasty)).data(), &result));
    EXPECT_EQ(result.AsString(), nasty);
}

namespace {

// Holds the flags of the last export, not a number of exports.
int g_exports = 0;
class TestExport : public StubSceneExport {
public:
    int ExtCount() override { return 1; }
    const MCHAR* Ext(int) override { return u"tst"; }
    int DoExport(const MCHAR*, ExpInterface*, Interface*, BOOL suppress, DWORD options) override {
        // Suppressed prompts add 10 and the options are added as a number: 11 means suppressed
        // with options 1, and 0 means neither.
        g_exports = (suppress ? 10 : 0) + static_cast<int>(options);
        return 1;
    }
};
HostClassDesc g_export(u"Test Exporter", u"TSTEXP", u"", SCENE_EXPORT_CLASS_ID, Class_ID(0x77, 0x77),
                       [] { return static_cast<void*>(static_cast<SceneExport*>(new TestExport)); });

} // namespace

TEST_F(ScriptTest, ExportFileRunsTheHostsExport) {
    FPValue result;
    ASSERT_TRUE(Run(u"exportFile \"/x/a.tst\" #noPrompt selectedOnly:true using:TSTEXP", &result));
    EXPECT_TRUE(result.AsBool());
    EXPECT_EQ(g_exports, 11);
    // The value was 11 before, so 0 shows that the exporter ran again without either flag.
    ASSERT_TRUE(Run(u"exportFile \"/x/a.tst\"", &result));
    EXPECT_EQ(g_exports, 0);
    // An extension that no exporter takes gives false; the script itself succeeds. An unknown
    // option or a `using:` that names no exporter fails the script instead.
    ASSERT_TRUE(Run(u"exportFile \"/x/a.other\" #noprompt", &result));
    EXPECT_FALSE(result.AsBool());
    EXPECT_FALSE(Run(u"exportFile \"/x/a.tst\" #other"));
    EXPECT_FALSE(Run(u"exportFile \"/x/a.tst\" using:RecordCall"));
}

TEST_F(ScriptTest, NodesByName) {
    Interface* core = GetCOREInterface();
    // The scene outlives a test, so nodes left by others must go before names are looked up.
    core->ResetScene();
    class Blob : public GeomObject {};
    INode* node = core->CreateObjectNode(new Blob);
    node->SetName(u"Box 001");
    FPValue result;
    // The quotes are needed for the blank in the name.
    ASSERT_TRUE(Run(u"$'Box 001'", &result));
    EXPECT_EQ(result.AsNode(), node);
    // A name that matches no node gives no value, rather than an error.
    ASSERT_TRUE(Run(u"$missing", &result));
    EXPECT_TRUE(result.IsVoid());
    core->ResetScene();
}
