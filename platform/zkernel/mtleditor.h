#pragma once
// The host's material editor. Its mode is 0 for the compact editor, whose 24 sample slots each show one
// material, and 1 for the node-based editor, which shows named views of material nodes and keeps the
// open material libraries. A library file (.zmt) holds materials in the scene file's "materials" syntax;
// the host's scene side installs the reader and writer (SetLibraryFormat), since only it knows that
// syntax.

#include "geometry/ipoint2.h"
#include "platform/zarnutil/wstr.h"
#include "platform/zkernel/animatable.h"
#include "platform/zkernel/fpinterface.h"
#include "platform/zkernel/mtl.h"
#include "platform/zkernel/zkernel_export.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

inline constexpr int NUM_MEDIT_SLOTS = 24;
inline constexpr int MTL_EDIT_MODE_COMPACT = 0;
inline constexpr int MTL_EDIT_MODE_NODES = 1;

// The node-based editor's core interface, and the node-view interface of one of its views.
inline constexpr Interface_ID NODE_MTL_EDITOR_INTERFACE(0x36a243ee, 0x39b331d6);
inline constexpr Interface_ID NODE_MTL_EDITOR_VIEW_INTERFACE(0x02e3728c, 0x76591a85);

// A material library: a name, the file it belongs to (empty for one never saved) and its materials,
// each listed once.
class ZKERNEL_EXPORT MtlBaseLib {
public:
    explicit MtlBaseLib(WStr name = {}, WStr path = {}) : name_(std::move(name)), path_(std::move(path)) {}
    const WStr& GetName() const { return name_; }
    void SetName(const WStr& name) { name_ = name; }
    const WStr& GetPath() const { return path_; }
    void SetPath(const WStr& path) { path_ = path; }
    int Count() const { return static_cast<int>(mtls_.size()); }
    // Null for an index outside the list.
    MtlBase* operator[](int i) const;
    // Adds the material unless it is listed; answers its index, -1 for null.
    int Add(MtlBase* mtl);
    void Remove(MtlBase* mtl);
    void Empty() { mtls_.clear(); }
    // The index of the first material of that name, or -1.
    int FindMtlByName(const WStr& name) const;

private:
    WStr name_;
    WStr path_;
    std::vector<RefHolder<MtlBase>> mtls_;
};

// A view of the node-based editor. The object is its own node-view interface.
class ZKERNEL_EXPORT MtlEditView : public BaseInterface {
public:
    struct Node {
        RefHolder<MtlBase> mtl;
        IPoint2 pos;
    };
    explicit MtlEditView(WStr name) : name_(std::move(name)) {}
    Interface_ID GetID() override { return NODE_MTL_EDITOR_VIEW_INTERFACE; }
    const WStr& GetName() const { return name_; }

    // Adds a node for the material at the position; (0, 0) places it below the nodes there are. Answers
    // the node's index, -1 for null.
    int CreateMaterialNode(MtlBase* mtl, const IPoint2& pos);
    // Ends a population: lays the nodes out in one column, in the order they came.
    void LayoutNodes();
    int NumNodes() const { return static_cast<int>(nodes_.size()); }
    const Node& GetNode(int i) const { return nodes_.at(static_cast<size_t>(i)); }
    int Layouts() const { return layouts_; }

private:
    WStr name_;
    std::vector<Node> nodes_;
    int layouts_ = 0;
};

class ZKERNEL_EXPORT INodeMtlEditor : public FPStaticInterface {
public:
    using LibraryReader = bool (*)(const std::filesystem::path& file, MtlBaseLib& lib, std::string& error);
    using LibraryWriter = bool (*)(const MtlBaseLib& lib, const std::filesystem::path& file,
                                   std::string& error);

    INodeMtlEditor();
    ~INodeMtlEditor() override;
    static INodeMtlEditor* GetInstance();

    // The editor's mode, MTL_EDIT_MODE_COMPACT or MTL_EDIT_MODE_NODES.
    int GetMtlEditMode() const { return mode_; }
    void SetMtlEditMode(int mode) { mode_ = mode == MTL_EDIT_MODE_COMPACT ? mode : MTL_EDIT_MODE_NODES; }
    // The compact editor's sample slots, 0 to 23; a material put into a slot replaces what it held.
    // False (and nothing changes) for a slot outside 0 to 23.
    bool PutMtlToMtlEditor(MtlBase* mtl, int slot);
    MtlBase* GetMtlSlot(int slot) const;

    void OpenMtlDlg() { open_ = true; }
    void CloseMtlDlg() { open_ = false; }
    bool IsMtlDlgOpen() const { return open_; }

    int GetNumViews() const { return static_cast<int>(views_.size()); }
    // The index of the view of that name (exact), or -1.
    int GetViewByName(const WStr& name) const;
    // A new view; answers its index.
    int CreateView(const WStr& name);
    // Null for an index outside the list.
    MtlEditView* GetView(int i) const;
    void SetActiveView(int i);
    int GetActiveView() const { return active_; }

    // The open libraries, and one name for each, in the same order.
    void GetMtlLibraries(std::vector<MtlBaseLib*>& libs, std::vector<WStr>& names) const;
    // The library of that file: the one open from it already (renamed), or the file read, or a new empty
    // library when there is no such file. Null, with the reason in the host log, when the file cannot be
    // read or no reader is installed.
    MtlBaseLib* LoadMtlLib(const WStr& path, const WStr& name);
    // Writes the library to the file (through a temporary file beside it); false, with the reason in the
    // host log, when it cannot be written.
    bool SaveMtlLib(MtlBaseLib* lib, const WStr& path, int flags = 0);
    // Closes a library (its materials stay where else they are used).
    void CloseMtlLib(MtlBaseLib* lib);
    // The editor's library list is told to show the libraries anew.
    void UpdateMtlLibs() { ++refreshes_; }
    int LibraryRefreshes() const { return refreshes_; }

    // Back to the state of a new host: slots, views and libraries empty.
    void Reset();

    static void SetLibraryFormat(LibraryReader reader, LibraryWriter writer);

private:
    int mode_ = MTL_EDIT_MODE_NODES;
    bool open_ = false;
    std::vector<RefHolder<MtlBase>> slots_;
    std::vector<std::unique_ptr<MtlEditView>> views_;
    int active_ = -1;
    std::vector<std::unique_ptr<MtlBaseLib>> libs_;
    int refreshes_ = 0;
};
