#include "platform/zkernel/classdesc.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/prompts.h"
#include "platform/zresources/resources.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ZarnSDK::DialogAnswer;
using ZarnSDK::MouseAction;

TEST(DialogAnswers, ParseTheAnswerForm) {
    struct Step {
        DialogAnswer::Step::Kind kind;
        const char16_t* widget;
        const char16_t* value;
    };
    using K = DialogAnswer::Step::Kind;
    // The answers that must parse. Names lose their outer spaces, verbs may be in any case, and a
    // trailing semicolon adds no step. Quotes keep colons, semicolons and escaped quotes inside a
    // text, while a backslash outside quotes stays as it is, as the path row needs.
    const struct {
        const char16_t* text;
        const char16_t* dialog;
        std::vector<Step> steps;
    } good[] = {
        {u"Options: set nameEdit Ada Lovelace; click OK",
         u"Options",
         {{K::Set, u"nameEdit", u"Ada Lovelace"}, {K::Click, u"OK", u""}}},
        {u"  Real-Time Exporter :click Set Location;",
         u"Real-Time Exporter",
         {{K::Click, u"Set Location", u""}}},
        {u"\"Error: bad\": SET \"odd name\" \"a;b\\\"c\"; close",
         u"Error: bad",
         {{K::Set, u"odd name", u"a;b\"c"}, {K::Close, u"", u""}}},
        {u"*: set path C:\\dir\\a.kvx", u"*", {{K::Set, u"path", u"C:\\dir\\a.kvx"}}},
        {u"d: set edit \"\"", u"d", {{K::Set, u"edit", u""}}},
    };
    for (const auto& c : good) {
        DialogAnswer answer;
        WStr error;
        ASSERT_TRUE(DialogAnswer::Parse(c.text, answer, error))
            << WStr(c.text).ToUTF8() << ": " << error.ToUTF8();
        EXPECT_EQ(answer.dialog, WStr(c.dialog));
        ASSERT_EQ(answer.steps.size(), c.steps.size()) << WStr(c.text).ToUTF8();
        for (size_t i = 0; i < c.steps.size(); ++i) {
            EXPECT_EQ(answer.steps[i].kind, c.steps[i].kind);
            EXPECT_EQ(answer.steps[i].widget, WStr(c.steps[i].widget));
            EXPECT_EQ(answer.steps[i].value, WStr(c.steps[i].value));
        }
    }
    // Texts that must fail with a reason: no colon, no dialog name, no step, an unknown verb, a
    // missing value or widget, words after close, an open quote, and a quoted name without a
    // colon. An empty value is allowed, but only when written as quotes.
    for (const char16_t* bad :
         {u"", u"no colon here", u": click OK", u"d:", u"d: ;;", u"d: press OK", u"d: set edit", u"d: click",
          u"d: close now", u"\"open: click OK", u"\"d\" click OK"}) {
        DialogAnswer answer;
        WStr error;
        EXPECT_FALSE(DialogAnswer::Parse(bad, answer, error)) << WStr(bad).ToUTF8();
        EXPECT_FALSE(error.isNull());
    }
}

TEST(DialogAnswers, AnswerMessageBoxesByCaption) {
    auto& prompts = ZarnSDK::PromptService::Get();
    prompts.Reset();
    ASSERT_TRUE(prompts.QueueDialogAnswer(u"Other: click Yes"));
    // The ampersand that marks a shortcut key is ignored when the button is looked up.
    ASSERT_TRUE(prompts.QueueDialogAnswer(u"Overwrite: click &Yes"));
    ASSERT_TRUE(prompts.QueueDialogAnswer(u"MessageBox: click Retry")); // not offered: the safe answer
    // The first queued answer names another dialog and is passed over, so the one for "Overwrite"
    // is used.
    EXPECT_EQ(prompts.MessageBox(u"Replace?", u"Overwrite", MB_YESNO), IDYES);
    // The remaining match is the answer addressed to "MessageBox", which fits a box of any
    // caption. It asks for Retry, which a Yes/No box lacks, so the result is No.
    EXPECT_EQ(prompts.MessageBox(u"Replace?", u"Overwrite", MB_YESNO), IDNO);
    ASSERT_EQ(prompts.PendingDialogAnswers().size(), 1u); // the one naming another dialog waits
    EXPECT_EQ(prompts.TakeDialogAnswer({u"Other"})->dialog, WStr(u"Other"));
    // Taking an answer removes it from the queue, so the second try finds nothing.
    EXPECT_FALSE(prompts.TakeDialogAnswer({u"Other"}));
    prompts.Reset();
}

// A command mode that records what the host tells it.
struct Recorder : CommandMode, MouseCallBack, CommandModeChangedCallback {
    explicit Recorder(int id, int points = 2) : id_(id), points_(points) {}
    int Class() override { return VIEWPORT_COMMAND; }
    int ID() override { return id_; }
    // The mode is its own mouse procedure, and points_ tells the host how many points make up one
    // gesture.
    MouseCallBack* MouseProc(int* numPoints) override {
        *numPoints = points_;
        return this;
    }
    void EnterMode() override { log.push_back("enter " + std::to_string(id_)); }
    void ExitMode() override { log.push_back("exit " + std::to_string(id_)); }
    // One line per call: message, point index, flags and position. The return value tells the host
    // whether the gesture goes on, and tests change it through answer.
    int proc(HWND, int msg, int point, int flags, IPoint2 m) override {
        log.push_back("mouse " + std::to_string(msg) + " p" + std::to_string(point) + " f" +
                      std::to_string(flags) + " " + std::to_string(m.x) + "," + std::to_string(m.y));
        return answer;
    }
    void OnCommandModeChange(CommandMode* mode) override {
        log.push_back("now " + std::to_string(mode->ID()));
    }

    std::vector<std::string> log;
    int answer = TRUE;

private:
    int id_;
    int points_;
};

TEST(CommandModes, StackEnterAndLeaveWithCallbacks) {
    Interface* core = GetCOREInterface();
    // Used only as the listener for mode changes. It is not put on the stack, so its own number
    // stays out of the logs.
    Recorder watcher(0);
    Recorder a(101), b(102);
    core->RegisterCommandModeChangedCallback(&watcher);
    ASSERT_EQ(core->GetCommandMode()->ID(), CID_OBJSELECT);
    core->PushCommandMode(&a);
    core->PushCommandMode(&b);
    // The select mode at the bottom, then a and b.
    EXPECT_EQ(core->GetCommandStackSize(), 3);
    EXPECT_EQ(core->GetCommandStackEntry(1), &a);
    core->PopCommandMode();
    // Replacing swaps the top mode directly: a is left, and the select mode below it is not
    // entered in between.
    core->SetStdCommandMode(CID_OBJMOVE); // replaces a
    core->SetStdCommandMode(4242);        // no such mode: nothing changes
    EXPECT_EQ(core->GetCommandMode()->ID(), CID_OBJMOVE);
    core->PopCommandMode();
    core->PopCommandMode(); // an empty stack gets the select mode back: no change to tell
    EXPECT_EQ(core->GetCommandMode()->ID(), CID_OBJSELECT);
    // Mode a is entered twice, by its own push and again when b is popped, and left twice, when b
    // covers it and when the move mode replaces it. Messages 4 and 5 reach its mouse procedure
    // once per stay.
    EXPECT_EQ(a.log,
              (std::vector<std::string>{"enter 101", "mouse 4 p0 f0 0,0", "mouse 5 p0 f0 0,0", "exit 101",
                                        "enter 101", "mouse 4 p0 f0 0,0", "mouse 5 p0 f0 0,0", "exit 101"}));
    // One line per real change: push a, push b, back to a, move, select. The unknown mode and the
    // last pop add none.
    EXPECT_EQ(watcher.log, (std::vector<std::string>{"now 101", "now 102", "now 101", "now 1", "now 6"}));
    // The listener is a local object, so the host must forget it before the test ends. The size
    // check below shows that no more changes reach it.
    core->UnRegisterCommandModeChangedCallback(&watcher);
    core->PushCommandMode(&a);
    core->DeleteMode(&a);
    EXPECT_EQ(watcher.log.size(), 5u);
    EXPECT_EQ(core->GetCommandMode()->ID(), CID_OBJSELECT);
}

TEST(CommandModes, MouseGesturesCountTheirPoints) {
    Interface* core = GetCOREInterface();
    Recorder mode(200, 2);
    core->PushCommandMode(&mode);
    // Entering the mode has already logged something, and only the mouse calls are of interest
    // here.
    mode.log.clear();
    auto& modes = core->GetCommandModeStack();
    modes.Mouse(MouseAction::Move, {5, 5}, 0);
    modes.Mouse(MouseAction::Press, {10, 20}, MOUSE_SHIFT);
    modes.Mouse(MouseAction::Move, {15, 25}, MOUSE_SHIFT);
    modes.Mouse(MouseAction::Release, {30, 40}, 0);
    modes.Mouse(MouseAction::Move, {31, 41}, 0); // the gesture is over
    modes.Mouse(MouseAction::Press, {1, 1}, 0);
    modes.Mouse(MouseAction::RightClick, {1, 1}, 0); // inside a gesture: aborts it
    modes.Mouse(MouseAction::RightClick, {1, 1}, 0); // outside: the property click
    modes.Mouse(MouseAction::Release, {1, 1}, 0);    // nothing left to release
    modes.Mouse(MouseAction::DoubleClick, {2, 2}, MOUSE_CTRL);
    // Ten actions give nine calls, as the last release belongs to no gesture. The mode wants two
    // points: the press is point 0 and the release point 1, which ends the gesture, so the next
    // move comes as message 6 and not as 2. A plain press arrives with flags 8, and MOUSE_SHIFT
    // makes that 9.
    EXPECT_EQ(mode.log,
              (std::vector<std::string>{"mouse 6 p0 f0 5,5", "mouse 1 p0 f9 10,20", "mouse 2 p1 f9 15,25",
                                        "mouse 1 p1 f0 30,40", "mouse 6 p0 f0 31,41", "mouse 1 p0 f8 1,1",
                                        "mouse 0 p0 f40 1,1", "mouse 8 p0 f40 1,1", "mouse 3 p0 f2 2,2"}));
    // A procedure that answers FALSE ends its gesture.
    mode.log.clear();
    mode.answer = FALSE;
    modes.Mouse(MouseAction::Press, {0, 0}, 0);
    mode.answer = TRUE;
    // Had the gesture gone on, this move would be message 2. It comes as the free move 6, with the
    // 8 of the press still in its flags because no release was sent.
    modes.Mouse(MouseAction::Move, {0, 0}, 0);
    EXPECT_EQ(mode.log.back(), "mouse 6 p0 f8 0,0");
    core->PopCommandMode();
}

TEST(CommandModes, PickModeRunsOnTheStandardPickMode) {
    struct Picker : PickModeCallback {
        BOOL HitTest(Interface*, HWND, ViewExp*, IPoint2 m, int) override { return m.x > 0; }
        // Answers true from the second pick on, which is what ends the pick mode, and HitTest lets
        // only positions right of x = 0 get this far.
        BOOL Pick(Interface*, ViewExp*) override { return ++picks >= 2; }
        void EnterMode(Interface*) override { ++entered; }
        void ExitMode(Interface*) override { ++exited; }
        int picks = 0, entered = 0, exited = 0;
    } pick;
    static_assert(sizeof(Picker) > 0);
    Interface* core = GetCOREInterface();
    core->SetPickMode(&pick);
    EXPECT_EQ(core->GetCommandMode()->ID(), CID_STDPICK);
    EXPECT_EQ(core->GetCurPickMode(), &pick);
    auto& modes = core->GetCommandModeStack();
    // The position misses, so Pick is not called and the count stays at 0.
    modes.Mouse(MouseAction::Press, {0, 0}, 0); // hits nothing
    modes.Mouse(MouseAction::Press, {5, 0}, 0); // picks, goes on
    EXPECT_EQ(core->GetCurPickMode(), &pick);
    modes.Mouse(MouseAction::Press, {5, 0}, 0); // picks, ends
    // The second pick answered true, so the host has dropped the callback and gone back to the
    // mode below, telling ExitMode once.
    EXPECT_EQ(core->GetCurPickMode(), nullptr);
    EXPECT_EQ(core->GetCommandMode()->ID(), CID_OBJSELECT);
    EXPECT_EQ(pick.entered, 1);
    EXPECT_EQ(pick.exited, 1);
    core->SetPickMode(&pick);
    core->PopCommandMode(); // leaving the mode ends the pick too
    EXPECT_EQ(core->GetCurPickMode(), nullptr);
    EXPECT_EQ(pick.exited, 2);
}

// A utility whose two pages come from a dialog template of "its module".
struct PagesLog {
    std::vector<std::string> lines;
} g_pages;

// Stands in for the dialog procedure of both pages and logs what it is sent: the start value from
// lParam, the control number and notice code from the two halves of wParam, and the end of the
// page.
INT_PTR PageProc(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG)
        g_pages.lines.push_back("init " + std::to_string(lParam));
    else if (message == WM_COMMAND)
        g_pages.lines.push_back("command " + std::to_string(LOWORD(wParam)) + " " +
                                std::to_string(HIWORD(wParam)));
    else if (message == WM_DESTROY)
        g_pages.lines.push_back("destroy");
    return TRUE;
}

HINSTANCE ThisModule() {
    // The address of a function in this binary names its module. Templates and pages have to use
    // the same handle, or the lookup of a template would find nothing.
    return ZarnSDK::ModuleHandleOf(reinterpret_cast<const void*>(&PageProc));
}

struct TwoPages : UtilityObj {
    // Adds two pages with the start values 1 and 2, the second one closed and with the order
    // number 100. The third asks for a template that is not registered and gets null, so
    // EndEditParams has only two pages to remove.
    void BeginEditParams(Interface* ip, IUtil*) override {
        first = ip->AddRollupPage(ThisModule(), MAKEINTRESOURCE(101), PageProc, u"Export", 1);
        second = ip->AddRollupPage(ThisModule(), MAKEINTRESOURCE(102), PageProc, u"About", 2,
                                   APPENDROLL_CLOSED, 100);
        missing = ip->AddRollupPage(ThisModule(), MAKEINTRESOURCE(999), PageProc, u"None");
    }
    void EndEditParams(Interface* ip, IUtil*) override {
        ip->DeleteRollupPage(first);
        ip->DeleteRollupPage(second);
    }
    // The object is a global that Create hands out again and again, so it is counted here and not
    // deleted.
    void DeleteThis() override { ++deleted; }
    HWND first = nullptr, second = nullptr, missing = nullptr;
    int deleted = 0;
} g_utility;

struct TwoPagesDesc : ClassDesc2 {
    int IsPublic() override { return 1; }
    void* Create(BOOL) override { return &g_utility; }
    const MCHAR* ClassName() override { return u"Two Pages"; }
    SClass_ID SuperClassID() override { return UTILITY_CLASS_ID; }
    Class_ID ClassID() override { return Class_ID(0x2929, 0x1); }
    const MCHAR* Category() override { return u"Tests"; }
} g_desc;

TEST(Utilities, OpenAddsPagesAndCloseRemovesThem) {
    using Kind = ZarnSDK::DialogControl::Kind;
    // The templates have to be known before the utility opens, because its pages are built from
    // them at that moment.
    ZarnSDK::ResourceManager::RegisterDialog(ThisModule(), 101,
                                             {{Kind::PushButton, 1015, u"Open"}, {Kind::Label, 7, u"x"}});
    ZarnSDK::ResourceManager::RegisterDialog(ThisModule(), 102, {{Kind::CheckBox, 20, u"Verbose"}});
    Interface* core = GetCOREInterface();
    auto& utilities = core->GetUtilityPanel();
    auto& panel = core->GetRollupPanel();
    ASSERT_TRUE(utilities.Open(&g_desc));
    EXPECT_EQ(utilities.Current(), &g_desc);
    EXPECT_EQ(g_utility.missing, nullptr); // no such template
    // Pages are ordered by category and not by the order of adding, so the second page comes
    // first.
    const auto pages = panel.Pages();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0]->title, WStr(u"About")); // category 100 before 4000
    EXPECT_FALSE(pages[0]->open);
    // Pressing a button or check box sends the page a command with the control's number. A press
    // on a label or on a control of the other page is refused and sends nothing.
    EXPECT_TRUE(panel.Press(g_utility.first, 1015));
    EXPECT_FALSE(panel.Press(g_utility.first, 7));  // a label is not pressable
    EXPECT_FALSE(panel.Press(g_utility.first, 20)); // another page's control
    EXPECT_TRUE(panel.Press(g_utility.second, 20));
    core->RollupMouseMessage(g_utility.first, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 4));
    EXPECT_EQ(panel.MouseMessages(), 1);
    EXPECT_FALSE(utilities.Open(nullptr));
    utilities.Close();
    EXPECT_EQ(utilities.Current(), nullptr);
    EXPECT_TRUE(panel.Pages().empty());
    EXPECT_EQ(g_utility.deleted, 1);
    // The whole life of the pages in order: two starts, the two accepted presses with notice code
    // 0, and two ends from closing. The refused presses left no line.
    EXPECT_EQ(g_pages.lines, (std::vector<std::string>{"init 1", "init 2", "command 1015 0", "command 20 0",
                                                       "destroy", "destroy"}));
    utilities.Close(); // nothing open: nothing happens
    EXPECT_EQ(g_utility.deleted, 1);
    // The registry outlives this test, so its templates are taken out again.
    ZarnSDK::ResourceManager::UnregisterDialogs(ThisModule());
}

} // namespace
