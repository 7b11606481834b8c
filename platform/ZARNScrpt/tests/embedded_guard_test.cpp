// The engine asks the host's guard before embedded source calls or reaches into values, and only then.

#include "platform/ZARNScrpt/embedded_guard.h"
#include "platform/ZARNScrpt/primitive.h"
#include "platform/ZARNScrpt/script.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using ZarnScript::ScriptSource;

namespace {

// Refuses the system commands and records what it was asked.
class RecordingGuard : public ZarnScript::EmbeddedSourceGuard {
public:
    // Notes the call before answering, so refused calls are in the list too. The tag is tested
    // before the cast, because the flags exist only on a built-in function, and other callables
    // are allowed. A trailing " ..." in the entry means that the call had positional arguments.
    bool AllowCall(Value* function, Value** args, int count) override {
        const bool system =
            function->tag == &Primitive_class &&
            (static_cast<Primitive*>(function)->GetFlags() & (PRIM_SYSTEM_COMMAND | PRIM_WRITES_FILE));
        calls.push_back(function->Format().ToUTF8() + (positional_count(args, count) ? " ..." : ""));
        return !system;
    }
    // Counts the question even when the answer is no.
    bool AllowAccess(Value*) override {
        ++accesses;
        return !refuseAccess;
    }
    std::vector<std::string> calls;
    int accesses = 0;
    bool refuseAccess = false;
};

// The engine holds a bare pointer to this fixture's guard, so TearDown must take it away before
// the guard is destroyed.
class EmbeddedGuard : public ::testing::Test {
protected:
    void SetUp() override { ZarnScript::SetEmbeddedSourceGuard(&guard_); }
    void TearDown() override { ZarnScript::SetEmbeddedSourceGuard(nullptr); }
    // Empties the listener first, so that the returned text is what this one script printed. A
    // script that fails to run also fails the test.
    static std::string Printed(const MCHAR* text, ScriptSource source) {
        the_listener.Clear();
        EXPECT_TRUE(ExecuteZarnScriptScript(text, source));
        return the_listener.Text().ToUTF8();
    }
    RecordingGuard guard_;
};

} // namespace

TEST_F(EmbeddedGuard, RefusedCallsGiveUndefinedAndTheTextGoesOn) {
    ZarnScript::ClearShellLaunches();
    // A refused call is not an error: it yields undefined, which the outer print shows, and the
    // next statement still runs.
    EXPECT_EQ(Printed(u"print (ShellLaunch \"a\" \"b\"); print \"after\"", ScriptSource::Embedded),
              "undefined\nafter\n");
    EXPECT_TRUE(ZarnScript::ShellLaunches().empty());
    // Arguments are evaluated before the call that takes them, so the guard hears of ShellLaunch
    // before the print around it.
    EXPECT_EQ(guard_.calls, (std::vector<std::string>{"ShellLaunch() ...", "print() ...", "print() ..."}));
    // Other sources are not asked about.
    guard_.calls.clear();
    EXPECT_EQ(Printed(u"print (ShellLaunch \"a\" \"b\")", ScriptSource::NonEmbedded), "true\n");
    EXPECT_TRUE(guard_.calls.empty());
    EXPECT_EQ(guard_.accesses, 0);
}

TEST_F(EmbeddedGuard, FunctionsDefinedByEmbeddedSourceStayEmbedded) {
    // What counts is where a function was defined: sceneHook stays refused when user text calls
    // it, while userHook with the same body goes through.
    ASSERT_TRUE(ExecuteZarnScriptScript(u"fn sceneHook = (ShellLaunch \"x\" \"y\")", ScriptSource::Embedded));
    ASSERT_TRUE(
        ExecuteZarnScriptScript(u"fn userHook = (ShellLaunch \"x\" \"y\")", ScriptSource::NonEmbedded));
    EXPECT_EQ(Printed(u"print (sceneHook())", ScriptSource::NonEmbedded), "undefined\n");
    EXPECT_EQ(Printed(u"print (userHook())", ScriptSource::NonEmbedded), "true\n");
    // So do the member defaults of a structure it defined.
    ASSERT_TRUE(ExecuteZarnScriptScript(u"struct SceneThing (x = (ShellLaunch \"x\" \"y\"))",
                                        ScriptSource::Embedded));
    EXPECT_EQ(Printed(u"t = SceneThing(); print t.x", ScriptSource::NonEmbedded), "undefined\n");
    // What embedded source calls runs under its rule too.
    EXPECT_EQ(Printed(u"print (userHook())", ScriptSource::Embedded), "undefined\n");
    // The embedded state must end with the script that set it, or later user text would be held to
    // the guard's rule.
    EXPECT_FALSE(ZarnScript::RunningEmbeddedSource());
    // Properties and items embedded source reads go past the guard.
    guard_.accesses = 0;
    ASSERT_TRUE(ExecuteZarnScriptScript(u"a = #(1, 2); b = a[1] + a.count", ScriptSource::Embedded));
    // The item, the count and the addition each reach into a value, so at least three questions
    // are expected.
    EXPECT_GE(guard_.accesses, 3);
}

TEST_F(EmbeddedGuard, OperatorsAskBeforeTheyReachIntoAValue) {
    // (expression, its value when allowed): a refused operand gives undefined.
    const struct {
        const MCHAR* text;
        const char* allowed;
    } cases[] = {{u"-x", "-5"},
                 {u"not true", "false"},
                 {u"true and false", "false"},
                 {u"false or true", "true"},
                 {u"1 + 2", "3"}};
    for (const auto& c : cases) {
        // The same text runs twice, first allowed and then refused. The print itself still works
        // in the second run, because calls are decided by AllowCall and not by the access flag.
        const WStr text = WStr(u"x = 5; print (") + c.text + u")";
        guard_.refuseAccess = false;
        EXPECT_EQ(Printed(text.data(), ScriptSource::Embedded), std::string(c.allowed) + "\n")
            << text.ToUTF8();
        guard_.refuseAccess = true;
        EXPECT_EQ(Printed(text.data(), ScriptSource::Embedded), "undefined\n") << text.ToUTF8();
    }
    guard_.refuseAccess = false;
}

TEST_F(EmbeddedGuard, ProgramsAndFilesWhenAllowed) {
    // The guard is taken out, since this test looks at what the functions do once they run.
    ZarnScript::SetEmbeddedSourceGuard(nullptr);
    // The process id in the name keeps test runs at the same time out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("zarn_sys_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const WStr file = WStr::FromUTF8((dir / "out.txt").string());
    EXPECT_EQ(
        Printed((u"print (writeTextFile " + ZarnScript::StringLiteral(file) + u" \"caf\u00e9\\n\")").data(),
                ScriptSource::NonEmbedded),
        "true\n");
    std::ifstream in(dir / "out.txt");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The file is written as UTF-8, so the one character U+00E9 arrives as the two bytes C3 A9,
    // and the script's \n as a line feed.
    EXPECT_EQ(text, "caf\xc3\xa9\n");
    // The name has a space, so the path is quoted inside the argument text. Split at the space,
    // touch would create other files and the marker would be missing.
    const WStr marker = WStr::FromUTF8((dir / "a b.marker").string());
    EXPECT_EQ(
        Printed((u"print (runProgram \"touch\" " + ZarnScript::StringLiteral(u"\"" + marker + u"\"") + u")")
                    .data(),
                ScriptSource::NonEmbedded),
        "0\n");
    EXPECT_TRUE(std::filesystem::exists(dir / "a b.marker"));
    // The result is the program's exit status, here 1, and a program that cannot be started gives
    // -1.
    EXPECT_EQ(Printed(u"print (runProgram \"false\" \"\")", ScriptSource::NonEmbedded), "1\n");
    EXPECT_EQ(Printed(u"print (runProgram \"no-such-program-here\" \"\")", ScriptSource::NonEmbedded),
              "-1\n");
    std::filesystem::remove_all(dir);
}
