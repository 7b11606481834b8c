#include "platform/zattrblocks/mparammap2.h"

#include "platform/win/services/custom_controls.h"
#include "platform/win/services/window_geometry.h"

#include <map>
#include <memory>

ParamMap2UserDlgProc::~ParamMap2UserDlgProc() = default;

namespace {

struct MPage {
    IParamBlock2* block = nullptr;
    IMtlParams* imp = nullptr;
    ParamMap2UserDlgProc* proc = nullptr;
    IParamMap2* map = nullptr;
    HWND hwnd = nullptr;
};

// Pages by window, and the page being made (its WM_INITDIALOG comes before the panel answers its window).
std::map<HWND, std::unique_ptr<MPage>>& Pages() {
    static std::map<HWND, std::unique_ptr<MPage>> pages;
    return pages;
}

bool IsClass(HWND hwnd, const char16_t* name) {
    WCHAR cls[32] = {};
    GetClassNameW(hwnd, cls, 32);
    return std::u16string_view(cls) == name;
}

// What a bound control's notification does to its parameter.
void TakeControl(MPage& page, UINT msg, WPARAM wParam, LPARAM lParam, TimeValue t) {
    if (!page.map || !page.map->GetParamBlock())
        return;
    HWND control = reinterpret_cast<HWND>(lParam);
    const IParamMap2::Binding* b = control ? page.map->FindBinding(control) : nullptr;
    if (!b)
        return;
    IParamBlock2* block = page.map->GetParamBlock();
    const ParamType2 type = block->GetParameterType(b->id);
    if (msg == CC_SPINNER_CHANGE && IsClass(control, u"SpinnerControl")) {
        ISpinnerControl spinner(control);
        if (type == TYPE_FLOAT)
            block->SetValue(b->id, t, spinner.GetFVal(), b->tabIndex);
        else
            block->SetValue(b->id, t, spinner.GetIVal(), b->tabIndex);
    } else if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED && IsClass(control, u"CustButton")) {
        ICustButton button(control);
        if (button.GetType() == CBT_CHECK)
            block->SetValue(b->id, t, button.IsChecked() ? 1 : 0, b->tabIndex);
    }
}

INT_PTR PageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto& pages = Pages();
    MPage* page = nullptr;
    if (msg == WM_INITDIALOG) {
        std::unique_ptr<MPage> made(reinterpret_cast<MPage*>(lParam));
        if (!made)
            return 0;
        made->hwnd = hwnd;
        made->map = CreateParamMap2(made->block, hwnd, 0);
        page = made.get();
        pages[hwnd] = std::move(made);
        UpdateParamMapUI(page->map, page->imp->GetTime());
    } else {
        auto it = pages.find(hwnd);
        if (it == pages.end())
            return 0;
        page = it->second.get();
    }
    const TimeValue t = page->imp->GetTime();
    TakeControl(*page, msg, wParam, lParam, t);
    IParamMap2* map = page->map;
    ParamMap2UserDlgProc* proc = page->proc;
    const INT_PTR answer = proc ? proc->DlgProc(t, map, hwnd, msg, wParam, lParam) : 0;
    return msg == WM_INITDIALOG && !proc ? TRUE : answer;
}

} // namespace

IParamMap2* CreateMParamMap2(IParamBlock2* block, IMtlParams* imp, HINSTANCE module, HWND, UINT dialogTemplate,
                             const MCHAR* title, DWORD flags, ParamMap2UserDlgProc* proc) {
    if (!block || !imp)
        return nullptr;
    auto made = std::make_unique<MPage>();
    made->block = block;
    made->imp = imp;
    made->proc = proc;
    MPage* raw = made.release(); // WM_INITDIALOG takes it over
    HWND hwnd = imp->AddRollupPage(module, MAKEINTRESOURCE(static_cast<WORD>(dialogTemplate)), PageProc, title,
                                   reinterpret_cast<LPARAM>(raw), flags);
    auto it = hwnd ? Pages().find(hwnd) : Pages().end();
    if (it == Pages().end()) {
        // No page was made, or none told: a raw page that never got WM_INITDIALOG is still ours.
        if (!hwnd)
            delete raw;
        return nullptr;
    }
    return it->second->map;
}

void DestroyMParamMap2(IParamMap2* map) {
    if (!map)
        return;
    auto& pages = Pages();
    for (auto it = pages.begin(); it != pages.end(); ++it) {
        if (it->second->map != map)
            continue;
        MPage* page = it->second.get();
        const HWND hwnd = page->hwnd;
        ParamMap2UserDlgProc* proc = page->proc;
        page->imp->DeleteRollupPage(hwnd);
        // WM_DESTROY has been and gone: the procedure is told no more.
        pages.erase(hwnd);
        DestroyParamMap2(map);
        if (proc)
            proc->DeleteThis();
        return;
    }
}

void UpdateParamMapUI(IParamMap2* map, TimeValue t) {
    if (!map || !map->GetParamBlock())
        return;
    IParamBlock2* block = map->GetParamBlock();
    for (const IParamMap2::Binding& b : map->Bindings()) {
        const ParamDef* def = block->GetDesc() ? block->GetDesc()->GetParamDef(b.id) : nullptr;
        if (!def)
            continue;
        if (IsClass(b.control, u"SpinnerControl")) {
            ISpinnerControl spinner(b.control);
            if (def->range_low && def->range_high && def->type == TYPE_FLOAT)
                spinner.SetLimits(*def->range_low, *def->range_high, FALSE);
            else if (def->range_low && def->range_high)
                spinner.SetLimits(static_cast<int>(*def->range_low), static_cast<int>(*def->range_high), FALSE);
            if (def->type == TYPE_FLOAT)
                spinner.SetValue(block->GetFloat(b.id, t, b.tabIndex), FALSE);
            else
                spinner.SetValue(block->GetInt(b.id, t, b.tabIndex), FALSE);
        } else if (IsClass(b.control, u"CustButton")) {
            ICustButton button(b.control);
            if (button.GetType() == CBT_CHECK)
                button.SetCheck(block->GetInt(b.id, t, b.tabIndex) != 0);
        }
    }
}
