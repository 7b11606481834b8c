#pragma once
// The prompt service: what message boxes and file dialogs become in the headless host. Every prompt is
// recorded and written to the host log; answers come from queues that tests (or a script driving the
// host) fill beforehand. With nothing queued a message box takes its safe answer (OK, Cancel, No or
// Abort, whichever the box offers) and a file dialog is cancelled, so that an unattended host never
// loops on a retry.

#include "platform/win/wintypes.h"
#include "platform/zarnutil/wstr.h"
#include "platform/zkernel/zkernel_export.h"

#include <deque>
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

class ZKERNEL_EXPORT PromptService {
public:
    enum class Kind { Message, OpenFile, SaveFile, ChooseFolder };
    struct Prompt {
        Kind kind = Kind::Message;
        WStr caption;
        WStr text;      // message text, or the dialog's start folder
        UINT style = 0; // message-box type, or 0
        int answer = 0; // the answer given (message boxes)
        WStr path;      // the path given (dialogs), empty when cancelled
    };

    static PromptService& Get();

    // Answers for the next message boxes, first queued first used. An answer the box does not offer is
    // replaced by its safe answer.
    void QueueAnswer(int answer) { answers_.push_back(answer); }
    // Paths for the next file dialogs; an empty path cancels the dialog.
    void QueuePath(const WStr& path) { paths_.push_back(path); }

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
    std::vector<Prompt> history_;
};

} // namespace ZarnSDK
