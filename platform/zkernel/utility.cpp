/*
 * Runs the command panel's rollup pages and the one open utility. Adding a page builds a window
 * from a module's dialog template and lists a record of it; messages then go through Send, which
 * calls the page's dialog procedure directly while the page is listed. A procedure may add or
 * delete pages as it runs, so callers keep the window handle across such calls and look the page
 * up again. Queued answers take the same path as a press, from AnswerPages through Answer and
 * Press to Send. UtilityPanel follows a similar rule: its state is updated before the utility is
 * called.
 */
#include "platform/zkernel/utility.h"
#include "platform/zkernel/core_instance.h"

#include "platform/zkernel/classdesc.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/prompts.h"
#include "platform/win/services/windows.h"

#include <algorithm>
#include <charconv>

IUtil::~IUtil() = default;
UtilityObj::~UtilityObj() = default;

namespace ZarnSDK {

RollupPanel::~RollupPanel() {
    for (const auto& p : pages_)
        DestroyWindow(p->hwnd);
}

namespace {

const WCHAR* ControlClass(DialogControl::Kind kind) {
    switch (kind) {
    case DialogControl::Kind::Label:
        return u"Static";
    case DialogControl::Kind::Edit:
        return u"Edit";
    default:
        return u"Button";
    }
}

// A page is a dialog window with one child window per control of its template, carrying the control's id
// and rectangle; the page reaches as far as its controls do.
HWND MakePageWindow(LPCWSTR title, const std::vector<DialogControl>& controls, DLGPROC proc) {
    // The largest right and bottom edges count: controls ending at (100, 20) and (80, 50) give a
    // page of 100 by 50.
    int width = 0, height = 0;
    for (const DialogControl& c : controls) {
        width = std::max(width, static_cast<int>(c.rect.right));
        height = std::max(height, static_cast<int>(c.rect.bottom));
    }
    HWND page = CreateWindowExW(0, WC_DIALOG, title, WS_VISIBLE, 0, 0, width, height, nullptr, nullptr, nullptr,
                                nullptr);
    // The procedure is attached once the window exists; Add sends WM_INITDIALOG itself when the
    // controls are in place.
    SetWindowLongPtrW(page, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    for (const DialogControl& c : controls) {
        const RECT& r = c.rect;
        // A window class named by the template wins over the one for the control's kind. For a
        // child window the menu argument carries the control's id.
        CreateWindowExW(0, c.windowClass.isNull() ? ControlClass(c.kind) : c.windowClass.data(), c.text.data(),
                        WS_CHILD | (c.hidden ? 0 : WS_VISIBLE), r.left, r.top, r.right - r.left, r.bottom - r.top,
                        page, reinterpret_cast<HMENU>(static_cast<std::intptr_t>(c.id)), nullptr, nullptr);
    }
    return page;
}

} // namespace

HWND RollupPanel::Add(HINSTANCE module, LPCWSTR dialog, DLGPROC proc, LPCWSTR title, LPARAM param,
                      DWORD flags, int category) {
    // Only numbered templates are supported: a template given by name becomes 0 and ends in the
    // error below.
    const UINT id = IS_INTRESOURCE(dialog) ? static_cast<UINT>(reinterpret_cast<std::uintptr_t>(dialog)) : 0;
    const std::vector<DialogControl>* controls = id ? ResourceManager::getDialog(id, module) : nullptr;
    if (!controls || !proc) {
        TheCore().Log()->LogEntry(SYSLOG_ERROR, 0, u"rollup",
                                  u"no rollup page \"%s\": the module has no dialog template %d",
                                  title ? title : u"", static_cast<int>(id));
        return nullptr;
    }
    auto page = std::make_unique<Page>();
    page->hwnd = MakePageWindow(title, *controls, proc);
    page->module = module;
    page->dialog = id;
    page->proc = proc;
    page->title = title ? title : u"";
    page->param = param;
    page->flags = flags;
    page->category = category;
    page->open = !(flags & APPENDROLL_CLOSED);
    page->controls = *controls;
    // Read before the move, which leaves page empty.
    const HWND hwnd = page->hwnd;
    pages_.push_back(std::move(page));
    // Send finds the page through the list, so the page has to be listed first. The procedure can
    // then also look up its own page during WM_INITDIALOG.
    Send(hwnd, WM_INITDIALOG, 0, param);
    return hwnd;
}

void RollupPanel::Delete(HWND hwnd) {
    const auto it =
        std::find_if(pages_.begin(), pages_.end(), [&](const auto& p) { return p->hwnd == hwnd; });
    if (it == pages_.end())
        return;
    // Holding the page here keeps it alive until its window is destroyed, while a nested Delete
    // for the same handle finds nothing and returns.
    std::unique_ptr<Page> page = std::move(*it);
    pages_.erase(it);
    // The procedure may ask for the page it is told about; the page is gone from the panel by then.
    page->proc(hwnd, WM_DESTROY, 0, 0);
    DestroyWindow(hwnd);
}

// The pointers stay valid when further pages are added, since each page has its own allocation,
// but not once their page is deleted.
std::vector<const RollupPanel::Page*> RollupPanel::Pages() const {
    std::vector<const Page*> pages;
    for (const auto& p : pages_)
        pages.push_back(p.get());
    std::stable_sort(pages.begin(), pages.end(),
                     [](const Page* a, const Page* b) { return a->category < b->category; });
    return pages;
}

const RollupPanel::Page* RollupPanel::Find(HWND hwnd) const {
    for (const auto& p : pages_) {
        if (p->hwnd == hwnd)
            return p.get();
    }
    return nullptr;
}

const RollupPanel::Page* RollupPanel::FindByTitle(const WStr& title) const {
    for (const auto& p : pages_) {
        if (p->title == title)
            return p.get();
    }
    return nullptr;
}

INT_PTR RollupPanel::Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const Page* page = Find(hwnd);
    // The page is not touched after the call, so the procedure may delete its own page. An unknown
    // handle gives 0.
    return page ? page->proc(hwnd, message, wParam, lParam) : 0;
}

bool RollupPanel::Press(HWND hwnd, UINT control) {
    const Page* page = Find(hwnd);
    if (!page)
        return false;
    const bool pressable =
        std::any_of(page->controls.begin(), page->controls.end(), [&](const DialogControl& c) {
            return c.id == control &&
                   (c.kind == DialogControl::Kind::PushButton || c.kind == DialogControl::Kind::CheckBox);
        });
    if (!pressable)
        return false;
    // BN_CLICKED is 0 and fills the high word, so control 1015 arrives as wParam 1015.
    Send(hwnd, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(control), BN_CLICKED), 0);
    return true;
}

int RollupPanel::AnswerPages() {
    int answered = 0;
    // A press may add or delete pages: each round looks the pages up afresh.
    for (;;) {
        const auto it = std::find_if(pages_.begin(), pages_.end(), [](const auto& p) { return !p->offered; });
        if (it == pages_.end())
            return answered;
        Page& page = **it;
        // Marked before an answer is sought, so a page without one is passed over for good and the
        // loop moves on to the next.
        page.offered = true;
        auto answer = PromptService::Get().TakeDialogAnswer({page.title, WStr(u"RollupPage")});
        if (!answer)
            continue;
        // Copied because the clicks may delete the page, after which the reference must not be
        // used.
        const HWND hwnd = page.hwnd;
        const WStr title = page.title;
        const bool done = Answer(hwnd, *answer);
        PromptService::Prompt prompt;
        prompt.kind = PromptService::Kind::Dialog;
        prompt.caption = title;
        prompt.text = u"rollup page";
        prompt.reply = (done ? WStr(u"answered \"") : WStr(u"failed answer \"")) + answer->text + u"\"";
        PromptService::Get().Record(std::move(prompt));
        ++answered;
    }
}

// Plays the steps in order and stops at the first that fails; presses already made stay in effect.
bool RollupPanel::Answer(HWND hwnd, const DialogAnswer& answer) {
    for (const auto& step : answer.steps) {
        const Page* page = Find(hwnd);
        WStr error;
        if (!page) {
            error = u"the page was deleted before this step";
        } else if (step.kind != DialogAnswer::Step::Kind::Click) {
            error = u"a rollup page's controls are only pressed (click)";
        } else {
            // The control by its id, else by its text.
            const std::string name = step.widget.ToUTF8();
            unsigned id = 0;
            const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), id);
            // The whole name must be a number to count as an id: "1015" is an id, while "2 sides"
            // is compared with the control texts.
            const bool byId = ec == std::errc() && end == name.data() + name.size();
            const auto control =
                std::find_if(page->controls.begin(), page->controls.end(), [&](const DialogControl& c) {
                    return byId ? c.id == id : c.text == step.widget;
                });
            if (control == page->controls.end() || !Press(hwnd, control->id))
                error = u"is no button or check box of the page";
        }
        if (!error.isNull()) {
            ++failedAnswers_;
            GetCOREInterface()->Log()->LogEntry(SYSLOG_ERROR, 0, u"prompt", u"answer \"%s\": %s %s",
                                                answer.text.data(), step.widget.data(), error.data());
            return false;
        }
    }
    return true;
}

void RollupPanel::MouseMessage(HWND page, UINT, WPARAM, LPARAM) {
    if (Find(page))
        ++mouseMessages_;
}

int RollupPanel::DeletePagesOf(HINSTANCE module) {
    // The handles are gathered first because Delete changes the list and runs procedures that may
    // change it too. The count is of the pages found here, even if one procedure deletes another
    // of them.
    std::vector<HWND> doomed;
    for (const auto& p : pages_) {
        // The procedure's address decides, not the stored module, which only says where the
        // template was looked up.
        if (ModuleHandleOf(reinterpret_cast<const void*>(p->proc)) == module)
            doomed.push_back(p->hwnd);
    }
    for (HWND hwnd : doomed)
        Delete(hwnd);
    return static_cast<int>(doomed.size());
}

bool UtilityPanel::Open(ClassDesc* cd) {
    if (!cd || cd->SuperClassID() != UTILITY_CLASS_ID)
        return false;
    // Closing first lets the old utility remove its pages before the new object exists. It stays
    // closed even if the class then makes no object.
    Close();
    auto* obj = static_cast<UtilityObj*>(cd->Create(FALSE));
    if (!obj)
        return false;
    // Recorded before BeginEditParams, so that a utility calling CloseUtility from there is found
    // and closed.
    cd_ = cd;
    obj_ = obj;
    obj->BeginEditParams(ip_, this);
    return true;
}

void UtilityPanel::Close() {
    UtilityObj* obj = obj_;
    if (!obj)
        return;
    // Cleared before the calls, so that a Close from within EndEditParams returns at once and the
    // object is not ended or deleted twice.
    cd_ = nullptr;
    obj_ = nullptr;
    obj->EndEditParams(ip_, this);
    obj->DeleteThis();
}

} // namespace ZarnSDK
