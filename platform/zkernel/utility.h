#pragma once
// Utility plug-ins and the panels of the host's command panel: the utility panel, which shows one
// utility at a time, and the rollup pages that plug-ins add to the command panel from their dialog
// templates (module resources, see ResourceManager::RegisterDialog). A page's dialog procedure gets
// WM_INITDIALOG when the page is added (lParam: the page's parameter), WM_COMMAND when one of its
// buttons is pressed and WM_DESTROY when the page is deleted.

#include "platform/win/winuser.h"
#include "platform/zarnutil/wstr.h"
#include "platform/zkernel/rollupflags.h"
#include "platform/zkernel/zkernel_export.h"
#include "platform/zresources/resources.h"

#include <memory>
#include <vector>

class ClassDesc;
class Interface;

// The utility panel as a utility sees it.
class ZKERNEL_EXPORT IUtil {
public:
    virtual ~IUtil();
    virtual void CloseUtility() = 0;
};

class ZKERNEL_EXPORT UtilityObj {
public:
    virtual ~UtilityObj();
    // The utility opens in the panel: it adds its rollup pages.
    virtual void BeginEditParams(Interface* ip, IUtil* iu) = 0;
    // The utility closes: it deletes its rollup pages.
    virtual void EndEditParams(Interface* ip, IUtil* iu) = 0;
    virtual void SelectionSetChanged(Interface* /*ip*/, IUtil* /*iu*/) {}
    // Called after EndEditParams: the object made by the class descriptor is done with.
    virtual void DeleteThis() = 0;
};

namespace ZarnSDK {

struct DialogAnswer;

class ZKERNEL_EXPORT RollupPanel {
public:
    struct Page {
        HWND hwnd = nullptr;
        HINSTANCE module = nullptr;
        UINT dialog = 0; // the template's id
        DLGPROC proc = nullptr;
        WStr title;
        LPARAM param = 0;
        DWORD flags = 0;
        int category = ROLLUP_CAT_STANDARD;
        bool open = true; // rolled out
        std::vector<DialogControl> controls;
        bool offered = false; // the queued answers were looked at for it
    };

    RollupPanel() = default;
    RollupPanel(const RollupPanel&) = delete;
    RollupPanel& operator=(const RollupPanel&) = delete;
    ~RollupPanel();

    // Builds the page from the module's dialog template (a number: MAKEINTRESOURCE) and sends it
    // WM_INITDIALOG. Null, with an error in the host log, when the module has no such template.
    HWND Add(HINSTANCE module, LPCWSTR dialog, DLGPROC proc, LPCWSTR title, LPARAM param, DWORD flags,
             int category);
    // Sends WM_DESTROY and removes the page; unknown handles are ignored.
    void Delete(HWND page);
    // The pages in the order the panel shows them: by category, then in the order they were added.
    std::vector<const Page*> Pages() const;
    const Page* Find(HWND page) const;
    const Page* FindByTitle(const WStr& title) const;
    // Presses a button or check box of the page as a person would: WM_COMMAND with the control's id and
    // BN_CLICKED. False when the page has no such control.
    bool Press(HWND page, UINT control);
    // Gives each page added since the last call the first queued dialog answer (PromptService) that
    // names its title or "RollupPage"; the answer's clicks press its controls, named by id (1015) or by
    // text. Pages answer once, after they were added, as a person would press them once they show.
    // Returns how many pages were answered; failed steps are logged and counted.
    int AnswerPages();
    int FailedAnswers() const { return failedAnswers_; }
    // The mouse messages that pages passed on (RollupMouseMessage) so far.
    int MouseMessages() const { return mouseMessages_; }
    void MouseMessage(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
    // Deletes the pages whose dialog procedure lies in the module; returns how many.
    int DeletePagesOf(HINSTANCE module);

private:
    INT_PTR Send(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
    bool Answer(HWND page, const DialogAnswer& answer);

    std::vector<std::unique_ptr<Page>> pages_;
    int mouseMessages_ = 0;
    int failedAnswers_ = 0;
};

// The utility panel: opens one utility at a time.
class ZKERNEL_EXPORT UtilityPanel : public IUtil {
public:
    explicit UtilityPanel(Interface* ip) : ip_(ip) {}
    UtilityPanel(const UtilityPanel&) = delete;
    UtilityPanel& operator=(const UtilityPanel&) = delete;

    // Opens the utility of a utility class (the utility already open is closed first): the class makes
    // the utility object, which gets BeginEditParams. False when the class is no utility or makes none.
    bool Open(ClassDesc* cd);
    // EndEditParams, then DeleteThis, of the open utility; nothing when none is open.
    void Close();
    ClassDesc* Current() const { return cd_; }
    UtilityObj* Object() const { return obj_; }
    void CloseUtility() override { Close(); }

private:
    Interface* ip_;
    ClassDesc* cd_ = nullptr;
    UtilityObj* obj_ = nullptr;
};

} // namespace ZarnSDK
