/*
 * Keeps the state behind the material editor: a fixed row of sample slots, named views of placed
 * nodes, and the open libraries, which the editor owns and hands out as raw pointers. Reading and
 * writing library files goes through two function pointers shared by this whole file, so
 * SetLibraryFormat must run before an existing file can be loaded or a library saved. Lookups
 * answer -1 or null when nothing matches.
 */
#include "platform/zkernel/mtleditor.h"

#include "platform/zkernel/core.h"

#include <algorithm>
#include <system_error>

namespace {

INodeMtlEditor::LibraryReader g_reader = nullptr;
INodeMtlEditor::LibraryWriter g_writer = nullptr;

std::filesystem::path PathOf(const WStr& path) {
    return std::filesystem::path(path.ToUTF8());
}

// The format must take two strings, the path and then the reason. The converted reason is a
// temporary that lives until LogEntry returns. Without a core interface the message is dropped.
void LogError(const MCHAR* format, const WStr& path, const std::string& reason) {
    if (Interface* ip = GetCOREInterface())
        ip->Log()->LogEntry(SYSLOG_ERROR, 0, u"material editor", format, path.data(),
                            WStr::FromUTF8(reason).data());
}

// The same file by its canonical form where it exists.
bool SameFile(const WStr& a, const WStr& b) {
    if (a == b)
        return true;
    // The overload with an error code answers false instead of throwing when a file is missing, so
    // two paths to a file not yet written match only by equal text.
    std::error_code ec;
    return std::filesystem::equivalent(PathOf(a), PathOf(b), ec);
}

} // namespace

MtlBase* MtlBaseLib::operator[](int i) const {
    return i >= 0 && i < Count() ? mtls_[static_cast<size_t>(i)].get() : nullptr;
}

int MtlBaseLib::Add(MtlBase* mtl) {
    if (!mtl)
        return -1;
    for (int i = 0; i < Count(); ++i) {
        if (mtls_[static_cast<size_t>(i)].get() == mtl)
            return i;
    }
    mtls_.emplace_back(mtl);
    return Count() - 1;
}

void MtlBaseLib::Remove(MtlBase* mtl) {
    mtls_.erase(std::remove_if(mtls_.begin(), mtls_.end(), [&](const auto& m) { return m.get() == mtl; }),
                mtls_.end());
}

int MtlBaseLib::FindMtlByName(const WStr& name) const {
    for (int i = 0; i < Count(); ++i) {
        if (mtls_[static_cast<size_t>(i)]->GetName() == name)
            return i;
    }
    return -1;
}

int MtlEditView::CreateMaterialNode(MtlBase* mtl, const IPoint2& pos) {
    if (!mtl)
        return -1;
    // The first node placed at (0, 0) stays there; with two nodes present the next goes to (0,
    // 200).
    IPoint2 at = pos;
    if (at.x == 0 && at.y == 0)
        at = IPoint2(0, 100 * NumNodes());
    nodes_.push_back({RefHolder<MtlBase>(mtl), at});
    return NumNodes() - 1;
}

void MtlEditView::LayoutNodes() {
    for (size_t i = 0; i < nodes_.size(); ++i)
        nodes_[i].pos = IPoint2(0, 100 * static_cast<int>(i));
    ++layouts_;
}

INodeMtlEditor::INodeMtlEditor()
    : FPStaticInterface(FPInterfaceDeclaration{
          NODE_MTL_EDITOR_INTERFACE, u"NodeMaterialEditor", 0, nullptr, FP_CORE, {}, {}, {}}) {
    // PutMtlToMtlEditor and GetMtlSlot index up to NUM_MEDIT_SLOTS without looking at the size, so
    // the vector must keep this length.
    slots_.resize(NUM_MEDIT_SLOTS);
}

INodeMtlEditor::~INodeMtlEditor() = default;

INodeMtlEditor* INodeMtlEditor::GetInstance() {
    return static_cast<INodeMtlEditor*>(GetCOREInterface(NODE_MTL_EDITOR_INTERFACE));
}

bool INodeMtlEditor::PutMtlToMtlEditor(MtlBase* mtl, int slot) {
    if (slot < 0 || slot >= NUM_MEDIT_SLOTS)
        return false;
    slots_[static_cast<size_t>(slot)] = mtl;
    return true;
}

MtlBase* INodeMtlEditor::GetMtlSlot(int slot) const {
    return slot >= 0 && slot < NUM_MEDIT_SLOTS ? slots_[static_cast<size_t>(slot)].get() : nullptr;
}

int INodeMtlEditor::GetViewByName(const WStr& name) const {
    for (int i = 0; i < GetNumViews(); ++i) {
        if (views_[static_cast<size_t>(i)]->GetName() == name)
            return i;
    }
    return -1;
}

int INodeMtlEditor::CreateView(const WStr& name) {
    views_.push_back(std::make_unique<MtlEditView>(name));
    return GetNumViews() - 1;
}

MtlEditView* INodeMtlEditor::GetView(int i) const {
    return i >= 0 && i < GetNumViews() ? views_[static_cast<size_t>(i)].get() : nullptr;
}

// An index without a view leaves the active one as it was, so -1 comes back only through Reset.
void INodeMtlEditor::SetActiveView(int i) {
    if (GetView(i))
        active_ = i;
}

void INodeMtlEditor::GetMtlLibraries(std::vector<MtlBaseLib*>& libs, std::vector<WStr>& names) const {
    libs.clear();
    names.clear();
    for (const auto& lib : libs_) {
        libs.push_back(lib.get());
        names.push_back(lib->GetName());
    }
}

MtlBaseLib* INodeMtlEditor::LoadMtlLib(const WStr& path, const WStr& name) {
    for (const auto& lib : libs_) {
        if (!lib->GetPath().isNull() && SameFile(lib->GetPath(), path)) {
            lib->SetName(name);
            return lib.get();
        }
    }
    auto lib = std::make_unique<MtlBaseLib>(name, path);
    std::error_code ec;
    if (std::filesystem::exists(PathOf(path), ec)) {
        // Stays as the logged reason when no reader is installed, because the test below then
        // stops before the call.
        std::string error = "no reader of material libraries";
        if (!g_reader || !g_reader(PathOf(path), *lib, error)) {
            LogError(u"cannot open the material library %s: %s", path, error);
            return nullptr;
        }
    }
    // Listed only after a successful read; a library the reader filled halfway is destroyed with
    // its unique_ptr. The returned pointer survives growth of libs_, since only the unique_ptr
    // moves.
    libs_.push_back(std::move(lib));
    return libs_.back().get();
}

bool INodeMtlEditor::SaveMtlLib(MtlBaseLib* lib, const WStr& path, int) {
    if (!lib || path.isNull())
        return false;
    std::string error = "no writer of material libraries";
    if (!g_writer || !g_writer(*lib, PathOf(path), error)) {
        LogError(u"cannot save the material library %s: %s", path, error);
        return false;
    }
    // The library changes its file only once the write succeeded, so after a failure LoadMtlLib
    // still finds it under the old path.
    lib->SetPath(path);
    return true;
}

// Destroys the library, so pointers to it from LoadMtlLib and GetMtlLibraries end here.
void INodeMtlEditor::CloseMtlLib(MtlBaseLib* lib) {
    libs_.erase(std::remove_if(libs_.begin(), libs_.end(), [&](const auto& l) { return l.get() == lib; }),
                libs_.end());
}

void INodeMtlEditor::Reset() {
    for (auto& slot : slots_)
        slot = nullptr;
    views_.clear();
    libs_.clear();
    active_ = -1;
    open_ = false;
    refreshes_ = 0;
}

void INodeMtlEditor::SetLibraryFormat(LibraryReader reader, LibraryWriter writer) {
    g_reader = reader;
    g_writer = writer;
}

// The host's one editor, a core interface from the start.
INodeMtlEditor g_mtlEditor;
