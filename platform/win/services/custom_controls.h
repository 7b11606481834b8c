#pragma once
// The host's custom controls over the headless windows: buttons (push or check), edit fields, status
// labels and spinners, their tool tips and the host's user-interface colours. An interface object is
// obtained for a control's window (GetICustButton, ...) and released by its Release function; it only
// names the window, so one obtained twice sees the same state, and calls on a window that is gone do
// nothing. The Click/Type/Spin functions act as a person would and notify the control's parent.

#include "platform/win/services/gdi.h"
#include "platform/win/services/windows.h"
#include "platform/zarnutil/wstr.h"

// Drag and drop of scene objects onto a control: the host's manager, which the control only holds.
class DADMgr;
using HIMAGELIST = struct HIMAGELIST__*;

enum CustButType { CBT_PUSH, CBT_CHECK };

// Spinner notifications to the parent: WM_COMMAND-like, wParam the spinner's id, lParam its window.
inline constexpr UINT CC_SPINNER_CHANGE = WM_USER + 600;
inline constexpr UINT CC_SPINNER_BUTTONUP = WM_USER + 602;

enum EditSpinnerType { EDITTYPE_INT = 0, EDITTYPE_FLOAT = 1 };

class WINSERVICES_EXPORT ICustomControl {
public:
    explicit ICustomControl(HWND hwnd) : hwnd_(hwnd) {}
    virtual ~ICustomControl() = default;
    HWND GetHwnd() const { return hwnd_; }
    void Enable(BOOL on = TRUE);
    void Disable() { Enable(FALSE); }
    BOOL IsEnabled() const;
    void SetTooltip(bool on, const WStr& text);
    WStr GetTooltip() const;

protected:
    HWND hwnd_;
};

class WINSERVICES_EXPORT ICustButton : public ICustomControl {
public:
    using ICustomControl::ICustomControl;
    void SetText(const WStr& text);
    WStr GetText() const;
    void SetType(CustButType type);
    CustButType GetType() const;
    void SetCheck(BOOL checked);
    BOOL IsChecked() const;
    void SetHighlightColor(COLORREF colour);
    COLORREF GetHighlightColor() const;
    // The images for out/in and enabled/disabled, from the list, and their size.
    void SetImage(HIMAGELIST list, int outEnabled, int inEnabled, int outDisabled, int inDisabled, int width,
                  int height);
    HIMAGELIST GetImageList() const;
    void SetDADMgr(DADMgr* manager);
    DADMgr* GetDADMgr() const;
};

class WINSERVICES_EXPORT ICustEdit : public ICustomControl {
public:
    using ICustomControl::ICustomControl;
    void SetText(const WStr& text);
    WStr GetText() const;
    BOOL HasFocus() const;
};

class WINSERVICES_EXPORT ICustStatus : public ICustomControl {
public:
    using ICustomControl::ICustomControl;
    void SetText(const WStr& text);
    WStr GetText() const;
};

class WINSERVICES_EXPORT ISpinnerControl : public ICustomControl {
public:
    using ICustomControl::ICustomControl;
    // With `limitCurrent`, the value is brought within the new limits.
    void SetLimits(int min, int max, BOOL limitCurrent = TRUE);
    void SetLimits(float min, float max, BOOL limitCurrent = TRUE);
    // Kept within the limits; `notify` sends CC_SPINNER_CHANGE to the parent.
    void SetValue(int value, BOOL notify);
    void SetValue(float value, BOOL notify);
    int GetIVal() const;
    float GetFVal() const;
    // The edit field that shows the value as text.
    void LinkToEdit(HWND edit, EditSpinnerType type);
};

// Null for a handle that is no window.
WINSERVICES_EXPORT ICustButton* GetICustButton(HWND hwnd);
WINSERVICES_EXPORT ICustEdit* GetICustEdit(HWND hwnd);
WINSERVICES_EXPORT ICustStatus* GetICustStatus(HWND hwnd);
WINSERVICES_EXPORT ISpinnerControl* GetISpinner(HWND hwnd);
WINSERVICES_EXPORT void ReleaseICustButton(ICustButton* control);
WINSERVICES_EXPORT void ReleaseICustEdit(ICustEdit* control);
WINSERVICES_EXPORT void ReleaseICustStatus(ICustStatus* control);
WINSERVICES_EXPORT void ReleaseISpinner(ISpinnerControl* control);

// Tool tips for plain windows (labels, spinners, buttons) of a dialog; the tips go with the extender.
class WINSERVICES_EXPORT ToolTipExtender {
public:
    ToolTipExtender() = default;
    ToolTipExtender(const ToolTipExtender&) = delete;
    ToolTipExtender& operator=(const ToolTipExtender&) = delete;
    ~ToolTipExtender() { RemoveToolTips(); }
    void SetToolTip(HWND hwnd, const WStr& text);
    void RemoveToolTips();

private:
    std::vector<HWND> windows_;
};

// The host's user-interface colours by id (the Windows colours for the ids below 100), and a brush of
// each that the host keeps: callers do not delete it.
WINSERVICES_EXPORT COLORREF GetCustSysColor(int id);
WINSERVICES_EXPORT HBRUSH GetCustSysColorBrush(int id);

// Image lists: numbered images of one size, with their masks.
WINSERVICES_EXPORT HIMAGELIST ImageList_Create(int width, int height, UINT flags, int initial, int grow);
WINSERVICES_EXPORT BOOL ImageList_Destroy(HIMAGELIST list);
// Adds the bitmap's images (its width over the list's, side by side) with their mask; answers the index
// of the first, -1 for a bitmap of another height or no multiple of the width.
WINSERVICES_EXPORT int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
WINSERVICES_EXPORT int ImageList_GetImageCount(HIMAGELIST list);
WINSERVICES_EXPORT BOOL ImageList_GetIconSize(HIMAGELIST list, int* width, int* height);

namespace ZarnSDK::Win {
// The tool tip a window was given (custom control or extender), empty for none.
WINSERVICES_EXPORT WStr ToolTipOf(HWND hwnd);
// A click on a custom button: a check button changes its state; the parent gets WM_COMMAND with
// BN_CLICKED. False for a window that is no enabled control.
WINSERVICES_EXPORT bool ClickCustButton(HWND button);
// Typing into an edit field: its text becomes `text` and the parent gets WM_COMMAND with EN_CHANGE.
WINSERVICES_EXPORT bool TypeInEdit(HWND edit, const WStr& text);
// Dragging a spinner to the value (kept within its limits): CC_SPINNER_CHANGE, then CC_SPINNER_BUTTONUP.
WINSERVICES_EXPORT bool SpinTo(HWND spinner, float value);
} // namespace ZarnSDK::Win
