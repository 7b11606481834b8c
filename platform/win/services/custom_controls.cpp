/*
 * Implements the custom controls as thin handles over the headless windows. What a control knows
 * beyond its text sits in a state record attached to its window, reached through one helper that
 * runs a callback under the registry's lock. Text goes through the ordinary window text calls.
 * Functions that notify the parent first change the state under the lock and send the message
 * after leaving it, so a handler finds the new state. Image lists are separate objects, tracked by
 * address under the same lock.
 */
#include "platform/win/services/custom_controls.h"
#include "platform/win/services/window_geometry.h"
#include "platform/win/services/window_record.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <set>

namespace ZarnSDK::Win::Detail {

// What a custom control keeps beyond its window's text.
struct CustomState {
    bool enabled = true;
    bool tooltipOn = false;
    WStr tooltip;
    CustButType type = CBT_PUSH;
    bool checked = false;
    COLORREF highlight = RGB(0, 0, 0);
    HIMAGELIST images = nullptr;
    // Order as in SetImage: out and in while enabled, then out and in while disabled; -1 until
    // set.
    int imageIndex[4] = {-1, -1, -1, -1};
    int imageWidth = 0, imageHeight = 0;
    // Held for the caller only; nothing here deletes it.
    DADMgr* dad = nullptr;
    // The initial limits are so wide that they hardly restrict a value before SetLimits is called.
    float value = 0, min = -1e30f, max = 1e30f;
    bool integer = true;
    // The field that SetSpinner writes the value to; null while the spinner is not linked.
    HWND edit = nullptr;
};

} // namespace ZarnSDK::Win::Detail

using namespace ZarnSDK::Win::Detail;

// The two vectors run in parallel: entry i of each holds width * height colours, row by row, for
// image i.
struct HIMAGELIST__ {
    int width, height;
    std::vector<std::vector<COLORREF>> images, masks;
};

namespace {

// Runs `f` on the control's state (made on first use) under the registry's lock.
template <class R, class F>
R OnState(HWND hwnd, R fallback, F&& f) {
    // R is deduced from the fallback alone, so each callback must return something that converts
    // to it; setters with nothing to report use 0.
    return OnWindow(hwnd, fallback, [&](Window& w) {
        if (!w.custom)
            w.custom = std::make_shared<CustomState>();
        return f(*w.custom, w);
    });
}

void SetText(HWND hwnd, const WStr& text) {
    SetWindowTextW(hwnd, text.data());
}

WStr TextOf(HWND hwnd) {
    // The buffer has one more unit than the text for the terminator, which the resize drops again:
    // a text of 5 is read into 6 units.
    const int n = GetWindowTextLengthW(hwnd);
    std::u16string text(static_cast<size_t>(n) + 1, u'\0');
    GetWindowTextW(hwnd, text.data(), n + 1);
    text.resize(static_cast<size_t>(n));
    return WStr(text.c_str());
}

WStr ValueText(float v, bool integer) {
    char buffer[64];
    // std::to_chars ignores the locale and writes no terminator, so the text ends at r.ptr. A
    // value of 2.5 gives "3" as an integer and "2.5" otherwise.
    const auto r = integer ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<long>(std::lround(v)))
                           : std::to_chars(buffer, buffer + sizeof buffer, v);
    std::u16string text(buffer, r.ptr);
    return WStr(text.c_str());
}

// Sets the spinner's value within its limits and shows it in the linked field.
void SetSpinner(HWND hwnd, float value, bool notify) {
    HWND edit = nullptr;
    bool integer = true;
    // Stays false when the window is gone, which stops the text and the notification below.
    const bool known = OnState(hwnd, false, [&](CustomState& s, Window&) {
        integer = s.integer;
        // Rounding comes before clamping so that whole limits hold: with limits 0 to 9, 9.6 rounds
        // to 10 and is then stored as 9.
        s.value = std::clamp(integer ? std::round(value) : value, s.min, s.max);
        value = s.value;
        edit = s.edit;
        return true;
    });
    if (!known)
        return;
    // The field is updated before the parent is told, so a handler that reads it sees the new
    // value. Both steps use copies taken in the callback and run after it has returned.
    if (edit)
        SetText(edit, ValueText(value, integer));
    if (notify) {
        HWND parent = GetParent(hwnd);
        SendMessageW(parent, CC_SPINNER_CHANGE, static_cast<WPARAM>(GetDlgCtrlID(hwnd)),
                     reinterpret_cast<LPARAM>(hwnd));
    }
}

// The live lists by address. A handle must be found here before it is dereferenced, and callers
// hold the registry's lock while they look and use the list.
std::set<HIMAGELIST>& ImageLists() {
    static std::set<HIMAGELIST> lists;
    return lists;
}

} // namespace

void ICustomControl::Enable(BOOL on) {
    // The comma expression stores the flag and then yields the 0 that OnState has to return.
    OnState(hwnd_, 0, [&](CustomState& s, Window&) { return (s.enabled = on != FALSE), 0; });
}

BOOL ICustomControl::IsEnabled() const {
    return OnState(hwnd_, FALSE, [](CustomState& s, Window&) { return s.enabled ? TRUE : FALSE; });
}

// The text is stored even when `on` is false, but ToolTipOf then answers an empty one.
void ICustomControl::SetTooltip(bool on, const WStr& text) {
    OnState(hwnd_, 0, [&](CustomState& s, Window&) {
        s.tooltipOn = on;
        s.tooltip = text;
        return 0;
    });
}

WStr ICustomControl::GetTooltip() const {
    return ZarnSDK::Win::ToolTipOf(hwnd_);
}

// The helper needs its global qualifier, since the member of the same name would hide it.
void ICustButton::SetText(const WStr& text) {
    ::SetText(hwnd_, text);
}
WStr ICustButton::GetText() const {
    return TextOf(hwnd_);
}
void ICustButton::SetType(CustButType type) {
    OnState(hwnd_, 0, [&](CustomState& s, Window&) { return (s.type = type), 0; });
}
CustButType ICustButton::GetType() const {
    return OnState(hwnd_, CBT_PUSH, [](CustomState& s, Window&) { return s.type; });
}
// Sets the mark whatever the type; only a click depends on CBT_CHECK.
void ICustButton::SetCheck(BOOL checked) {
    OnState(hwnd_, 0, [&](CustomState& s, Window&) { return (s.checked = checked != FALSE), 0; });
}
BOOL ICustButton::IsChecked() const {
    return OnState(hwnd_, FALSE, [](CustomState& s, Window&) { return s.checked ? TRUE : FALSE; });
}
void ICustButton::SetHighlightColor(COLORREF colour) {
    OnState(hwnd_, 0, [&](CustomState& s, Window&) { return (s.highlight = colour), 0; });
}
COLORREF ICustButton::GetHighlightColor() const {
    return OnState(hwnd_, COLORREF{0}, [](CustomState& s, Window&) { return s.highlight; });
}
// Keeps the handle and indices as given, without looking at the list, which stays the caller's to
// destroy.
void ICustButton::SetImage(HIMAGELIST list, int outEnabled, int inEnabled, int outDisabled, int inDisabled,
                           int width, int height) {
    OnState(hwnd_, 0, [&](CustomState& s, Window&) {
        s.images = list;
        s.imageIndex[0] = outEnabled;
        s.imageIndex[1] = inEnabled;
        s.imageIndex[2] = outDisabled;
        s.imageIndex[3] = inDisabled;
        s.imageWidth = width;
        s.imageHeight = height;
        return 0;
    });
}
HIMAGELIST ICustButton::GetImageList() const {
    return OnState(hwnd_, HIMAGELIST{}, [](CustomState& s, Window&) { return s.images; });
}
void ICustButton::SetDADMgr(DADMgr* manager) {
    OnState(hwnd_, 0, [&](CustomState& s, Window&) { return (s.dad = manager), 0; });
}
DADMgr* ICustButton::GetDADMgr() const {
    return OnState(hwnd_, static_cast<DADMgr*>(nullptr), [](CustomState& s, Window&) { return s.dad; });
}

void ICustEdit::SetText(const WStr& text) {
    ::SetText(hwnd_, text);
}
WStr ICustEdit::GetText() const {
    return TextOf(hwnd_);
}
BOOL ICustEdit::HasFocus() const {
    return GetFocus() == hwnd_ ? TRUE : FALSE;
}

void ICustStatus::SetText(const WStr& text) {
    ::SetText(hwnd_, text);
}
WStr ICustStatus::GetText() const {
    return TextOf(hwnd_);
}

void ISpinnerControl::SetLimits(int min, int max, BOOL limitCurrent) {
    // The float overload clears the integer flag, so the flag has to be set after this call, not
    // before it.
    SetLimits(static_cast<float>(min), static_cast<float>(max), limitCurrent);
    OnState(hwnd_, 0, [](CustomState& s, Window&) { return (s.integer = true), 0; });
}
void ISpinnerControl::SetLimits(float min, float max, BOOL limitCurrent) {
    float value = 0;
    OnState(hwnd_, 0, [&](CustomState& s, Window&) {
        // Limits given in reverse are swapped, so (10, 0) means 0 to 10; std::clamp in SetSpinner
        // requires the lower bound first.
        s.min = std::min(min, max);
        s.max = std::max(min, max);
        s.integer = false;
        value = s.value;
        return 0;
    });
    // Runs after the callback because SetSpinner enters the state itself. The parent is not
    // notified. Without `limitCurrent`, the old value stays until it is next set.
    if (limitCurrent)
        SetSpinner(hwnd_, value, false);
}
void ISpinnerControl::SetValue(int value, BOOL notify) {
    SetSpinner(hwnd_, static_cast<float>(value), notify != FALSE);
}
void ISpinnerControl::SetValue(float value, BOOL notify) {
    SetSpinner(hwnd_, value, notify != FALSE);
}
int ISpinnerControl::GetIVal() const {
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    return static_cast<int>(std::lround(GetFVal()));
}
float ISpinnerControl::GetFVal() const {
    return OnState(hwnd_, 0.0f, [](CustomState& s, Window&) { return s.value; });
}
void ISpinnerControl::LinkToEdit(HWND edit, EditSpinnerType type) {
    float value = 0;
    OnState(hwnd_, 0, [&](CustomState& s, Window&) {
        s.edit = edit;
        // This replaces the flag left by SetLimits, and a later SetLimits replaces it again: the
        // last call decides whether values are whole.
        s.integer = type == EDITTYPE_INT;
        value = s.value;
        return 0;
    });
    // Shows the present value in the field at once, without notifying the parent. Linking as
    // EDITTYPE_INT also rounds it, so 2.5 is stored as 3 if the limits allow.
    SetSpinner(hwnd_, value, false);
}

// The object is allocated for the caller, who gives it back through the matching Release function.
// Deleting it leaves the window and its state alone.
template <class T>
static T* Make(HWND hwnd) {
    return IsWindow(hwnd) ? new T(hwnd) : nullptr;
}
ICustButton* GetICustButton(HWND hwnd) {
    return Make<ICustButton>(hwnd);
}
ICustEdit* GetICustEdit(HWND hwnd) {
    return Make<ICustEdit>(hwnd);
}
ICustStatus* GetICustStatus(HWND hwnd) {
    return Make<ICustStatus>(hwnd);
}
ISpinnerControl* GetISpinner(HWND hwnd) {
    return Make<ISpinnerControl>(hwnd);
}
void ReleaseICustButton(ICustButton* control) {
    delete control;
}
void ReleaseICustEdit(ICustEdit* control) {
    delete control;
}
void ReleaseICustStatus(ICustStatus* control) {
    delete control;
}
void ReleaseISpinner(ISpinnerControl* control) {
    delete control;
}

void ToolTipExtender::SetToolTip(HWND hwnd, const WStr& text) {
    if (!IsWindow(hwnd))
        return;
    ICustomControl(hwnd).SetTooltip(true, text);
    // Each window is listed once; a second tip for it only replaces the text.
    if (std::find(windows_.begin(), windows_.end(), hwnd) == windows_.end())
        windows_.push_back(hwnd);
}

// Turns off the tip of each listed window, even if the text was set by other means since. Clearing
// the list makes a second call, such as the destructor's, do nothing.
void ToolTipExtender::RemoveToolTips() {
    for (HWND hwnd : windows_)
        ICustomControl(hwnd).SetTooltip(false, WStr());
    windows_.clear();
}

COLORREF GetCustSysColor(int id) {
    if (id < 100)
        return GetSysColor(id);
    switch (id) {
    case 112: // the background of swatches and sample slots
        return RGB(68, 68, 68);
    default:
        return RGB(86, 86, 86);
    }
}

// Ids with the same colour share one brush, and DeleteObject leaves it in place.
HBRUSH GetCustSysColorBrush(int id) {
    return KeptBrush(GetCustSysColor(id));
}

HIMAGELIST ImageList_Create(int width, int height, UINT, int, int) {
    // A positive size is needed later, as ImageList_Add divides by the list's width.
    if (width <= 0 || height <= 0)
        return nullptr;
    Registry& r = Windows();
    std::lock_guard guard(r.lock);
    auto* list = new HIMAGELIST__{width, height, {}, {}};
    ImageLists().insert(list);
    return list;
}

BOOL ImageList_Destroy(HIMAGELIST list) {
    Registry& r = Windows();
    std::lock_guard guard(r.lock);
    // The erase is both the check and the removal, so a second destroy of the same handle answers
    // FALSE and deletes nothing.
    if (!ImageLists().erase(list))
        return FALSE;
    delete list;
    return TRUE;
}

int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask) {
    int w = 0, h = 0, mw = 0, mh = 0;
    std::vector<COLORREF> pixels, maskPixels;
    // The pixels are copied out before the lock is taken here, since ReadBitmap takes it itself.
    if (!ReadBitmap(image, w, h, pixels))
        return -1;
    // A mask that cannot be read counts as no mask.
    const bool masked = mask && ReadBitmap(mask, mw, mh, maskPixels);
    Registry& r = Windows();
    std::lock_guard guard(r.lock);
    // The membership test must come first: it keeps the later terms from dereferencing a list that
    // is gone.
    if (!ImageLists().count(list) || h != list->height || w % list->width != 0 ||
        (masked && (mw != w || mh != h)))
        return -1;
    const int first = static_cast<int>(list->images.size());
    // A 48 by 16 bitmap in a 16 by 16 list gives three images, the second from columns 16 to 31.
    // If the list held two before, they become 2, 3 and 4, and the answer is 2.
    for (int i = 0; i < w / list->width; ++i) {
        std::vector<COLORREF> one, oneMask;
        for (int y = 0; y < h; ++y)
            for (int x = i * list->width; x < (i + 1) * list->width; ++x) {
                const size_t at = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
                one.push_back(pixels[at]);
                // An image without a mask gets an all-black one, which keeps masks and images at
                // the same count.
                oneMask.push_back(masked ? maskPixels[at] : RGB(0, 0, 0));
            }
        list->images.push_back(std::move(one));
        list->masks.push_back(std::move(oneMask));
    }
    return first;
}

int ImageList_GetImageCount(HIMAGELIST list) {
    Registry& r = Windows();
    std::lock_guard guard(r.lock);
    return ImageLists().count(list) ? static_cast<int>(list->images.size()) : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* width, int* height) {
    Registry& r = Windows();
    std::lock_guard guard(r.lock);
    if (!ImageLists().count(list))
        return FALSE;
    // Either output may be null when the caller wants only the other.
    if (width)
        *width = list->width;
    if (height)
        *height = list->height;
    return TRUE;
}

// Uses OnWindow directly, so that asking for a tip does not create a state for a window that has
// none.
WStr ZarnSDK::Win::ToolTipOf(HWND hwnd) {
    return OnWindow(hwnd, WStr(),
                    [](Window& w) { return w.custom && w.custom->tooltipOn ? w.custom->tooltip : WStr(); });
}

bool ZarnSDK::Win::ClickCustButton(HWND button) {
    // A disabled control neither changes nor notifies. A check button is toggled before the
    // message goes out, so the parent's handler reads the new mark.
    const bool clicked = OnState(button, false, [](CustomState& s, Window&) {
        if (!s.enabled)
            return false;
        if (s.type == CBT_CHECK)
            s.checked = !s.checked;
        return true;
    });
    if (clicked)
        SendMessageW(GetParent(button), WM_COMMAND,
                     MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(button)), BN_CLICKED),
                     reinterpret_cast<LPARAM>(button));
    return clicked;
}

bool ZarnSDK::Win::TypeInEdit(HWND edit, const WStr& text) {
    if (!IsWindow(edit))
        return false;
    // The text is set first, so that the EN_CHANGE handler can read it. The control's enabled flag
    // is not consulted.
    SetText(edit, text);
    SendMessageW(GetParent(edit), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(edit)), EN_CHANGE),
                 reinterpret_cast<LPARAM>(edit));
    return true;
}

bool ZarnSDK::Win::SpinTo(HWND spinner, float value) {
    if (!IsWindow(spinner))
        return false;
    // SetSpinner sends its change message before this returns, so the button-up message always
    // follows it. Both go out even when clamping leaves the value as it was.
    SetSpinner(spinner, value, true);
    SendMessageW(GetParent(spinner), CC_SPINNER_BUTTONUP, static_cast<WPARAM>(GetDlgCtrlID(spinner)),
                 reinterpret_cast<LPARAM>(spinner));
    return true;
}
