#pragma once
// The IslandGroup task: defines or refills an island group, sets properties on groups, or hands
// islands and groups to their parents. Undone through the copies of the island-group tree the task
// base records before and after.

#include "ormundlib/engine/CTask.h"

namespace NOMD {

class CMultiMeshUV;

class CTaskIslandGroups : public CTask {
public:
    explicit CTaskIslandGroups(const CRef& params);
    CTaskIslandGroups(const CTaskIslandGroups& other);
    ~CTaskIslandGroups() override;
    CTaskIslandGroups* Clone() const override;

    void Do(COrmund& engine) override;

private:
    void DefineGroup(CMultiMeshUV& mesh) const;
    void SetGroupsProperties(CMultiMeshUV& mesh) const;
    void TransferToParent(CMultiMeshUV& mesh) const;
};

} // namespace NOMD
