#pragma once
// The core interface of the headless host: one scene with one node tree, the animation time, the
// selection, progress, the host log, folders and the export command. GetCOREInterface() gives it once
// the host has started.

#include "platform/win/wintypes.h"
#include "platform/win/winuser.h"
#include "platform/zarnutil/tab.h"
#include "platform/zarnutil/wstr.h"
#include "platform/zkernel/animatable.h"
#include "platform/zkernel/cmdmode.h"
#include "platform/zkernel/hostlog.h"
#include "platform/zkernel/ids.h"
#include "platform/zkernel/impexp.h"
#include "platform/zkernel/interval.h"
#include "platform/zkernel/utility.h"
#include "platform/zkernel/zkernel_export.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class BaseObject;
class INode;
class Object;
class ReferenceTarget;
class QMainWindow;
namespace ZarnSDK {
class ICuiMenuManager;
}
using INodeTab = Tab<INode*>;

using ProgressFunction = DWORD (*)(void* arg);

// Redraw flags.
inline constexpr DWORD REDRAW_BEGIN = 1;
inline constexpr DWORD REDRAW_INTERACTIVE = 2;
inline constexpr DWORD REDRAW_END = 4;
inline constexpr DWORD REDRAW_NORMAL = 8;

class ZKERNEL_EXPORT Interface {
public:
    Interface();
    ~Interface();
    Interface(const Interface&) = delete;
    Interface& operator=(const Interface&) = delete;

    // --- Scene ---
    INode* GetRootNode();
    IScene* GetScene() { return &scene_; }
    // A new node showing the object, a child of the root. The node holds the object from then on.
    INode* CreateObjectNode(Object* obj);
    // Deletes the node; its children move to its parent and keep their world transforms.
    void DeleteNode(INode* node, BOOL redraw = TRUE);
    // The first node of that name in tree order, or null.
    INode* GetINodeByName(const MCHAR* name);
    // Empties the scene: nodes, selection, undo and time settings go back to a new scene's; broadcasts
    // NOTIFY_SYSTEM_POST_RESET.
    void ResetScene();
    // A number that changes whenever a node joins or leaves the tree, moves in it or shows another
    // object, so that what is known of the tree can tell when it is out of date.
    unsigned SceneTreeRevision() const { return treeRevision_; }
    void NoteSceneTreeChange() { ++treeRevision_; }

    // --- Time ---
    TimeValue GetTime() const { return time_; }
    // Tells the time-change callbacks (timechange.h) when the time changes.
    void SetTime(TimeValue t, BOOL redraw = TRUE);
    Interval GetAnimRange() const { return animRange_; }
    // Ignored for a range whose end lies before its start.
    void SetAnimRange(Interval range);
    BOOL IsAnimPlaying() const { return playing_; }
    void StartAnimPlayback(int selOnly = 0);
    void EndAnimPlayback();

    // --- Render settings: the film back and image the scene's cameras are seen through ---
    // The aperture width in millimetres, the image's aspect and the pixels' aspect.
    float GetRendApertureWidth() const { return apertureWidth_; }
    void SetRendApertureWidth(float mm) { apertureWidth_ = mm; }
    float GetRendImageAspect() const { return imageAspect_; }
    void SetRendImageAspect(float aspect) { imageAspect_ = aspect; }
    float GetRendApect() const { return pixelAspect_; }
    void SetRendApect(float aspect) { pixelAspect_ = aspect; }

    // --- Selection ---
    int GetSelNodeCount();
    INode* GetSelNode(int i);
    void SelectNode(INode* node, int clearSel = 1);
    void DeSelectNode(INode* node);
    void SelectNodeTab(INodeTab& nodes, BOOL sel, BOOL redraw = TRUE);
    void ClearNodeSelection(BOOL redraw = TRUE);

    // --- Progress ---
    // Every call is recorded; with echo on, the progress also shows as a bar on standard error.
    struct ProgressEvent {
        enum class Kind { Start, Update, End } kind;
        WStr title;
        int percent = 0;
    };
    BOOL ProgressStart(const MCHAR* title, BOOL dispBar = TRUE, ProgressFunction fn = nullptr,
                       void* arg = nullptr);
    void ProgressUpdate(int pct, BOOL showPct = TRUE, const MCHAR* title = nullptr);
    void ProgressEnd();
    BOOL GetCancel() const { return cancel_.load(); }
    void SetCancel(BOOL cancel) { cancel_.store(cancel); }
    // The progress display's cancel, as its button gives it: asks the running display to cancel and
    // answers true, or answers false when none is running or it was asked already. Safe to call from
    // a signal handler.
    bool RequestCancel();
    const std::vector<ProgressEvent>& ProgressHistory() const { return progress_; }
    void ClearProgressHistory() { progress_.clear(); }
    void SetProgressEcho(bool echo) { progressEcho_ = echo; }

    // --- Services ---
    LogSys* Log() { return &log_; }
    // The configured folder of that id (see IPathConfigMgr).
    const MCHAR* GetDir(int which);
    // No window exists in the headless host.
    HWND GetMainHWND() { return nullptr; }
    // True while the host must not show windows; the headless host starts quiet only when asked.
    BOOL GetQuietMode(BOOL checkServerMode = TRUE) const;
    void SetQuietMode(BOOL quiet) { quiet_ = quiet; }
    // The viewports draw nothing here; the redraws asked for are counted.
    void RedrawViews(TimeValue, DWORD = 0, ReferenceTarget* = nullptr) { ++redraws_; }
    int RedrawCount() const { return redraws_; }

    // --- Files, folders and preferences ---
    // The host's main ini file (UtilGetHostIniFilePath).
    WStr GetZarnIniFile() const;
    // The folders the host loads plug-in modules from, in the order they were added; an entry's folder is
    // null outside the list. Adding a folder that is listed already changes nothing.
    int GetPlugInEntryCount() const { return static_cast<int>(plugInDirs_.size()); }
    const MCHAR* GetPlugInDir(int i) const;
    void AddPlugInDir(const WStr& folder);
    // Whether scene files load and save their scripts, and the script language's persistent globals.
    struct ScriptPreferences {
        int loadSaveSceneScripts = 1;
        int loadSavePersistentGlobals = 1;
    };
    const ScriptPreferences& GetScriptPreferences() const { return scriptPreferences_; }
    void SetScriptPreferences(const ScriptPreferences& preferences) { scriptPreferences_ = preferences; }

    // --- User interface ---
    // The host's main window, made by its Qt side; null in a host without one.
    QMainWindow* GetZarnMainWindow() const { return mainWindow_; }
    void SetZarnMainWindow(QMainWindow* window) { mainWindow_ = window; }
    // The menu manager (menu definitions by GUID), made by the host's Qt side; null without one.
    ZarnSDK::ICuiMenuManager* GetICuiMenuManager() const { return menuManager_; }
    void SetICuiMenuManager(ZarnSDK::ICuiMenuManager* manager) { menuManager_ = manager; }
    // Rollup pages of the command panel (see RollupPanel); `dialog` is a dialog template of the module.
    HWND AddRollupPage(HINSTANCE module, LPCWSTR dialog, DLGPROC proc, LPCWSTR title, LPARAM param = 0,
                       DWORD flags = 0, int category = ROLLUP_CAT_STANDARD);
    void DeleteRollupPage(HWND page);
    // Pages pass their mouse messages on, so that dragging them scrolls the panel.
    void RollupMouseMessage(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
    ZarnSDK::RollupPanel& GetRollupPanel() { return *rollups_; }
    ZarnSDK::UtilityPanel& GetUtilityPanel() { return *utilities_; }

    // --- Command modes (see CommandModeStack) ---
    void PushCommandMode(CommandMode* mode) { modes_->Push(mode); }
    void SetCommandMode(CommandMode* mode) { modes_->Set(mode); }
    void PopCommandMode() { modes_->Pop(); }
    CommandMode* GetCommandMode() { return modes_->Current(); }
    int GetCommandStackSize() { return modes_->Size(); }
    CommandMode* GetCommandStackEntry(int entry) { return modes_->Entry(entry); }
    // The host's standard modes by id; an unknown id changes nothing.
    void SetStdCommandMode(int cid) { modes_->Set(modes_->Standard(cid)); }
    void PushStdCommandMode(int cid) { modes_->Push(modes_->Standard(cid)); }
    void DeleteMode(CommandMode* mode) { modes_->Remove(mode); }
    void RegisterCommandModeChangedCallback(CommandModeChangedCallback* cb) { modes_->Register(cb); }
    void UnRegisterCommandModeChangedCallback(CommandModeChangedCallback* cb) { modes_->Unregister(cb); }
    void SetPickMode(PickModeCallback* pick, int /*flags*/ = 0) { modes_->SetPickMode(pick); }
    void ClearPickMode() { modes_->ClearPickMode(); }
    PickModeCallback* GetCurPickMode() { return modes_->CurrentPickMode(); }
    // The node under the cursor that the filter takes (see CommandModeStack::PickNode).
    INode* PickNode(HWND hwnd, IPoint2 pt, PickNodeCallback* filter = nullptr) {
        return modes_->PickNode(hwnd, pt, filter);
    }
    ViewExp& GetActiveViewExp() { return modes_->Viewport(); }
    ZarnSDK::CommandModeStack& GetCommandModeStack() { return *modes_; }

    // --- The modify panel: the object whose rollups are open in the command panel ---
    BaseObject* GetCurEditObject() const;
    // Ends the editing of the object edited (its EndEditParams), then begins the object's
    // (BeginEditParams with the previous object); null only ends it.
    void SetCurEditObject(BaseObject* obj);

    // Exports the scene to a file: the scene-export class given by id, or else the first loaded
    // scene-export class with the file's extension (without regard to case), runs its DoExport. Returns
    // its result, or 0 (with an error in the host log) when no class fits or the class cannot be created.
    int ExportToFile(const MCHAR* name, BOOL suppressPrompts = FALSE, DWORD options = 0,
                     Class_ID* exporterID = nullptr);

private:
    void NotifySelectionChanged();
    // Takes the node out of the selection.
    void Forget(INode* node);
    // Draws the bar of the running progress display over the previous one; `end` finishes its line.
    void EchoProgress(int pct, bool end);

    std::unique_ptr<INode> root_;
    unsigned treeRevision_ = 0;
    IScene scene_;
    ExpInterface exp_;
    std::vector<INode*> selection_;
    TimeValue time_ = 0;
    Interval animRange_;
    float apertureWidth_ = 36.0f;
    float imageAspect_ = 4.0f / 3.0f;
    float pixelAspect_ = 1.0f;
    bool playing_ = false;
    std::vector<ProgressEvent> progress_;
    bool progressEcho_ = false;
    bool progressShown_ = false; // a bar is on the console
    int progressShownPct_ = -1;
    std::string progressTitle_;
    std::atomic<BOOL> cancel_{FALSE};
    std::atomic<bool> progressRunning_{false};
    BOOL quiet_ = FALSE;
    LogSys log_;
    QMainWindow* mainWindow_ = nullptr;
    int redraws_ = 0;
    std::unique_ptr<RefWatch<ReferenceTarget>> editObject_;
    std::vector<WStr> plugInDirs_;
    ScriptPreferences scriptPreferences_;
    ZarnSDK::ICuiMenuManager* menuManager_ = nullptr;
    std::unique_ptr<ZarnSDK::RollupPanel> rollups_;
    std::unique_ptr<ZarnSDK::UtilityPanel> utilities_;
    std::unique_ptr<ZarnSDK::CommandModeStack> modes_;
};

// The host's core interface, or null in a process where no host started (a Python interpreter of its
// own, a converter program). The host program, and the main of every test program, start it first.
ZKERNEL_EXPORT Interface* GetCOREInterface();
ZKERNEL_EXPORT Interface* StartCOREInterface();

// For test mains: starts the core when the program links the kernel.
extern "C" ZKERNEL_EXPORT void ZarnStartCOREInterface();
