/*
 * Puts a parameter map over a rollup page and carries values between the page's controls and a
 * parameter block. CreateMParamMap2 passes a page record through the panel to PageProc, which
 * adopts it at WM_INITDIALOG and lists it in Pages(). Later messages find the record by window,
 * write control changes to the block and then go to the user's procedure. DestroyMParamMap2 takes
 * the page down in the reverse order.
 */
#include "platform/zattrblocks/mparammap2.h"

#include "platform/win/services/custom_controls.h"
#include "platform/win/services/window_geometry.h"

#include <algorithm>
#include <memory>
#include <vector>

ParamMap2UserDlgProc::~ParamMap2UserDlgProc() = default;

namespace {

// The pointers here are borrowed; deleting a record frees neither the block nor the map nor the
// procedure.
struct MPage {
    IParamBlock2* block = nullptr;
    IMtlParams* imp = nullptr;
    ParamMap2UserDlgProc* proc = nullptr;
    IParamMap2* map = nullptr;
    HWND hwnd = nullptr;
};

// The pages made; a page's window is forgotten when it is destroyed, so that a later window at the same
// address is not taken for it.
std::vector<std::unique_ptr<MPage>>& Pages() {
    static std::vector<std::unique_ptr<MPage>> pages;
    return pages;
}

MPage* FindPage(HWND hwnd) {
    for (const auto& p : Pages()) {
        // Records whose window is gone hold a null handle, so a null argument must not match them.
        if (hwnd && p->hwnd == hwnd)
            return p.get();
    }
    return nullptr;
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
    // This runs for all messages of a page, and lParam is often no window; what is not a bound
    // control ends here.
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
        // Other button types carry no state to store, so their clicks are left to the user's
        // procedure.
        if (button.GetType() == CBT_CHECK)
            block->SetValue(b->id, t, button.IsChecked() ? 1 : 0, b->tabIndex);
    }
}

INT_PTR PageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto& pages = Pages();
    MPage* page = nullptr;
    if (msg == WM_INITDIALOG) {
        // Ownership passes from CreateMParamMap2 to this pointer, and on to the list below.
        std::unique_ptr<MPage> made(reinterpret_cast<MPage*>(lParam));
        if (!made)
            return 0;
        made->hwnd = hwnd;
        made->map = CreateParamMap2(made->block, hwnd, 0);
        page = made.get();
        pages.push_back(std::move(made));
        // The controls show the block's values before the user's procedure sees WM_INITDIALOG.
        UpdateParamMapUI(page->map, page->imp->GetTime());
    } else if (!(page = FindPage(hwnd))) {
        return 0;
    }
    const TimeValue t = page->imp->GetTime();
    // The parameter is set first, so the user's procedure already reads the new value from the
    // block.
    TakeControl(*page, msg, wParam, lParam, t);
    IParamMap2* map = page->map;
    ParamMap2UserDlgProc* proc = page->proc;
    const INT_PTR answer = proc ? proc->DlgProc(t, map, hwnd, msg, wParam, lParam) : 0;
    // The record is looked up again because the user's procedure may have removed it during the
    // call.
    if (msg == WM_DESTROY)
        if (MPage* gone = FindPage(hwnd))
            gone->hwnd = nullptr;
    return msg == WM_INITDIALOG && !proc ? TRUE : answer;
}

} // namespace

IParamMap2* CreateMParamMap2(IParamBlock2* block, IMtlParams* imp, HINSTANCE module, HWND,
                             UINT dialogTemplate, const MCHAR* title, DWORD flags,
                             ParamMap2UserDlgProc* proc) {
    if (!block || !imp)
        return nullptr;
    auto made = std::make_unique<MPage>();
    made->block = block;
    made->imp = imp;
    made->proc = proc;
    MPage* raw = made.release(); // WM_INITDIALOG takes it over
    HWND hwnd = imp->AddRollupPage(module, MAKEINTRESOURCE(static_cast<WORD>(dialogTemplate)), PageProc,
                                   title, reinterpret_cast<LPARAM>(raw), flags);
    // A record is found here once PageProc has handled WM_INITDIALOG, which is also when the map
    // was made.
    MPage* page = FindPage(hwnd);
    if (!page) {
        // No page was made, so none was told WM_INITDIALOG: the record is still ours.
        if (!hwnd)
            delete raw;
        return nullptr;
    }
    return page->map;
}

void DestroyMParamMap2(IParamMap2* map) {
    if (!map)
        return;
    auto& pages = Pages();
    const auto has = [&](const auto& p) { return p->map == map; };
    auto it = std::find_if(pages.begin(), pages.end(), has);
    if (it == pages.end())
        return;
    // The page's procedure gets WM_DESTROY, then is told no more.
    if (MPage* page = it->get(); page->hwnd)
        page->imp->DeleteRollupPage(page->hwnd);
    // Deleting the page sends messages that may change the list, so the earlier iterator cannot be
    // used any more.
    it = std::find_if(pages.begin(), pages.end(), has);
    if (it == pages.end())
        return;
    // The record leaves the list before the map and the procedure end, so a nested call for the
    // same map finds nothing.
    std::unique_ptr<MPage> page = std::move(*it);
    pages.erase(it);
    DestroyParamMap2(map);
    if (page->proc)
        page->proc->DeleteThis();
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
            // Limits go in before the value, so the value is not measured against an earlier
            // range. They need both ends of the range.
            if (def->range_low && def->range_high && def->type == TYPE_FLOAT)
                spinner.SetLimits(*def->range_low, *def->range_high, FALSE);
            else if (def->range_low && def->range_high)
                spinner.SetLimits(static_cast<int>(*def->range_low), static_cast<int>(*def->range_high),
                                  FALSE);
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
