// The host's Python from its start to its end, with the module's values outliving it. The module is
// the one the host loads, from the host's Python folder.

#include "scripting/scriptlink/python_api.h"

#include "platform/ZARNScrpt/primitive.h"
#include "platform/ZARNScrpt/script.h"
#include "platform/zarnhost/python_host.h"
#include "platform/zkernel/fpinterface.h"
#include "platform/zkernel/notify.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

std::vector<std::string> g_notes;

void Note167(void*, NotifyInfo*) {
    g_notes.push_back(std::string("167, Python ") + (Py_IsInitialized() ? "running" : "ended") +
                      ", interface " + (FindPublishedInterface(u"python") ? "published" : "gone"));
}

} // namespace

TEST(HostPython, EndsAfterAnnouncingItAndLeavesItsValuesSafe) {
    RegisterNotification(Note167, nullptr, NOTIFY_PYTHON_SHUTDOWN);
    std::optional<zarnhost::PythonHost> python(std::in_place, ZARN_BINARY_DIR "/bin/python");
    ASSERT_TRUE(python->Started());
    EXPECT_NE(FindPublishedInterface(u"python"), nullptr);
    FPValue result;
    ASSERT_TRUE(ExecuteZarnScriptScript(
        u"python.Execute \"import pyzrs.scriptlink as s\\ns.runtime.keptObject = {'a': [1, 2]}\"",
        ZarnScript::ScriptSource::Dynamic, TRUE, &result, FALSE));
    EXPECT_TRUE(result.AsBool());
    ASSERT_TRUE(ExecuteZarnScriptScript(u"python.Execute \"import sys; sys.exit(3)\"",
                                        ZarnScript::ScriptSource::Dynamic, TRUE, &result, FALSE));
    EXPECT_FALSE(result.AsBool()) << "SystemExit fails the call and leaves the host running";

    python.reset();
    EXPECT_EQ(g_notes, (std::vector<std::string>{"167, Python running, interface published"}));
    EXPECT_EQ(FindPublishedInterface(u"python"), nullptr);
    EXPECT_FALSE(Py_IsInitialized());

    // Entering Python now is a script error, not a call into a dead interpreter; the wrapped Python
    // object goes with the collector without touching it.
    EXPECT_FALSE(ExecuteZarnScriptScript(u"print keptObject", ZarnScript::ScriptSource::Dynamic, TRUE,
                                         nullptr, FALSE));
    EXPECT_EQ(ZarnScript::ExecutedScripts().back().error.ToUTF8(),
              "-- Runtime error: Python is not running (line 1, column 1)");
    EXPECT_TRUE(ExecuteZarnScriptScript(u"keptObject = undefined; gc()", ZarnScript::ScriptSource::Dynamic,
                                        TRUE, nullptr, FALSE));
    EXPECT_FALSE(ExecuteZarnScriptScript(u"python.Execute \"1\"", ZarnScript::ScriptSource::Dynamic, TRUE,
                                         nullptr, FALSE));
    EXPECT_NE(ZarnScript::ExecutedScripts().back().error.ToUTF8().find("Unknown interface: python"),
              std::string::npos);
}
