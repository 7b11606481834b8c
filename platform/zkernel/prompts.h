#pragma once
// The prompt service: what message boxes, dialogs and file choosers become in the headless host. Every
// prompt is recorded and written to the host log; answers come from queues that tests (or a person, with
// zarnhost --answer) fill beforehand. With nothing queued a message box takes its safe answer (OK,
// Cancel, No or Abort, whichever the box offers) and a dialog or file chooser is cancelled, so that an
// unattended host never loops on a retry. The host's Qt side answers Qt dialogs from the same queues.

#include "platform/win/wintypes.h"
#include "platform/zarnutil/wstr.h"
#include "platform/zkernel/zkernel_export.h"

#include <deque>
#include <optional>
#include <vector>

// Message-box buttons, icons and answers.
inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_OKCANCEL = 0x1;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
inline constexpr UINT MB_YESNOCANCEL = 0x3;
inline constexpr UINT MB_YESNO = 0x4;
inline constexpr UINT MB_RETRYCANCEL = 0x5;
inline constexpr UINT MB_ICONERROR = 0x10;
inline constexpr UINT MB_ICONQUESTION = 0x20;
inline constexpr UINT MB_ICONWARNING = 0x30;
inline constexpr UINT MB_ICONINFORMATION = 0x40;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

namespace ZarnSDK {

// One queued answer to a dialog, in the form "DIALOG: STEP; STEP; ...":
//   DIALOG       the dialog's object name, window title or class name ("*" answers any dialog)
//   set W VALUE  gives the widget of object name W the value, as a person would (text typed into an
//                edit, the item of that text chosen in a list, true or false for a check box, ...)
//   click B      presses the button of object name or text B (a standard button also by its name:
//                Ok, Cancel, Yes, No, Save, Open, ...) or clicks the widget of object name B
//   close        closes the window as its title bar's close button does
// DIALOG, W, B and VALUE may be written in double quotes (with \" and \\ escapes), so that they may
// hold ':' or ';'.
struct ZKERNEL_EXPORT DialogAnswer {
    struct Step {
        enum class Kind { Set, Click, Close } kind = Kind::Click;
        WStr widget; // the widget of a set, the button of a click
        WStr value;  // the value of a set
    };
    WStr dialog;
    std::vector<Step> steps;
    WStr text; // the answer as written

    // False, with the reason in `error`, for text that is not an answer.
    static bool Parse(const WStr& text, DialogAnswer& answer, WStr& error);
    bool Answers(const WStr& name) const;
};

class ZKERNEL_EXPORT PromptService {
public:
    enum class Kind { Message, OpenFile, SaveFile, ChooseFolder, Dialog };
    struct Prompt {
        Kind kind = Kind::Message;
        WStr caption;
        WStr text;      // message text, the dialog's start folder, or the dialog's name
        UINT style = 0; // message-box type, or 0
        int answer = 0; // the answer given (message boxes)
        WStr path;      // the path given (file dialogs), empty when cancelled
        WStr reply;     // what answered a dialog: the answer's text, or "cancelled"
    };

    static PromptService& Get();

    // Answers for the next message boxes, first queued first used. An answer the box does not offer is
    // replaced by its safe answer.
    void QueueAnswer(int answer) { answers_.push_back(answer); }
    // Paths for the next file dialogs; an empty path cancels the dialog.
    void QueuePath(const WStr& path) { paths_.push_back(path); }

    // Queues an answer to a dialog (see DialogAnswer); false, with the reason, for text that is none.
    bool QueueDialogAnswer(const WStr& text, WStr* error = nullptr);
    void QueueDialogAnswer(DialogAnswer answer) { dialogAnswers_.push_back(std::move(answer)); }
    // Takes the first queued answer to a dialog known by any of these names.
    std::optional<DialogAnswer> TakeDialogAnswer(const std::vector<WStr>& names);
    const std::deque<DialogAnswer>& PendingDialogAnswers() const { return dialogAnswers_; }
    // Takes the next queued path; nothing when none is queued.
    std::optional<WStr> TakePath();
    // Records a prompt answered elsewhere (the Qt dialogs) and writes it to the host log.
    void Record(Prompt prompt);

    // A message box also takes a queued dialog answer naming its caption or "MessageBox", whose click
    // names the button: OK, Cancel, Abort, Retry, Ignore, Yes or No.
    int MessageBox(const MCHAR* text, const MCHAR* caption, UINT type);
    // True with `path` set when the dialog was answered with a path.
    bool GetOpenFileName(const MCHAR* title, const MCHAR* initialFolder, WStr& path);
    bool GetSaveFileName(const MCHAR* title, const MCHAR* initialFolder, WStr& path);
    bool ChooseFolder(const MCHAR* title, const MCHAR* initialFolder, WStr& path);

    const std::vector<Prompt>& History() const { return history_; }
    // Forgets the history and every queued answer.
    void Reset();

private:
    bool Dialog(Kind kind, const MCHAR* title, const MCHAR* initialFolder, WStr& path);
    std::deque<int> answers_;
    std::deque<WStr> paths_;
    std::deque<DialogAnswer> dialogAnswers_;
    std::vector<Prompt> history_;
};

// The host's message box: the prompt service's, on the parent window (ignored here). `exType` and
// `exResult` (the extra check box of some boxes) are accepted; `exResult`, when given, is set to 0.
ZKERNEL_EXPORT int ZarnMessageBox(HWND parent, const MCHAR* text, const MCHAR* title, UINT type,
                                  UINT exType = 0, DWORD* exResult = nullptr);

} // namespace ZarnSDK
