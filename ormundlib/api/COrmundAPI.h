#pragma once
// The entry object through which the host drives the UV engine: it requests tasks by name, each with a
// parameter tree, and reads the answer from the result tree a request returns, with the readers of its
// "Error" and "Warning" entries. Progress and the stop question go through two callbacks the host
// registers. The object is a table value holding the engine ("Lib"); a copy holds a copy of the
// engine. Failures that stop a request leave it as exceptions of the CEx family; what the request had
// already changed stays, and the task is not kept for undo.

#include "ormundlib/uvsolve_export.h"
#include "ormundlib/value/CVal.h"

#include <string>

namespace NOMD {

class COrmund;

class UVSOLVE_EXPORT COrmundAPI : public CVal {
public:
    using StopCallback = bool (*)();
    using ProgressCallback = void (*)(double);

    COrmundAPI();
    COrmundAPI(const COrmundAPI& other);
    COrmundAPI& operator=(const COrmundAPI& other);
    ~COrmundAPI() override;
    COrmundAPI* Clone() const override;

    // Runs the task of that name ("Init", "Import", "Export", ...; exact case) with the parameters and
    // returns its result. An empty reference counts as no parameters.
    CRef Do(const std::string& taskName, CRef params);
    // Close or re-run the current task with new parameters; both return an empty reference.
    CRef EndDo(CRef params);
    CRef Update(CRef params);
    // A null function removes the callback. The engine asks the stop callback whether to stop and
    // hands the progress callback the overall progress, from 0 to 1.
    void RegisterStopCallback(StopCallback f);
    void RegisterUpdateProgressCallback(ProgressCallback f);

    // Readers of a result: "Error" (or "Warning") in a table result; its "Code", 0 without the entry;
    // its "Msg", empty without the entry.
    static bool HasError(CRef result);
    static int GetErrorCode(CRef result);
    static std::string GetErrorString(CRef result);
    static bool HasWarning(CRef result);
    static int GetWarningCode(CRef result);
    static std::string GetWarningString(CRef result);

    // "9.5.5.r" + revision + "." + build date ("Apr  6 2022") + "|" + build time ("09:58:52").
    static std::string APIVersionString();
    static std::string RepositoryRevisionNumberString();
    static std::string GetClientInfo();

private:
    static int TaskTypeFromName(const std::string& taskName);
    static CRef CreateClassInstance(int code, const CRef& params);
    COrmund& Engine();
};

} // namespace NOMD
