#include "platform/zkernel/prompts.h"
#include "platform/zkernel/core_instance.h"

#include "platform/zkernel/core.h"

#include <algorithm>
#include <initializer_list>

namespace ZarnSDK {

namespace {

std::vector<int> Buttons(UINT type) {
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

} // namespace

PromptService& PromptService::Get() {
    static PromptService service;
    return service;
}

int PromptService::MessageBox(const MCHAR* text, const MCHAR* caption, UINT type) {
    const auto buttons = Buttons(type);
    int answer = SafeAnswer(buttons);
    if (!answers_.empty()) {
        const int queued = answers_.front();
        answers_.pop_front();
        if (std::find(buttons.begin(), buttons.end(), queued) != buttons.end())
            answer = queued;
    }
    Prompt prompt{Kind::Message, WStr(caption ? caption : u""), WStr(text ? text : u""), type, answer,
                  WStr()};
    Log(prompt.caption, prompt.text);
    history_.push_back(std::move(prompt));
    return answer;
}

bool PromptService::Dialog(Kind kind, const MCHAR* title, const MCHAR* initialFolder, WStr& path) {
    WStr answer;
    if (!paths_.empty()) {
        answer = paths_.front();
        paths_.pop_front();
    }
    Prompt prompt{kind, WStr(title ? title : u""), WStr(initialFolder ? initialFolder : u""), 0, 0, answer};
    Log(prompt.caption, answer.isNull() ? WStr(u"(cancelled)") : answer);
    history_.push_back(std::move(prompt));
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

void PromptService::Reset() {
    answers_.clear();
    paths_.clear();
    history_.clear();
}

} // namespace ZarnSDK
