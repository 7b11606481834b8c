/*
 * Runs the headless host's core: one Interface object owns the node tree and keeps the selection,
 * time, progress and edited object beside it. The selection holds plain pointers into the tree, so
 * code that removes nodes must clear them from it first. Changes are announced through broadcasts
 * and callbacks once the state is updated. StartCOREInterface must run before GetCOREInterface
 * gives anything but null, while code in here reaches the object through TheCore.
 */
#include "platform/zkernel/core.h"
#include "platform/zkernel/timechange.h"

#include "platform/zkernel/core_instance.h"

#include <atomic>

#include "platform/zarnutil/textcase.h"
#include "platform/zkernel/classdir.h"
#include "platform/zkernel/hold.h"
#include "platform/zkernel/hostutil.h"
#include "platform/zkernel/inode.h"
#include "platform/zkernel/notify.h"
#include "platform/zkernel/pathconfig.h"
#include "platform/zkernel/units.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {

// Walks depth first, a parent before its children, and never passes the starting node itself to
// the callback. TREE_IGNORECHILDREN skips just that child's subtree, while TREE_ABORT is handed up
// through every level to end the walk.
int EnumNode(INode* node, ITreeEnumProc* proc) {
    for (int i = 0; i < node->NumberOfChildren(); ++i) {
        INode* child = node->GetChildNode(i);
        const int result = proc->callback(child);
        if (result == TREE_ABORT)
            return TREE_ABORT;
        if (result != TREE_IGNORECHILDREN && EnumNode(child, proc) == TREE_ABORT)
            return TREE_ABORT;
    }
    return TREE_CONTINUE;
}

INode* FindByName(INode* node, const MCHAR* name) {
    for (int i = 0; i < node->NumberOfChildren(); ++i) {
        INode* child = node->GetChildNode(i);
        // The match is exact, case included. The starting node's own name is not compared, so the
        // search cannot return the root.
        if (std::u16string_view(child->GetName()) == name)
            return child;
        if (INode* found = FindByName(child, name))
            return found;
    }
    return nullptr;
}

// The extension of the file name (after the last '.' of the last component), without its dot.
std::u16string_view ExtensionOf(std::u16string_view name) {
    const auto slash = name.rfind(u'/');
    // Cutting the folders off first keeps their dots out of it: "out.v2/scene" has no extension,
    // and "out/scene.tar.gz" has "gz".
    const auto leaf = slash == std::u16string_view::npos ? name : name.substr(slash + 1);
    const auto dot = leaf.rfind(u'.');
    return dot == std::u16string_view::npos ? std::u16string_view() : leaf.substr(dot + 1);
}

int g_unitType = UNITS_INCHES;
float g_unitScale = 1.0f;

} // namespace

ITreeEnumProc::~ITreeEnumProc() = default;
SceneExport::~SceneExport() = default;
BOOL SceneExport::SupportsOptions(int, DWORD) {
    return FALSE;
}

int IScene::EnumTree(ITreeEnumProc* proc, bool, bool) {
    if (!proc)
        return 0;
    return EnumNode(TheCore().GetRootNode(), proc) == TREE_ABORT ? 1 : 0;
}

void GetSystemUnitInfo(int* type, float* scale) {
    if (type)
        *type = g_unitType;
    if (scale)
        *scale = g_unitScale;
}

bool SetSystemUnitInfo(int type, float scale) {
    // The finite test is needed for NaN, which would pass the comparison with zero. A refused
    // scale leaves the old type in place too.
    if (!std::isfinite(scale) || scale <= 0.0f)
        return false;
    g_unitType = type;
    g_unitScale = scale;
    return true;
}

namespace {
std::atomic<Interface*> g_started{nullptr};
} // namespace

Interface& TheCore() {
    static Interface core;
    return core;
}

Interface* StartCOREInterface() {
    Interface* core = &TheCore();
    // The release store pairs with the acquire load in GetCOREInterface, so a thread that sees the
    // pointer also sees the finished object.
    g_started.store(core, std::memory_order_release);
    return core;
}

Interface* GetCOREInterface() {
    return g_started.load(std::memory_order_acquire);
}

Interface::Interface()
    : root_(std::make_unique<INode>()), rollups_(std::make_unique<ZarnSDK::RollupPanel>()),
      utilities_(std::make_unique<ZarnSDK::UtilityPanel>(this)),
      modes_(std::make_unique<ZarnSDK::CommandModeStack>(this)) {
    root_->SetName(u"Scene Root");
    exp_.theScene = &scene_;
    animRange_ = Interval(0, 100 * GetTicksPerFrame());
}

Interface::~Interface() = default;

INode* Interface::GetRootNode() {
    return root_.get();
}

INode* Interface::CreateObjectNode(Object* obj) {
    auto node = std::make_unique<INode>();
    node->SetObjectRef(obj);
    node->parent_ = root_.get();
    // The plain pointer is taken before the move, after which the root's child list owns the node.
    INode* result = node.get();
    root_->children_.push_back(std::move(node));
    NoteSceneTreeChange();
    return result;
}

void Interface::Forget(INode* node) {
    const auto before = selection_.size();
    selection_.erase(std::remove(selection_.begin(), selection_.end(), node), selection_.end());
    // Listeners hear of it only if the node really was selected. The node's own selected_ flag is
    // left to the caller.
    if (selection_.size() != before)
        NotifySelectionChanged();
}

void Interface::DeleteNode(INode* node, BOOL) {
    if (!node || node->IsRootNode())
        return;
    INode* parent = node->GetParentNode();
    // Each AttachChild takes the first child away from the node, so the count falls to zero. This
    // must come before the release, as a node owns its children and would destroy them with
    // itself.
    while (node->NumberOfChildren() > 0)
        parent->AttachChild(node->GetChildNode(0), 1);
    // Done while the node is still alive, so that neither the selection nor its listeners meet a
    // dangling pointer.
    Forget(node);
    std::unique_ptr<INode> owned = parent->Release(node);
    owned.reset();
}

INode* Interface::GetINodeByName(const MCHAR* name) {
    return name ? FindByName(root_.get(), name) : nullptr;
}

void Interface::ResetScene() {
    // The pointers go before the tree they point into is destroyed. No selection broadcast is
    // sent; listeners rely on the reset notification at the end.
    selection_.clear();
    root_ = std::make_unique<INode>();
    root_->SetName(u"Scene Root");
    NoteSceneTreeChange();
    theHold.Reset();
    // The frame rate goes back first because the range below is computed from the ticks per frame.
    SetFrameRate(30);
    time_ = 0;
    animRange_ = Interval(0, 100 * GetTicksPerFrame());
    apertureWidth_ = 36.0f;
    imageAspect_ = 4.0f / 3.0f;
    pixelAspect_ = 1.0f;
    playing_ = false;
    progress_.clear();
    cancel_ = FALSE;
    BroadcastNotification(NOTIFY_SYSTEM_POST_RESET);
}

void Interface::SetTime(TimeValue t, BOOL) {
    if (t == time_)
        return;
    // Stored before the callbacks run, so that they read the new time from GetTime.
    time_ = t;
    ZarnSDK::NotifyTimeChange(t);
}

void Interface::SetAnimRange(Interval range) {
    if (!range.Empty() && range.Start() <= range.End())
        animRange_ = range;
}

void Interface::StartAnimPlayback(int) {
    playing_ = true;
}
void Interface::EndAnimPlayback() {
    playing_ = false;
}

int Interface::GetSelNodeCount() {
    return static_cast<int>(selection_.size());
}

INode* Interface::GetSelNode(int i) {
    return (i >= 0 && i < GetSelNodeCount()) ? selection_[static_cast<size_t>(i)] : nullptr;
}

void Interface::NotifySelectionChanged() {
    BroadcastNotification(NOTIFY_SELECTIONSET_CHANGED);
}

void Interface::SelectNode(INode* node, int clearSel) {
    // A null node with clearSel set simply empties the selection. The flag on each node and the
    // list must change together, since the flag is what keeps a node from being listed twice.
    if (clearSel) {
        for (INode* n : selection_)
            n->selected_ = false;
        selection_.clear();
    }
    if (node && !node->IsRootNode() && !node->selected_) {
        node->selected_ = true;
        selection_.push_back(node);
    }
    NotifySelectionChanged();
}

void Interface::DeSelectNode(INode* node) {
    if (!node || !node->selected_)
        return;
    node->selected_ = false;
    // Forget also sends the notification, so none is sent here.
    Forget(node);
}

void Interface::SelectNodeTab(INodeTab& nodes, BOOL sel, BOOL) {
    for (INode* node : nodes) {
        if (!node || node->IsRootNode())
            continue;
        if (sel && !node->selected_) {
            node->selected_ = true;
            selection_.push_back(node);
        } else if (!sel && node->selected_) {
            node->selected_ = false;
            selection_.erase(std::remove(selection_.begin(), selection_.end(), node), selection_.end());
        }
    }
    // One notification covers the whole table, and it is sent even if no node changed.
    NotifySelectionChanged();
}

void Interface::ClearNodeSelection(BOOL) {
    for (INode* n : selection_)
        n->selected_ = false;
    selection_.clear();
    NotifySelectionChanged();
}

void Interface::EchoProgress(int pct, bool end) {
    if (!progressEcho_ || !progressShown_)
        return;
    pct = std::clamp(pct, 0, 100);
    if (pct != progressShownPct_) {
        constexpr int kWidth = 30;
        // Integer division rounds down: 50% fills 15 of the 30 cells and 99% fills 29, so only
        // 100% shows a full bar.
        const int filled = pct * kWidth / 100;
        std::fprintf(stderr, "\r%s [%s%s] %3d%%", progressTitle_.c_str(), std::string(filled, '#').c_str(),
                     std::string(kWidth - filled, '.').c_str(), pct);
        progressShownPct_ = pct;
    }
    if (end) {
        std::fputc('\n', stderr);
        progressShown_ = false;
    }
    std::fflush(stderr);
}

BOOL Interface::ProgressStart(const MCHAR* title, BOOL, ProgressFunction fn, void* arg) {
    progress_.push_back({ProgressEvent::Kind::Start, WStr(title ? title : u""), 0});
    EchoProgress(progressShownPct_, true); // a display still showing is over
    progressShown_ = true;
    // No clamped percentage equals -1, so the first EchoProgress call always counts as a change
    // and draws the empty bar.
    progressShownPct_ = -1;
    progressTitle_ = WStr(title ? title : u"").ToUTF8();
    EchoProgress(0, false);
    // Cleared before the display counts as running. The other way round, a request accepted in
    // between would be wiped out again.
    cancel_ = FALSE;
    progressRunning_ = true;
    // A worker function runs at once, on this thread: the headless host has no dialog to keep alive.
    if (fn)
        fn(arg);
    return TRUE;
}

void Interface::ProgressUpdate(int pct, BOOL, const MCHAR* title) {
    progress_.push_back({ProgressEvent::Kind::Update, WStr(title ? title : u""), pct});
    EchoProgress(pct, false);
}

void Interface::ProgressEnd() {
    progressRunning_ = false;
    progress_.push_back({ProgressEvent::Kind::End, WStr(), 0});
    EchoProgress(progressShownPct_, true);
}

bool Interface::RequestCancel() {
    // The exchange lets exactly one request win: the first finds FALSE and gets true, a second
    // finds TRUE and gets false. With nothing running, the flag is not touched.
    return progressRunning_.load() && !cancel_.exchange(TRUE);
}

HWND Interface::AddRollupPage(HINSTANCE module, LPCWSTR dialog, DLGPROC proc, LPCWSTR title, LPARAM param,
                              DWORD flags, int category) {
    return rollups_->Add(module, dialog, proc, title, param, flags, category);
}

void Interface::DeleteRollupPage(HWND page) {
    rollups_->Delete(page);
}

void Interface::RollupMouseMessage(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    rollups_->MouseMessage(page, message, wParam, lParam);
}

const MCHAR* Interface::GetDir(int which) {
    return IPathConfigMgr::GetPathConfigMgr()->GetDir(which);
}

WStr Interface::GetZarnIniFile() const {
    return UtilGetHostIniFilePath();
}

const MCHAR* Interface::GetPlugInDir(int i) const {
    // The pointer leads into the stored string, so it may not outlast a later AddPlugInDir.
    return i >= 0 && i < GetPlugInEntryCount() ? plugInDirs_[static_cast<size_t>(i)].data() : nullptr;
}

void Interface::AddPlugInDir(const WStr& folder) {
    if (std::find(plugInDirs_.begin(), plugInDirs_.end(), folder) == plugInDirs_.end())
        plugInDirs_.push_back(folder);
}

BOOL Interface::GetQuietMode(BOOL) const {
    return quiet_;
}

int Interface::ExportToFile(const MCHAR* name, BOOL suppressPrompts, DWORD options, Class_ID* exporterID) {
    if (!name || !*name) {
        log_.LogEntry(SYSLOG_ERROR, 0, u"Export", u"no file name given");
        return 0;
    }
    const std::u16string_view extension = ExtensionOf(name);
    for (ClassDesc* cd : ClassDirectory::Get().ClassesOf(SCENE_EXPORT_CLASS_ID)) {
        if (exporterID && cd->ClassID() != *exporterID)
            continue;
        // An exporter has to be created before it can be asked for its extensions; those that do
        // not match are destroyed at the end of their round.
        std::unique_ptr<SceneExport> exporter(static_cast<SceneExport*>(cd->Create(FALSE)));
        if (!exporter) {
            log_.LogEntry(SYSLOG_ERROR, 0, u"Export", u"the exporter %s could not be created",
                          cd->ClassName());
            return 0;
        }
        // An exporter chosen by id runs whatever the file's extension is.
        bool matches = exporterID != nullptr;
        for (int i = 0; !matches && i < exporter->ExtCount(); ++i) {
            const MCHAR* ext = exporter->Ext(i);
            matches = ext && ZarnSDK::Util::EqualsNoCase(ext, extension);
        }
        if (matches)
            return exporter->DoExport(name, &exp_, this, suppressPrompts, options);
    }
    log_.LogEntry(SYSLOG_ERROR, 0, u"Export", u"no loaded exporter writes \"%s\"", name);
    return 0;
}

void ZarnStartCOREInterface() {
    StartCOREInterface();
}

BaseObject* Interface::GetCurEditObject() const {
    // The cast holds because SetCurEditObject, which takes only a BaseObject, is what fills the
    // watch.
    return editObject_ ? static_cast<BaseObject*>(editObject_->get()) : nullptr;
}

void Interface::SetCurEditObject(BaseObject* obj) {
    BaseObject* previous = GetCurEditObject();
    if (previous == obj)
        return;
    if (!editObject_)
        editObject_ = std::make_unique<RefWatch<ReferenceTarget>>();
    // Emptied before EndEditParams, so during that call no object counts as edited. The new object
    // is set before its BeginEditParams and so already finds itself current.
    editObject_->Reset(nullptr);
    if (previous)
        previous->EndEditParams(this, 0, obj);
    if (!obj)
        return;
    editObject_->Reset(obj);
    obj->BeginEditParams(this, 0, previous);
}
