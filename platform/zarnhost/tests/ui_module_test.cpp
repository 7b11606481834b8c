// The user-interface test module, loaded into an offscreen host: its dialogs answered from the tests,
// its utility opened and closed by script, its command mode fed by scripted mouse input.

#include "platform/ZARNScrpt/script.h"
#include "platform/ZarnQtBridge/qthost.h"
#include "platform/zarnhost/plugin_manager.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/prompts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMainWindow>
#include <QTemporaryDir>

#include <memory>

namespace {

using ZarnSDK::PromptService;
using ZarnSDK::QtHost;

// The application and the plug-in manager are shared by the whole suite, as Qt allows one
// QApplication at a time. Windows, pages and modes therefore outlive a test unless it closes them;
// SetUp resets just the prompts and the listener.
class UiModule : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // QApplication keeps references to argc and argv for as long as it lives, so they are
        // static rather than locals of this function.
        static int argc = 1;
        static char name[] = "zarnhost_ui_tests";
        static char* argv[] = {name, nullptr};
        QtHost::PrepareApplication(false);
        app_ = new QApplication(argc, argv);
        QtHost::Start(false);
        plugins_ = new zarnhost::PluginManager;
        // Windows made by the module run code that lives in it, so they have to be gone before the
        // module is unloaded.
        plugins_->SetBeforeUnload([] { QtHost::DestroyWindows(); });
        ASSERT_TRUE(plugins_->LoadModule(UI_MODULE)) << plugins_->Failures().back().reason;
    }
    // The manager goes first: its unload hook destroys widgets, which needs the QApplication to be
    // alive still.
    static void TearDownTestSuite() {
        delete plugins_;
        QtHost::Stop();
        delete app_;
    }
    void SetUp() override {
        PromptService::Get().Reset();
        the_listener.Clear();
    }
    // An answer still queued means that the dialog or page it was meant for did not come up, so
    // the test fails even if its text matched.
    void TearDown() override { EXPECT_TRUE(PromptService::Get().PendingDialogAnswers().empty()); }

    // Runs the script as the host runs a --script, then turns the event loop as the host does.
    static std::string Run(const char16_t* text) {
        // Clearing first makes the returned text that of this script and the event loop turn after
        // it.
        the_listener.Clear();
        EXPECT_TRUE(ExecuteZarnScriptScript(text, ZarnScript::ScriptSource::NonEmbedded))
            << WStr(text).ToUTF8();
        // Panels and rollup pages take their answers while the loop turns, after the script has
        // returned, so their lines would be missing without this.
        QtHost::TurnEventLoop();
        return the_listener.Text().ToUTF8();
    }
    static void Queue(const WStr& text) {
        WStr error;
        // A failed ASSERT leaves just this helper; the calling test goes on, though it is marked
        // as failed.
        ASSERT_TRUE(PromptService::Get().QueueDialogAnswer(text, &error)) << error.ToUTF8();
    }

    static inline QApplication* app_ = nullptr;
    static inline zarnhost::PluginManager* plugins_ = nullptr;
};

TEST_F(UiModule, EachDialogIsAnsweredOrCancelled) {
    QTemporaryDir dir;
    const WStr file = WStr::FromUTF8(dir.filePath("chosen.kvx").toStdString());
    // Creates an empty file, so that the open dialog is given one that exists.
    QFile(dir.filePath("chosen.kvx")).open(QIODevice::WriteOnly);
    // A case without answers expects the outcome of a cancelled or closed window, which shows that
    // an unanswered dialog does not hang the host.
    const struct {
        const char16_t* script;
        std::vector<WStr> answers;
        std::string expected;
    } cases[] = {
        {u"uiTestModal()",
         {u"uiTestDialog: set nameEdit Ada Lovelace; set fastBox on; click OK"},
         "modal: accepted name=Ada Lovelace fast=true on offscreen as a window: yes\n"},
        {u"uiTestModal()", {}, "modal: cancelled\n"},
        {u"uiTestMessage()", {u"UI Test Question: click No"}, "message: no\n"},
        {u"uiTestMessage()", {}, "message: cancel\n"},
        {u"uiTestChooseFile()",
         {u"UI Test Open: set fileNameEdit " + file + u"; click Open"},
         "file: " + file.ToUTF8() + "\n"},
        {u"uiTestChooseFile()", {}, "file: cancelled\n"},
        {u"uiTestChooseFolder()",
         {u"UI Test Folder: set fileNameEdit " + WStr::FromUTF8(dir.path().toStdString()) +
          u"; click Choose"},
         "folder: " + dir.path().toStdString() + "\n"},
        {u"uiTestModeless()",
         {u"uiTestPanel: set noteEdit first note; click applyButton"},
         "panel: applied first note\npanel: closed with 0\n"},
        {u"uiTestModeless()", {}, "panel: closed with 0\n"},
        {u"uiTestModeless()", {u"UI Test Panel: close"}, "panel: closed with 0\n"},
    };
    for (const auto& c : cases) {
        // Answers are queued before the script starts, because a modal dialog needs its answer
        // while the script is still running.
        for (const auto& a : c.answers)
            Queue(a);
        EXPECT_EQ(Run(c.script), c.expected) << WStr(c.script).ToUTF8();
    }
}

TEST_F(UiModule, TheModulesWidgetsAreFoundByObjectName) {
    // Run is not used here: it would turn the event loop, and an unanswered panel is closed in
    // that turn before the test could look at it.
    ASSERT_TRUE(ExecuteZarnScriptScript(u"uiTestModeless()", ZarnScript::ScriptSource::NonEmbedded));
    QWidget* panel = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == "uiTestPanel")
            panel = w;
    }
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->parentWidget(),
              static_cast<QWidget*>(GetCOREInterface()->GetZarnMainWindow())); // attached
    auto* note = panel->findChild<QLineEdit*>("noteEdit");
    ASSERT_NE(note, nullptr);
    note->setText("typed by the test");
    // The button is named by its visible text here, while the table above uses its object name,
    // applyButton. The panel must report the text set directly on the widget.
    Queue(u"uiTestPanel: click Apply");
    QtHost::TurnEventLoop();
    EXPECT_EQ(the_listener.Text().ToUTF8(), "panel: applied typed by the test\npanel: closed with 0\n");
}

TEST_F(UiModule, AUtilityOpensAndClosesByScript) {
    EXPECT_EQ(Run(u"openUtility \"UI Test Utility\""),
              "utility: open\npage Export: init\npage About: init\n");
    auto& panel = GetCOREInterface()->GetRollupPanel();
    ASSERT_EQ(panel.Pages().size(), 2u);
    const auto* exportPage = panel.FindByTitle(u"Export");
    ASSERT_NE(exportPage, nullptr);
    EXPECT_FALSE(panel.FindByTitle(u"About")->open);
    the_listener.Clear();
    // Sends control id 1015 to the Export page by its window handle, and the page's own handler
    // reports the command.
    EXPECT_TRUE(panel.Press(exportPage->hwnd, 1015));
    EXPECT_EQ(the_listener.Text().ToUTF8(), "page Export: command 1015\n");
    // Opening it again closes it first.
    EXPECT_EQ(
        Run(u"openUtility UITestUtility"),
        "page: destroy\npage: destroy\nutility: close\nutility: open\npage Export: init\npage About: init\n");
    EXPECT_EQ(Run(u"closeUtility()"), "page: destroy\npage: destroy\nutility: close\n");
    EXPECT_TRUE(panel.Pages().empty());
    EXPECT_FALSE(ExecuteZarnScriptScript(u"openUtility \"No Such Utility\"",
                                         ZarnScript::ScriptSource::NonEmbedded, TRUE));
}

TEST_F(UiModule, ARollupPageTakesItsAnswerOnceItShows) {
    // A page answers by its title, its controls by id or by text; a label is not pressed.
    Queue(u"Export: click 1015; click \"Open the exporter\"");
    Queue(u"About: click 1");
    // The count may already be above zero from earlier tests of the suite, so the test compares
    // the difference.
    const int failed = QtHost::FailedAnswers();
    // The id 1015 and the text "Open the exporter" reach the same button, hence two equal command
    // lines.
    EXPECT_EQ(Run(u"openUtility \"UI Test Utility\""),
              "utility: open\npage Export: init\npage About: init\n"
              "page Export: command 1015\npage Export: command 1015\n");
    // The label click is the one failure. TearDown finds no answer pending, so a refused answer is
    // used up as well.
    EXPECT_EQ(QtHost::FailedAnswers(), failed + 1);
    // Opening the utility again makes new pages, which take the next answer.
    Queue(u"Export: click 1015");
    EXPECT_EQ(
        Run(u"openUtility \"UI Test Utility\""),
        "page: destroy\npage: destroy\nutility: close\nutility: open\npage Export: init\npage About: init\n"
        "page Export: command 1015\n");
    // Closes the utility, so that its pages are not left open for later tests in the shared host.
    EXPECT_EQ(Run(u"closeUtility()"), "page: destroy\npage: destroy\nutility: close\n");
}

TEST_F(UiModule, ACommandModeTakesScriptedMouseInput) {
    EXPECT_EQ(Run(u"uiTestEnterMode()"), "mode: enter\nmode: init 0 at 0,0\nmode changed: test\n");
    // The press reports point 0 and the release point 1, with the move between them already
    // counted as 1. The mode's id is printed in decimal: 0x7E570001 gives 2119630849.
    EXPECT_EQ(Run(u"viewportMouse #press 210 140 shift:true; viewportMouse #move 230 150; "
                  u"viewportMouse #release 250 160; print (commandModeId())"),
              "mode: point 0 at 210,140 shift\nmode: move 1 at 230,150\nmode: point 1 at 250,160\n" +
                  std::to_string(0x7E570001) + "\n");
    EXPECT_EQ(Run(u"popCommandMode()"), "mode: uninit 0 at 0,0\nmode: exit\nmode changed: 6\n");
    // Pushing 300 and then setting 1 needs a single pop to get back to 6, so setCommandMode
    // replaces the top mode rather than stacking another one.
    EXPECT_EQ(Run(u"pushCommandMode 300; setCommandMode 1; popCommandMode()"),
              "mode changed: 300\nmode changed: 1\nmode changed: 6\n");
    EXPECT_FALSE(
        ExecuteZarnScriptScript(u"setCommandMode 12345", ZarnScript::ScriptSource::NonEmbedded, TRUE));
    EXPECT_FALSE(
        ExecuteZarnScriptScript(u"viewportMouse #wiggle 1 2", ZarnScript::ScriptSource::NonEmbedded, TRUE));
}

TEST_F(UiModule, ShellLaunchOpensNothingAndIsRecorded) {
    // Emptied first, so that the count of 1 below stands for this launch alone.
    ZarnScript::ClearShellLaunches();
    EXPECT_EQ(Run(u"print (ShellLaunch \"https://example.com/kvx review\" \"\")"), "true\n");
    ASSERT_EQ(ZarnScript::ShellLaunches().size(), 1u);
    EXPECT_EQ(ZarnScript::ShellLaunches()[0].file, WStr(u"https://example.com/kvx review"));
}

} // namespace
