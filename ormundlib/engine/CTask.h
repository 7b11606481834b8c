#pragma once
// The base of every task the engine runs. A task is a table value ("Name", "Params", "UndoAble",
// "Flush") holding its result tree and what it needs to be undone and redone: its undo flags choose
// the records that CTask::Do takes before the work and CTask::SaveAfter after it (whole-mesh
// snapshots, UVW records, element-flag records, copies of the island-group tree), and Undo and Redo
// put the one or the other state back. A task class builds its validated parameters into "Params" in
// its constructor, overrides Do (calling CTask::Do first and CTask::SaveAfter last when it is
// undoable) and registers itself by name with the task registry.

#include "ormundlib/engine/UndoRecords.h"
#include "ormundlib/value/CVal.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace NOMD {

class COrmund;
class CDataRepport;
class CMultiMeshUV;

class CTask : public CVal {
public:
    enum UNDOFLAGS : int {
        kUndoMesh = 0x1,  // a clone of the whole mesh
        kUndoUVW = 0x2,   // the UVW of every vertex of the shown islands
        kUndoFlags = 0x4, // the flags of every element, when no kind below is named
        kUndoVertFlags = 0x100,
        kUndoEdgeFlags = 0x200,
        kUndoTriFlags = 0x400,
        kUndoIslandFlags = 0x800,
        kUndoGroups = 0x1000, // the island-group tree
        kUndoAnyFlags = 0xF04,
        kUndoFlagKinds = 0xF00,
    };

    CTask(int undoFlags, const std::string& name, bool undoable);
    // The value, the flags, clones of the records and of the result.
    CTask(const CTask& other);
    ~CTask() override;
    CTask* Clone() const override = 0;

    // Own virtual slots, in this order.
    virtual void CopyFrom(const CTask& other);
    // Shares the result node with the caller.
    virtual CRef GetResult() const;
    virtual std::string GetName() const;
    // Records the before state that the undo flags ask for.
    virtual void Do(COrmund& engine);
    // A re-run with new parameters; nothing here.
    virtual void Update(COrmund& engine, const CRef& params);
    // Records the after state.
    virtual void SaveAfter(COrmund& engine);
    // SaveAfter; the parameters are not used here.
    virtual void EndDo(COrmund& engine, const CRef& params);
    // Puts back the before (Undo) or the after (Redo) state; CCodeEx when a record set the flags call
    // for is missing or the records no longer fit the mesh. Steps already done stay done.
    virtual void Undo(COrmund& engine);
    virtual void Redo(COrmund& engine);
    virtual int GetUndoFlags() const;
    virtual void FillRepport(COrmund& engine, CDataRepport& report);
    // Bytes held by the records.
    virtual std::uint64_t GetUndoMemSize() const;

    void SetUndoFlags(int flags) { undoFlags = flags; }
    void AddUndoFlags(int flags) { undoFlags |= flags; }
    bool IsUndoAble() const;
    bool IsFlush() const;
    void SetFlush(bool flush);

    // "Params", the parameter object the task's constructor validated.
    const CVal& GetParams() const { return Get("Params"); }
    CVal& EditParams() { return Set("Params"); }
    template <class P>
    const P& GetParams() const {
        return dynamic_cast<const P&>(GetParams());
    }

    // The records held, null for those not taken.
    const CMultiMeshUV* GetBefore() const { return before.get(); }
    const CMultiMeshUV* GetAfter() const { return after.get(); }
    const std::vector<SUVWUndo>* GetUVWRecords() const { return uvwRecords.get(); }
    const std::vector<SPropUndo>* GetPropRecords() const { return propRecords.get(); }

protected:
    // Stores the parameter object as "Params", owned by the task.
    void SetParams(const CRef& params);
    // The result for writing; tasks that report something replace it.
    CRef& Result() { return result; }
    // A new empty table as the result.
    CVal& NewResultTable();

private:
    void Restore(COrmund& engine, bool undo);

    int undoFlags;
    std::unique_ptr<CMultiMeshUV> before;
    std::unique_ptr<CMultiMeshUV> after;
    std::unique_ptr<std::vector<SUVWUndo>> uvwRecords;
    std::unique_ptr<std::vector<SPropUndo>> propRecords;
    CRef result;
};

// The task in a value, or CEx when the value is none.
CTask& ToTask(const CRef& ref);

// The request's parameters validated by the parameter class P, in a new reference; an empty
// reference counts as an empty table.
template <class P>
CRef MakeParams(const CRef& given) {
    return CRef(std::make_unique<P>(given).release());
}

} // namespace NOMD
