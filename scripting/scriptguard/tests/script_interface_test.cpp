// The manager as the script interface "scriptguard", and reports of blocked commands.

#include "platform/ZARNScrpt/script.h"
#include "platform/zarnutil/exceptions.h"
#include "platform/zresources/resources.h"
#include "scripting/scriptguard/message_log.h"
#include "scripting/scriptguard/scriptguard.h"
#include "scripting/scriptguard/tests/guard_fixture.h"

#include <regex>

using namespace ZarnSDK;
using scriptguard_test::GuardFixture;

namespace {

// Runs against the manager that GetInstanceEx returns, the same object the script interface
// answers for, so a change made in C++ is visible to the next script expression.
class ScriptInterface : public GuardFixture {
protected:
    // The cast is unchecked: it holds as long as the current instance really is a scriptguard.
    scriptguard& Guard() { return *static_cast<scriptguard*>(IscriptguardEx::GetInstanceEx()); }

    // What `print (expression)` prints (or the error), without its line end.
    std::string Print(const std::string& expression) {
        // Emptied first, so that the text read afterwards belongs to this expression alone. The
        // parentheses added around the expression make it one argument of print, names such as
        // #Current included.
        the_listener.Clear();
        ExecuteZarnScriptScript(WStr::FromUTF8("print (" + expression + ")").data(),
                                ZarnScript::ScriptSource::NonEmbedded);
        std::string text = the_listener.Text().ToUTF8();
        // Takes off one line end at most; a result that itself ends in an empty line keeps it.
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    }

    // The texts of the messages queued since the last take, each without its time stamp.
    std::vector<std::string> TakeMessages(std::vector<std::uint32_t>* kinds = nullptr) {
        // Walks the list that TakeAll hands over and copies each text out, so nothing returned
        // depends on the nodes once Recycle has been called.
        MessageQueue& queue = MessageManager::GetInstance()->Queue();
        std::vector<std::string> texts;
        // Static, so the pattern is compiled once. It is anchored at the start, which leaves
        // anything in the message that merely looks like a time untouched.
        static const std::regex stamp(R"(^\d\d/\d\d/\d{4} \d\d:\d\d:\d\d - )");
        for (MessageNode* node = queue.TakeAll(); node; node = node->next) {
            const std::string line = WStr(node->text).ToUTF8();
            // A missing stamp fails the test but not the loop; the replacement below then leaves
            // the line whole.
            EXPECT_TRUE(std::regex_search(line, stamp)) << line;
            texts.push_back(std::regex_replace(line, stamp, ""));
            // Appended in step with the texts, so the kind at an index belongs to the text at that
            // index.
            if (kinds)
                kinds->push_back(node->kind);
        }
        queue.Recycle();
        return texts;
    }
};

} // namespace

// Sets the pending word apart from the current one first, so that a query that read the wrong word
// would give the wrong answer.
TEST_F(ScriptInterface, EveryFunctionFromScript) {
    scriptguard& guard = Guard();
    guard.SetSceneScriptExecutionBlocked(SecurityFeature::ZarnScriptSystemCommands, false,
                                         SettingState::Pending);
    guard.SetSafeSceneScriptExecutionEnabled(false, SettingState::Pending);
    // Switched on because it is off by default; a "true" from the script then shows that the set
    // value was read.
    guard.SetShowScriptEditorOnBlockedCommandsEnabled(true);
    // This one report is what the script's count of 1 stands for, so the count has to be 0 when
    // the test begins.
    guard.ReportBlockedCommand(u"x", SecurityFeature::Python);
    // Enumeration arguments are accepted by name or by number: "0 1" asks for Python in the
    // pending word, which is still blocked, and a lone 1 for pending safe scene, which was
    // switched off above.
    const std::pair<const char*, const char*> cases[] = {
        {"scriptguard.IsSafeSceneScriptExecutionEnabled #Current", "true"},
        {"scriptguard.IsSafeSceneScriptExecutionEnabled #Pending", "false"},
        {"scriptguard.IsSafeSceneScriptExecutionEnabled 1", "false"},
        {"scriptguard.IsSceneScriptExecutionBlocked #ZarnScriptSystemCommands #Pending", "false"},
        {"scriptguard.IsSceneScriptExecutionBlocked #ZarnScriptSystemCommands #Current", "true"},
        {"scriptguard.IsSceneScriptExecutionBlocked 0 1", "true"},
        {"scriptguard.IsShowSecurityMessagesWindowOnBlockedCommandsEnabled()", "true"},
        {"scriptguard.IsShowScriptEditorOnBlockedCommandsEnabled()", "true"},
        {"scriptguard.IsProtectedINIFile \"/any/where/Plugin.INI\"", "true"},
        {"scriptguard.IsProtectedINIFile \"/any/where/plugin2.ini\"", "false"},
        {"scriptguard.IsProtectedFileBasedOnExtension \"/a/RUN.BAT. .\"", "true"},
        {"scriptguard.IsProtectedFileBasedOnExtension \"/a/notes.txt\"", "false"},
        {"scriptguard.AreSettingsLocked()", "false"},
        {"scriptguard.GetCauseOfLock()", "#NotLocked"},
        {"scriptguard.IsSafeScriptAssetExecutionEnabled()", "true"},
        {"scriptguard.GetBlockedCommandCount()", "1"},
        // Plain numbers outside the enumerations are refused with what would have been right.
        {"scriptguard.IsSafeSceneScriptExecutionEnabled 2", "-- 2 is no setting: Current (0) or Pending (1)"},
        {"scriptguard.IsSceneScriptExecutionBlocked -1 0",
         "-- -1 is no feature: Python (0), DotNet (1) or ZarnScriptSystemCommands (2)"},
        {"scriptguard.IsSceneScriptExecutionBlocked #Java #Current", "-- Unknown enumeration value: #Java"},
    };
    for (const auto& [expression, expected] : cases) {
        const std::string printed = Print(expression);
        // Cuts an error's position off. Where " (line" does not occur, find gives npos and substr
        // keeps the whole text, so plain answers pass through unchanged.
        EXPECT_EQ(printed.substr(0, printed.find(" (line")), expected) << expression;
    }
    // Comes last, because the table above expects the settings to be unlocked.
    guard.LockSettings(LockCause::CmdLine);
    EXPECT_EQ(Print("scriptguard.GetCauseOfLock()"), "#CmdLine");
    EXPECT_EQ(Print("scriptguard.AreSettingsLocked()"), "true");
}

TEST_F(ScriptInterface, UnknownIdsAnswerMinusOneAndMissingArgumentsThrow) {
    scriptguard& guard = Guard();
    // The numbers inside the range are gaps in the numbering, so a check against the highest id
    // alone would not refuse them.
    for (FunctionID id : {FunctionID(-1), FunctionID(8), FunctionID(9), FunctionID(10), FunctionID(13)}) {
        // An arbitrary value that no call should overwrite: a refused id must leave the caller's
        // result as it was.
        FPValue result = FPValue::Int(77);
        EXPECT_EQ(guard.Invoke(id, result, nullptr), FPS_NO_SUCH_FUNCTION) << id;
        EXPECT_EQ(result.AsInt(), 77) << id; // untouched
    }
    FPValue result;
    // One argument for a function that reads more than one. The argument list's own bounds check
    // throws, and Invoke lets the exception through to its caller.
    FPParams one{FPValue::Int(2, TYPE_ENUM)};
    try {
        guard.Invoke(1, result, &one);
        // Reached only when Invoke returns normally, which would mean the missing argument went
        // unnoticed.
        ADD_FAILURE() << "no range error";
    } catch (const Util::OutOfRangeException& e) {
        EXPECT_EQ(WStr(e.GetMessage()),
                  WStr(u"Argument index out of bounds, passed into a ZarnSDK::Array::operator[]"));
    }
    // This function takes no arguments, so a null list is accepted. The type is checked before the
    // value is read as 64 bits.
    ASSERT_EQ(guard.Invoke(12, result, nullptr), FPS_OK);
    EXPECT_EQ(result.type, TYPE_INT64);
    EXPECT_EQ(result.AsInt64(), 0);
}

TEST_F(ScriptInterface, BlockedCommandsAreCountedAndShownAsText) {
    scriptguard& guard = Guard();
    // The instance can have counted reports before this test, so the check below compares the
    // difference.
    const std::uint64_t before = guard.GetBlockedCommandCount();
    // Holds the five characters with a meaning in markup. Each has to come out as an entity
    // exactly once, without the ampersands of the new entities being escaped again.
    guard.ReportBlockedCommand(u"ShellLaunch \"<a href='x'>&go</a>\"",
                               SecurityFeature::ZarnScriptSystemCommands);
    guard.ReportBlockedCommand(u"python.Execute \"1\"", SecurityFeature::Python);
    guard.ReportBlockedCommand(u"System.Diagnostics", SecurityFeature::DotNet);
    guard.ReportBlockedCommand(u"odd", static_cast<SecurityFeature>(5));
    EXPECT_EQ(guard.GetBlockedCommandCount(), before + 4);
    std::vector<std::uint32_t> kinds;
    // The messages come out in the order of the reports, and the one without text still takes its
    // place in the queue.
    EXPECT_EQ(TakeMessages(&kinds), (std::vector<std::string>{
                                        "Blocked an embedded ZarnScript system command: ShellLaunch "
                                        "&quot;&lt;a href=&#39;x&#39;&gt;&amp;go&lt;/a&gt;&quot;",
                                        "Blocked an embedded Python command: python.Execute &quot;1&quot;",
                                        "Blocked an embedded .NET command: System.Diagnostics",
                                        "", // a feature outside the enumeration: counted, with no text
                                    }));
    EXPECT_EQ(kinds, (std::vector<std::uint32_t>{1, 1, 1, 1}));
}

// A translation is used only if it has exactly one plain %s, since a printf-style format that asks
// for other arguments would read something that was never passed.
TEST_F(ScriptInterface, TranslationsWithoutExactlyOneStringPlaceholderFallBackToEnglish) {
    // A doubled percent sign is literal text and does not count as a placeholder. A length
    // modifier as in %ls, a stray percent sign before a space and one at the very end each rule
    // the translation out.
    const std::pair<const MCHAR*, const char*> cases[] = {
        {u"Befehl blockiert: %s", "Befehl blockiert: cmd"},
        {u"<b>Blocked</b> %s (100%%)", "<b>Blocked</b> cmd (100%)"}, // the format's own markup stays
        {u"Blocked", "Blocked an embedded Python command: cmd"},
        {u"%s and %s", "Blocked an embedded Python command: cmd"},
        {u"Blocked %d", "Blocked an embedded Python command: cmd"},
        {u"Blocked %ls", "Blocked an embedded Python command: cmd"},
        {u"100% %s", "Blocked an embedded Python command: cmd"},
        {u"Blocked %", "Blocked an embedded Python command: cmd"},
    };
    for (const auto& [format, expected] : cases) {
        // Text 101 is the format for Python; each round registers another translation under the
        // same number.
        ResourceManager::RegisterStrings(ModuleHandle(), {{101, format}});
        EXPECT_EQ(BlockedCommandText(u"cmd", SecurityFeature::Python).ToUTF8(), expected)
            << WStr(format).ToUTF8();
    }
    // Registered strings outlast the test, so the English format is put back for whatever runs
    // next.
    ResourceManager::RegisterStrings(ModuleHandle(), {{101, kBlockedCommandFormats[0]}});
}
