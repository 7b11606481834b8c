#pragma once
// Core interfaces of the host, found with GetCOREInterface(Interface_ID): instances, named selection
// sets and the help service (the main-thread task service: mainthread.h).

#include "platform/zarnutil/tab.h"
#include "platform/zarnutil/wstr.h"
#include "platform/zkernel/animatable.h"
#include "platform/zkernel/fpinterface.h"
#include "platform/zkernel/inode.h" // the sets watch their nodes
#include "platform/zkernel/zkernel_export.h"

#include <unordered_map>
#include <vector>

using INodeTab = Tab<INode*>;

inline constexpr Interface_ID INSTANCE_MGR_INTERFACE(0x5ECD70B5, 0x59092257);
inline constexpr Interface_ID NAMED_SEL_SET_MANAGER_INTERFACE(0x042A42B3, 0x01CF1CC5);
inline constexpr Interface_ID HELP_SYSTEM_INTERFACE(0x3A4C02C3, 0x04980C58);

class ZKERNEL_EXPORT IInstanceMgr : public FPStaticInterface {
public:
    IInstanceMgr();
    static IInstanceMgr* GetInstanceMgr();
    // The nodes that show the same object as `node`, the node itself among them, in tree order; answers
    // their number (1 for a node that shares nothing, 0 for a node without an object).
    unsigned int GetInstances(INode& node, INodeTab& instances) const;

private:
    // The scene's nodes by the object they show, in tree order, as of one revision of the tree.
    mutable std::unordered_map<const Object*, std::vector<INode*>> byObject_;
    mutable unsigned revision_ = 0;
    mutable bool indexed_ = false;
};

class ZKERNEL_EXPORT INamedSelectionSetManager : public FPStaticInterface {
public:
    INamedSelectionSetManager();
    ~INamedSelectionSetManager() override;
    static INamedSelectionSetManager* GetInstance();

    int GetNumNamedSelSets() const { return static_cast<int>(sets_.size()); }
    // Empty for an index outside the list.
    WStr GetNamedSelSetName(int i) const;
    // Puts the set's nodes (those still in the scene) into `nodes`; FALSE for an index outside the list.
    BOOL GetNamedSelSetList(INodeTab& nodes, int i) const;
    // A set of that name (case-sensitive) is replaced. FALSE for an empty name.
    BOOL AddNewNamedSelSet(INodeTab& nodes, const WStr& name);
    BOOL RemoveNamedSelSet(const WStr& name);
    void RemoveAll() { sets_.clear(); }

protected:
    FPStatus Dispatch(FunctionID fid, TimeValue t, FPValue& result, FPParams* p) override;

private:
    struct Set {
        WStr name;
        std::vector<RefWatch<INode>> nodes;
    };
    std::vector<Set> sets_;
};

class ZKERNEL_EXPORT IHelpSystem : public FPStaticInterface {
public:
    IHelpSystem();
    static IHelpSystem* GetInstance();
    // The headless host opens nothing; it records the topics asked for.
    void ShowProductHelp(int topic) { topics_.push_back(WStr::Format(u"%d", topic)); }
    void ShowProductHelp(const WStr& topic) { topics_.push_back(topic); }
    const std::vector<WStr>& ShownTopics() const { return topics_; }
    void ClearShownTopics() { topics_.clear(); }

protected:
    FPStatus Dispatch(FunctionID fid, TimeValue t, FPValue& result, FPParams* p) override;

private:
    std::vector<WStr> topics_;
};
