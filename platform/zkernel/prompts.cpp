/*
 * Answers message boxes and file or folder dialogs from queues filled beforehand, without showing
 * a window. A written answer is parsed when it is queued, and the first one whose dialog name fits
 * is taken out when a dialog asks. Message boxes try these answers first, then the queue of button
 * ids, then a default button; the file and folder dialogs use the queue of paths alone. Both write
 * the outcome to the log and the history. The queues and the history live in one shared
 * PromptService until Reset empties them.
 */
#include "platform/zkernel/prompts.h"
#include "platform/zkernel/core_instance.h"

#include "platform/zarnutil/textcase.h"
#include "platform/zkernel/core.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string_view>

namespace ZarnSDK {

namespace {

std::vector<int> Buttons(UINT type) {
    // The button set sits in the low four bits, so icon and other flags above them play no part;
    // an unlisted set gets OK alone.
    switch (type & 0xF) {
    case MB_OKCANCEL:
        return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
        return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
        return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
        return {IDYES, IDNO};
    case MB_RETRYCANCEL:
        return {IDRETRY, IDCANCEL};
    default:
        return {IDOK};
    }
}

// The reply when nothing usable is queued. The order decides: Yes/No/Cancel gives Cancel, Yes/No
// gives No, Abort/Retry/Ignore gives Abort, and a lone OK gives OK.
int SafeAnswer(const std::vector<int>& buttons) {
    for (int safe : {IDCANCEL, IDNO, IDABORT}) {
        if (std::find(buttons.begin(), buttons.end(), safe) != buttons.end())
            return safe;
    }
    return IDOK;
}

void Log(const WStr& caption, const WStr& text) {
    TheCore().Log()->LogEntry(SYSLOG_INFO, 0, u"prompt", u"%s: %s", caption.data(), text.data());
}

bool IsBlank(MCHAR c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

std::u16string_view Trim(std::u16string_view s) {
    return ZarnSDK::Util::TrimBlanks(s);
}

// Reads a double-quoted text at s[i] (which is the opening quote); false when it does not close.
bool ReadQuoted(std::u16string_view s, size_t& i, std::u16string& out) {
    for (++i; i < s.size(); ++i) {
        if (s[i] == u'"') {
            // Leaves i just past the closing quote, where the callers go on reading.
            ++i;
            return true;
        }
        // A backslash escapes just a quote or another backslash; before other characters it stays,
        // so "C:\temp" keeps its own. A quoted path ending in a backslash must double it, or the
        // closing quote is taken as text.
        if (s[i] == u'\\' && i + 1 < s.size() && (s[i + 1] == u'"' || s[i + 1] == u'\\'))
            ++i;
        out.push_back(s[i]);
    }
    return false;
}

// One word, or a quoted text, from position i on (blanks before it skipped).
bool ReadWord(std::u16string_view s, size_t& i, std::u16string& out) {
    while (i < s.size() && IsBlank(s[i]))
        ++i;
    // A closed pair of quotes counts as a word even with nothing between, while a bare word needs
    // at least one character.
    if (i < s.size() && s[i] == u'"')
        return ReadQuoted(s, i, out);
    while (i < s.size() && !IsBlank(s[i]))
        out.push_back(s[i++]);
    return !out.empty();
}

// The rest of a step: a quoted text standing alone, or the text as written, trimmed.
bool ReadRest(std::u16string_view s, size_t i, std::u16string& out) {
    const std::u16string_view rest = Trim(s.substr(std::min(i, s.size())));
    if (!rest.empty() && rest.front() == u'"') {
        size_t j = 0;
        std::u16string quoted;
        // The quotes come off only when nothing follows them: "Save as" yields Save as, but "Save"
        // as stays as written, quotes included.
        if (ReadQuoted(rest, j, quoted) && Trim(rest.substr(j)).empty()) {
            out = std::move(quoted);
            return true;
        }
    }
    out = std::u16string(rest);
    return !out.empty();
}

// Splits at ';' outside double quotes.
std::vector<std::u16string_view> SplitSteps(std::u16string_view s) {
    std::vector<std::u16string_view> steps;
    bool quoted = false;
    size_t start = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        // Skips the escaped character, so that a \" inside quotes does not end the quoting and
        // expose a later ';'. This has to agree with the escapes ReadQuoted accepts.
        if (s[i] == u'\\' && quoted && i + 1 < s.size())
            ++i;
        else if (s[i] == u'"')
            quoted = !quoted;
        else if (s[i] == u';' && !quoted) {
            // The pieces are views into s, so the text must outlive them.
            steps.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    // The last piece is added even when empty, as after a closing ';'; Parse passes over it.
    steps.push_back(s.substr(start));
    return steps;
}

// The message-box answer a button name stands for, or 0.
int ButtonAnswer(std::u16string_view name) {
    static const std::array<std::pair<std::u16string_view, int>, 7> buttons = {{{u"OK", IDOK},
                                                                                {u"Cancel", IDCANCEL},
                                                                                {u"Abort", IDABORT},
                                                                                {u"Retry", IDRETRY},
                                                                                {u"Ignore", IDIGNORE},
                                                                                {u"Yes", IDYES},
                                                                                {u"No", IDNO}}};
    // The '&' that marks a shortcut key is dropped before comparing, so "&Yes" and "yes" both give
    // IDYES.
    std::u16string plain;
    for (MCHAR c : name) {
        if (c != u'&')
            plain.push_back(c);
    }
    for (const auto& [text, id] : buttons) {
        if (ZarnSDK::Util::EqualsNoCase(text, plain))
            return id;
    }
    return 0;
}

} // namespace

// Reads the dialog's name, then the steps after ':'. For example, "Save: As": set name "a;b";
// click OK gives the dialog Save: As, a Set of name to a;b and a Click on OK. On failure error
// says why, and answer may be partly filled.
bool DialogAnswer::Parse(const WStr& text, DialogAnswer& answer, WStr& error) {
    answer = DialogAnswer{};
    answer.text = text;
    const std::u16string_view s = Trim(text.str());
    size_t i = 0;
    std::u16string dialog;
    // A name that itself contains ':' must be quoted, because an unquoted one ends at the first
    // ':'.
    if (!s.empty() && s.front() == u'"') {
        if (!ReadQuoted(s, i, dialog)) {
            error = u"the dialog's name has no closing quote";
            return false;
        }
        while (i < s.size() && IsBlank(s[i]))
            ++i;
        if (i >= s.size() || s[i] != u':') {
            error = u"expected ':' after the dialog's name";
            return false;
        }
    } else {
        i = s.find(u':');
        if (i == std::u16string_view::npos) {
            error = u"an answer starts with the dialog it answers and ':'";
            return false;
        }
        dialog = Trim(s.substr(0, i));
    }
    if (dialog.empty()) {
        error = u"an answer starts with the dialog it answers and ':'";
        return false;
    }
    answer.dialog = WStr(dialog);
    for (std::u16string_view part : SplitSteps(s.substr(i + 1))) {
        part = Trim(part);
        // Empty steps are passed over, so a trailing or doubled ';' does no harm.
        if (part.empty())
            continue;
        size_t at = 0;
        std::u16string verb;
        ReadWord(part, at, verb);
        Step step;
        if (ZarnSDK::Util::EqualsNoCase(verb, u"set")) {
            std::u16string widget, value;
            if (!ReadWord(part, at, widget)) {
                error = WStr(u"set needs a widget and a value: ") + WStr(part);
                return false;
            }
            const std::u16string_view rest = Trim(part.substr(std::min(at, part.size())));
            // Tests the raw text rather than the value read, so that set name "" is accepted and
            // sets an empty value, while set name alone is an error.
            if (rest.empty()) {
                error = WStr(u"set needs a widget and a value: ") + WStr(part);
                return false;
            }
            ReadRest(part, at, value);
            step = {Step::Kind::Set, WStr(widget), WStr(value)};
        } else if (ZarnSDK::Util::EqualsNoCase(verb, u"click")) {
            std::u16string button;
            if (!ReadRest(part, at, button)) {
                error = WStr(u"click needs a button: ") + WStr(part);
                return false;
            }
            step = {Step::Kind::Click, WStr(button), WStr()};
        } else if (ZarnSDK::Util::EqualsNoCase(verb, u"close")) {
            if (!Trim(part.substr(at)).empty()) {
                error = WStr(u"close takes nothing after it: ") + WStr(part);
                return false;
            }
            step.kind = Step::Kind::Close;
        } else {
            error = WStr(u"unknown step \"") + WStr(verb) + u"\": set, click or close";
            return false;
        }
        answer.steps.push_back(std::move(step));
    }
    // Reached with nothing but blanks and ';' after the name.
    if (answer.steps.empty()) {
        error = u"an answer needs a step after ':'";
        return false;
    }
    return true;
}

// A dialog written as * answers every name, even a null one; otherwise a null name matches
// nothing.
bool DialogAnswer::Answers(const WStr& name) const {
    return dialog == WStr(u"*") || (!name.isNull() && dialog == name);
}

PromptService& PromptService::Get() {
    static PromptService service;
    return service;
}

bool PromptService::QueueDialogAnswer(const WStr& text, WStr* error) {
    DialogAnswer answer;
    WStr why;
    // Parsing here reports a malformed answer to whoever queues it, and nothing is added to the
    // queue.
    if (!DialogAnswer::Parse(text, answer, why)) {
        if (error)
            *error = why;
        return false;
    }
    dialogAnswers_.push_back(std::move(answer));
    return true;
}

std::optional<DialogAnswer> PromptService::TakeDialogAnswer(const std::vector<WStr>& names) {
    for (auto it = dialogAnswers_.begin(); it != dialogAnswers_.end(); ++it) {
        // Any of the dialog's names may fit, and the earliest fitting answer wins, whatever the
        // order of names. Answers for other dialogs keep their place. With no names at all, not
        // even * fits.
        if (std::any_of(names.begin(), names.end(), [&](const WStr& n) { return it->Answers(n); })) {
            // Moved out before the erase, which destroys the element; each answer thus serves one
            // dialog.
            DialogAnswer answer = std::move(*it);
            dialogAnswers_.erase(it);
            return answer;
        }
    }
    return std::nullopt;
}

// Takes the path without logging it or adding to the history; Record does that for a caller that
// handles its own dialog.
std::optional<WStr> PromptService::TakePath() {
    if (paths_.empty())
        return std::nullopt;
    WStr path = paths_.front();
    paths_.pop_front();
    return path;
}

void PromptService::Record(Prompt prompt) {
    // Logged first, since the next line moves the prompt's texts away.
    Log(prompt.caption, prompt.reply.isNull() ? prompt.text : prompt.text + u": " + prompt.reply);
    history_.push_back(std::move(prompt));
}

int PromptService::MessageBox(const MCHAR* text, const MCHAR* caption, UINT type) {
    const auto buttons = Buttons(type);
    int answer = SafeAnswer(buttons);
    // Fits an answer written for the caption or for the general name MessageBox. When one is
    // taken, the queue of button ids is left untouched for later boxes.
    if (auto dialog = TakeDialogAnswer({WStr(caption ? caption : u""), WStr(u"MessageBox")})) {
        int chosen = 0;
        // Only click steps matter to a message box, and the last one decides.
        for (const auto& step : dialog->steps) {
            if (step.kind == DialogAnswer::Step::Kind::Click)
                chosen = ButtonAnswer(step.widget.str());
        }
        // A button the box does not have, or 0 for an unknown name, leaves the default answer in
        // place and is logged as a warning.
        if (std::find(buttons.begin(), buttons.end(), chosen) != buttons.end())
            answer = chosen;
        else
            TheCore().Log()->LogEntry(SYSLOG_WARN, 0, u"prompt",
                                      u"the answer \"%s\" names no button of the box", dialog->text.data());
    } else if (!answers_.empty()) {
        const int queued = answers_.front();
        answers_.pop_front();
        // The queued id is used up even when the box lacks that button: IDYES queued before an
        // OK/Cancel box is dropped, and the box answers IDCANCEL.
        if (std::find(buttons.begin(), buttons.end(), queued) != buttons.end())
            answer = queued;
    }
    Prompt prompt{Kind::Message, WStr(caption ? caption : u""), WStr(text ? text : u""), type, answer, WStr(),
                  WStr()};
    Log(prompt.caption, prompt.text);
    history_.push_back(std::move(prompt));
    return answer;
}

// Shared by the three path dialogs, which differ only in the kind recorded. The starting folder is
// kept as the prompt's text.
bool PromptService::Dialog(Kind kind, const MCHAR* title, const MCHAR* initialFolder, WStr& path) {
    WStr answer;
    if (!paths_.empty()) {
        answer = paths_.front();
        paths_.pop_front();
    }
    Prompt prompt{kind,  WStr(title ? title : u""), WStr(initialFolder ? initialFolder : u""), 0, 0, answer,
                  WStr()};
    Log(prompt.caption, answer.isNull() ? WStr(u"(cancelled)") : answer);
    history_.push_back(std::move(prompt));
    // An empty queue and a queued null text both count as cancelling; the caller's path is then
    // left unchanged, though the prompt has already been recorded.
    if (answer.isNull())
        return false;
    path = answer;
    return true;
}

bool PromptService::GetOpenFileName(const MCHAR* title, const MCHAR* initialFolder, WStr& path) {
    return Dialog(Kind::OpenFile, title, initialFolder, path);
}

bool PromptService::GetSaveFileName(const MCHAR* title, const MCHAR* initialFolder, WStr& path) {
    return Dialog(Kind::SaveFile, title, initialFolder, path);
}

bool PromptService::ChooseFolder(const MCHAR* title, const MCHAR* initialFolder, WStr& path) {
    return Dialog(Kind::ChooseFolder, title, initialFolder, path);
}

// Drops the history along with unused answers, so nothing queued earlier can reach a later prompt.
void PromptService::Reset() {
    answers_.clear();
    paths_.clear();
    dialogAnswers_.clear();
    history_.clear();
}

// The window and the second number are ignored; the extra result, when asked for, is set to 0.
int ZarnMessageBox(HWND, const MCHAR* text, const MCHAR* title, UINT type, UINT, DWORD* exResult) {
    if (exResult)
        *exResult = 0;
    return PromptService::Get().MessageBox(text, title, type);
}

} // namespace ZarnSDK
