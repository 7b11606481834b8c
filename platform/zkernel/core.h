#pragma once
// The core interface of the headless host: one scene with one node tree, the animation time, the
// selection, progress, the host log, folders and the export command. GetCOREInterface() gives it.

#include "platform/win/wintypes.h"
#include "platform/zarnutil/tab.h"
#include "platform/zarnutil/wstr.h"
#include "platform/zkernel/hostlog.h"
#include "platform/zkernel/ids.h"
#include "platform/zkernel/impexp.h"
#include "platform/zkernel/interval.h"
#include "platform/zkernel/zkernel_export.h"

#include <memory>
#include <string>
#include <vector>

class INode;
class Object;
using INodeTab = Tab<INode*>;

using ProgressFunction = DWORD (*)(void* arg);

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
    void SetTime(TimeValue t, BOOL redraw = TRUE);
    Interval GetAnimRange() const { return animRange_; }
    // Ignored for a range whose end lies before its start.
    void SetAnimRange(Interval range);
    BOOL IsAnimPlaying() const { return playing_; }
    void StartAnimPlayback(int selOnly = 0);
    void EndAnimPlayback();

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
    BOOL GetCancel() const { return cancel_; }
    void SetCancel(BOOL cancel) { cancel_ = cancel; }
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
    void RedrawViews(TimeValue, DWORD = 0) {}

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
    bool playing_ = false;
    std::vector<ProgressEvent> progress_;
    bool progressEcho_ = false;
    bool progressShown_ = false; // a bar is on the console
    int progressShownPct_ = -1;
    std::string progressTitle_;
    BOOL cancel_ = FALSE;
    BOOL quiet_ = FALSE;
    LogSys log_;
};

ZKERNEL_EXPORT Interface* GetCOREInterface();
