#pragma once
// The host's Qt side: its main window, and the answering of every dialog a module shows. Once started
// on the running QApplication, each dialog, message box, file or folder chooser and popup menu that
// appears is answered from the prompt service (PromptService::QueueDialogAnswer; zarnhost --answer)
// when an answer names it, as if a person worked the dialog. With no answer, a headless host cancels it
// as a person pressing Escape would (a message box takes its safe answer, a menu closes), so that
// nothing waits for a person who is not there; with a person at the screen it stays for them. Progress
// dialogs and plain windows are answered only when an answer names them.

#include "platform/ZarnQtBridge/ZarnQtBridge_export.h"

namespace ZarnSDK {

class CuiMenuManager;

class ZARNQTBRIDGE_EXPORT QtHost {
public:
    // Before the QApplication is made: the offscreen platform unless `gui` is asked for and a display
    // exists (DISPLAY or WAYLAND_DISPLAY), Qt's own file dialogs, and the offscreen platform's notes on
    // what it cannot do kept off the console. Returns whether the application will show windows.
    static bool PrepareApplication(bool gui);
    // Makes the host's main window (hidden) and starts answering. `interactive`: a person is at the
    // screen, dialogs without an answer are left to them. Needs the QApplication; starts once.
    static void Start(bool interactive);
    static bool Started();
    // The host's menu manager (GetCOREInterface()->GetICuiMenuManager()) from the start; null before.
    static CuiMenuManager* MenuManager();
    static bool Interactive();
    // Turns the event loop until no shown dialog waits for its answer and, headless, no dialog is left
    // open; interactive, until the person has closed every window. Rollup pages added since the last
    // turn take their answers first (RollupPanel::AnswerPages).
    static void TurnEventLoop();
    // Answers what waits for an answer now (rollup pages, dialogs shown) and turns the event loop only
    // while something does; other posted work (deferred script runs) waits for a later turn.
    static void AnswerWaitingWindows();
    // True while TurnEventLoop would go on turning.
    static bool Busy();
    // Answer steps that failed since the start (a widget that is not there, a value it does not take),
    // on dialogs and on rollup pages.
    static int FailedAnswers();
    // Deletes every top-level widget, the main window and what it owns first, and every deferred
    // deletion: what the host does before it unloads modules, whose code those widgets run.
    static void DestroyWindows();
    // DestroyWindows, then stops answering.
    static void Stop();
};

} // namespace ZarnSDK
