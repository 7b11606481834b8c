/*
 * Builds, copies and reads the table value at the base of the engine's tasks. The constructor
 * fills four named members that the getters read back, while the undo flags, records and result
 * live in fields outside the table, so CopyFrom has to carry both parts. EndDo goes straight to
 * SaveAfter.
 */
#include "ormundlib/engine/CTask.h"

#include "ormundlib/islands/CMultiMeshUV.h"

namespace NOMD {

namespace {

template <class T>
std::unique_ptr<T> CloneOf(const std::unique_ptr<T>& p) {
    // Null stays null, so a copied task still shows which records were never taken.
    return p ? std::make_unique<T>(*p) : nullptr;
}

} // namespace

CTask::CTask(int undoFlags_, const std::string& name, bool undoable)
    : CVal(VT_TABLE, none), undoFlags(undoFlags_), result(VT_NONE, none) {
    Add("Name", CRef(name, none));
    Add("Params", CRef(VT_NONE, none));
    Add("UndoAble", CRef(undoable, none));
    Add("Flush", CRef(false, none));
}

// During construction the virtual call reaches CTask's own CopyFrom, not an override in a derived
// class.
CTask::CTask(const CTask& other) : CVal(VT_TABLE, none), undoFlags(0), result(VT_NONE, none) {
    CopyFrom(other);
}

CTask::~CTask() = default;

void CTask::CopyFrom(const CTask& other) {
    if (&other == this)
        return;
    CVal::operator=(other);
    undoFlags = other.undoFlags;
    before = CloneOf(other.before);
    after = CloneOf(other.after);
    uvwRecords = CloneOf(other.uvwRecords);
    propRecords = CloneOf(other.propRecords);
    // Assigning the reference would share one result node between both tasks, hence the clone.
    result = other.result.IsValid() ? CRef(other.result->Clone()) : CRef(VT_NONE, none);
}

CRef CTask::GetResult() const {
    return result;
}

std::string CTask::GetName() const {
    return GetString("Name");
}

void CTask::Update(COrmund&, const CRef&) {}

void CTask::EndDo(COrmund& engine, const CRef&) {
    SaveAfter(engine);
}

int CTask::GetUndoFlags() const {
    return undoFlags;
}

bool CTask::IsUndoAble() const {
    return GetBool("UndoAble");
}

bool CTask::IsFlush() const {
    return GetBool("Flush");
}

void CTask::SetFlush(bool flush) {
    SetBool("Flush") = flush;
}

void CTask::SetParams(const CRef& params) {
    params->SetParent(this);
    Add("Params", params);
}

CVal& CTask::NewResultTable() {
    result = CRef(VT_TABLE, none);
    return *result;
}

CTask& ToTask(const CRef& ref) {
    // The cast gives null for a null pointer as well as for a value of another class, so both end
    // in the exception.
    auto* task = dynamic_cast<CTask*>(ref.GetPtr());
    if (!task)
        throw CEx("The value given to the engine is not a task.");
    return *task;
}

} // namespace NOMD
