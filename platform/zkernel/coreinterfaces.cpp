/*
 * Implements three static core interfaces and creates one object of each at load. Each constructor
 * hands its base a declaration flagged FP_CORE, which enters the object in the core interface
 * list, and the static getters look it up there by id and downcast. Selection sets and help also
 * take calls by function id through Dispatch, which forwards to the ordinary methods. Instance
 * lookup rests on an index of the scene tree that is rebuilt after the tree's revision changes.
 */
#include "platform/zkernel/coreinterfaces.h"
#include "platform/zkernel/core_instance.h"

#include "platform/zkernel/core.h"
#include "platform/zkernel/inode.h"
#include "platform/zkernel/notify.h"

namespace {

// Enters each child before its own descendants, so every object's list comes out in tree order.
// The node passed in is not entered itself, and children without an object are still descended
// into.
void IndexByObject(INode* node, std::unordered_map<const Object*, std::vector<INode*>>& index) {
    for (int i = 0; i < node->NumberOfChildren(); ++i) {
        INode* child = node->GetChildNode(i);
        if (const Object* obj = child->GetObjectRef())
            index[obj].push_back(child);
        IndexByObject(child, index);
    }
}

// `param` is the manager given at registration.
void ClearSets(void* param, NotifyInfo*) {
    static_cast<INamedSelectionSetManager*>(param)->RemoveAll();
}

// Ids need to be unique only within one interface, so both enums start at 0. The declaration and
// Dispatch must use the same ones.
enum { fnNumSets, fnSetName };
enum { fnShowTopic };

} // namespace

IInstanceMgr::IInstanceMgr()
    : FPStaticInterface(
          FPInterfaceDeclaration{INSTANCE_MGR_INTERFACE, u"InstanceMgr", 0, nullptr, FP_CORE, {}, {}, {}}) {}

IInstanceMgr* IInstanceMgr::GetInstanceMgr() {
    return static_cast<IInstanceMgr*>(GetCOREInterface(INSTANCE_MGR_INTERFACE));
}

unsigned int IInstanceMgr::GetInstances(INode& node, INodeTab& instances) const {
    // Emptied before the early return, so a node without an object also leaves the caller an empty
    // list.
    instances.ZeroCount();
    Object* obj = node.GetObjectRef();
    if (!obj)
        return 0;
    // One walk of the tree answers every node until the tree changes, as the host's own dependency
    // records would.
    Interface* core = &TheCore();
    // `indexed_` covers the first call, when the initial revision_ of 0 could equal the tree's
    // own. The index holds plain node pointers, good only for the revision recorded with them.
    if (!indexed_ || revision_ != core->SceneTreeRevision()) {
        byObject_.clear();
        IndexByObject(core->GetRootNode(), byObject_);
        revision_ = core->SceneTreeRevision();
        indexed_ = true;
    }
    if (const auto found = byObject_.find(obj); found != byObject_.end())
        for (INode* instance : found->second)
            instances.AppendItem(instance);
    return static_cast<unsigned int>(instances.Count());
}

INamedSelectionSetManager::INamedSelectionSetManager()
    : FPStaticInterface(FPInterfaceDeclaration{
          NAMED_SEL_SET_MANAGER_INTERFACE,
          u"SelectionSets",
          0,
          nullptr,
          FP_CORE,
          {{fnNumSets, u"GetNumNamedSelSets", 0, TYPE_INT, -1, 0, {}},
           {fnSetName, u"GetNamedSelSetName", 0, TYPE_TSTR_BV, -1, 0, {{u"index", 0, TYPE_INDEX}}}},
          {},
          {}}) {
    // Sets do not outlive a scene reset.
    RegisterNotification(ClearSets, this, NOTIFY_SYSTEM_POST_RESET);
}

INamedSelectionSetManager::~INamedSelectionSetManager() {
    // Needs the same function and parameter as the registration; otherwise a later reset would
    // call into a destroyed manager.
    UnRegisterNotification(ClearSets, this);
}

INamedSelectionSetManager* INamedSelectionSetManager::GetInstance() {
    return static_cast<INamedSelectionSetManager*>(GetCOREInterface(NAMED_SEL_SET_MANAGER_INTERFACE));
}

WStr INamedSelectionSetManager::GetNamedSelSetName(int i) const {
    return (i >= 0 && i < GetNumNamedSelSets()) ? sets_[static_cast<size_t>(i)].name : WStr();
}

BOOL INamedSelectionSetManager::GetNamedSelSetList(INodeTab& nodes, int i) const {
    if (i < 0 || i >= GetNumNamedSelSets())
        return FALSE;
    // Emptied only after the index check, so a bad index leaves the caller's list as it was.
    nodes.ZeroCount();
    for (const auto& node : sets_[static_cast<size_t>(i)].nodes) {
        // A watch reads null once its node is gone, so the list may be shorter than the set was
        // when made.
        if (INode* n = node.get())
            nodes.AppendItem(n);
    }
    return TRUE;
}

BOOL INamedSelectionSetManager::AddNewNamedSelSet(INodeTab& nodes, const WStr& name) {
    if (name.isNull())
        return FALSE;
    // Keeps names unique. A replaced set moves to the end: with A, B, C, adding A again gives B,
    // C, A, and the indexes change accordingly.
    RemoveNamedSelSet(name);
    Set set{name, {}};
    for (INode* n : nodes) {
        if (n)
            set.nodes.emplace_back(n);
    }
    sets_.push_back(std::move(set));
    return TRUE;
}

BOOL INamedSelectionSetManager::RemoveNamedSelSet(const WStr& name) {
    for (auto it = sets_.begin(); it != sets_.end(); ++it) {
        if (it->name == name) {
            sets_.erase(it);
            return TRUE;
        }
    }
    return FALSE;
}

// An index outside the list still answers FPS_OK, with an empty name, because GetNamedSelSetName
// does the range check.
FPStatus INamedSelectionSetManager::Dispatch(FunctionID fid, TimeValue, FPValue& result, FPParams* p) {
    switch (fid) {
    case fnNumSets:
        result = FPValue::Int(GetNumNamedSelSets());
        return FPS_OK;
    case fnSetName:
        result = FPValue::String(GetNamedSelSetName(p->params[0].AsInt()), TYPE_TSTR_BV);
        return FPS_OK;
    default:
        return FPS_NO_SUCH_FUNCTION;
    }
}

IHelpSystem::IHelpSystem()
    : FPStaticInterface(FPInterfaceDeclaration{
          HELP_SYSTEM_INTERFACE,
          u"HelpSystem",
          0,
          nullptr,
          FP_CORE,
          {{fnShowTopic, u"ShowProductHelp", 0, TYPE_VOID, -1, 0, {{u"topic", 0, TYPE_INT}}}},
          {},
          {}}) {}

IHelpSystem* IHelpSystem::GetInstance() {
    return static_cast<IHelpSystem*>(GetCOREInterface(HELP_SYSTEM_INTERFACE));
}

// The result is left untouched, as the function is declared TYPE_VOID.
FPStatus IHelpSystem::Dispatch(FunctionID fid, TimeValue, FPValue&, FPParams* p) {
    if (fid != fnShowTopic)
        return FPS_NO_SUCH_FUNCTION;
    ShowProductHelp(p->params[0].AsInt());
    return FPS_OK;
}

namespace {
// The host's core interfaces exist from load on.
IInstanceMgr g_instances;
INamedSelectionSetManager g_namedSets;
IHelpSystem g_help;
} // namespace
