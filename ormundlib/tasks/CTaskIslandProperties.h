#pragma once
// The IslandProperties task: merges a table of properties into the "TopoStable" table of the islands
// a request names. Undoable: it keeps the tables it changed as they were before and after.

#include "ormundlib/engine/CTask.h"

#include <vector>

namespace NOMD {

class CTaskIslandProperties : public CTask {
public:
    explicit CTaskIslandProperties(const CRef& params);
    CTaskIslandProperties(const CTaskIslandProperties& other);
    ~CTaskIslandProperties() override;
    CTaskIslandProperties* Clone() const override;

    void Do(COrmund& engine) override;
    void Undo(COrmund& engine) override;
    void Redo(COrmund& engine) override;
    std::uint64_t GetUndoMemSize() const override;

private:
    struct SRecord {
        unsigned island;
        CRef before;
        CRef after;
    };
    void Restore(COrmund& engine, bool undo) const;

    std::vector<SRecord> records;
};

// Sets "TopoStable.Selected" of an island or an island group to false.
void SetIslandDeselected(CVal& node);

} // namespace NOMD
