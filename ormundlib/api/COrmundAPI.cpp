/*
 * Requests pass through here on their way from the host to the engine stored under "Lib". Do turns
 * the task name into a type code, creates the task from the parameters and hands it to the engine,
 * while EndDo and Update go straight to the engine's current task. Each request fills a change
 * report that is dropped when the call returns. The result readers are separate from this path:
 * they look only at the tree they are given.
 */
#include "ormundlib/api/COrmundAPI.h"

#include "ormundlib/engine/CDataRepport.h"
#include "ormundlib/engine/COrmund.h"
#include "ormundlib/engine/TaskRegistry.h"

#include <memory>

namespace NOMD {

namespace {

// The tests run in this order because an empty reference cannot be asked for its type, nor a
// non-table for an entry. Such results read as having no error or warning.
bool HasEntry(const CRef& result, const char* name) {
    return result.IsValid() && result->GetType() == VT_TABLE && result->Exists(name);
}

int CodeOf(const CRef& result, const char* entry) {
    // The value is read by a dotted path, so "Error" becomes "Error.Code".
    return HasEntry(result, entry) ? result->GetInt(std::string(entry) + ".Code") : 0;
}

std::string MsgOf(const CRef& result, const char* entry) {
    return HasEntry(result, entry) ? result->GetString(std::string(entry) + ".Msg") : std::string();
}

} // namespace

COrmundAPI::COrmundAPI() : CVal(VT_TABLE, none) {
    CRef engine(std::make_unique<COrmund>().release());
    engine->SetParent(this);
    Add("Lib", engine);
}

COrmundAPI::COrmundAPI(const COrmundAPI& other) = default;

COrmundAPI& COrmundAPI::operator=(const COrmundAPI& other) {
    CVal::operator=(other);
    return *this;
}

COrmundAPI::~COrmundAPI() = default;

COrmundAPI* COrmundAPI::Clone() const {
    return std::make_unique<COrmundAPI>(*this).release();
}

COrmund& COrmundAPI::Engine() {
    // The reference cast throws std::bad_cast if "Lib" holds something other than an engine.
    return dynamic_cast<COrmund&>(Set("Lib"));
}

int COrmundAPI::TaskTypeFromName(const std::string& taskName) {
    return NTaskRegistry::TypeFromName(taskName);
}

CRef COrmundAPI::CreateClassInstance(int code, const CRef& params) {
    return NTaskRegistry::Create(code, params);
}

CRef COrmundAPI::Do(const std::string& taskName, CRef params) {
    const int code = TaskTypeFromName(taskName);
    // A negative code marks an unknown name; stopping here means that no task is created and the
    // engine is not reached.
    if (code < 0)
        throw CEx("Task name is not recognized: " + taskName);
    const CRef task = CreateClassInstance(code, params);
    CDataRepport report;
    return Engine().Do(task, report);
}

CRef COrmundAPI::EndDo(CRef params) {
    CDataRepport report;
    Engine().EndDo(params, report);
    return CRef();
}

CRef COrmundAPI::Update(CRef params) {
    CDataRepport report;
    Engine().Update(params, report);
    return CRef();
}

void COrmundAPI::RegisterStopCallback(StopCallback f) {
    Engine().SetStopCallback(f);
}

void COrmundAPI::RegisterUpdateProgressCallback(ProgressCallback f) {
    Engine().SetProgressCallback(f);
}

bool COrmundAPI::HasError(CRef result) {
    return HasEntry(result, "Error");
}

int COrmundAPI::GetErrorCode(CRef result) {
    return CodeOf(result, "Error");
}

std::string COrmundAPI::GetErrorString(CRef result) {
    return MsgOf(result, "Error");
}

bool COrmundAPI::HasWarning(CRef result) {
    return HasEntry(result, "Warning");
}

int COrmundAPI::GetWarningCode(CRef result) {
    return CodeOf(result, "Warning");
}

std::string COrmundAPI::GetWarningString(CRef result) {
    return MsgOf(result, "Warning");
}

} // namespace NOMD
