#pragma once
// The classes the entry object makes by type code, and the task names that give the codes. Codes 11 to
// 20 are the tasks, 1 to 10 their parameter classes in the same order (code - 10) and 0 the data map.
// A task class registers its maker from its own source unit (NOMD_REGISTER_TASK), so that the tasks of
// every folder join the registry without a change to it; a name whose task has not registered is known
// but makes nothing.

#include "ormundlib/value/CRef.h"

#include <string>

namespace NOMD {

class CTask;

enum TASKTYPES : int {
    kDataMapType = 0,
    kFirstParamsType = 1,
    kLastParamsType = 10,
    kInitTask = 11,
    kImportTask = 12,
    kExportTask = 13,
    kSelectTask = 14,
    kUnfoldTask = 15,
    kOptimizeTask = 16,
    kPackTask = 17,
    kIslandPropertiesTask = 18,
    kIslandGroupTask = 19,
    kConstrainTask = 20,
};

namespace NTaskRegistry {

// Builds the task from the request's parameters, validating them.
using TaskMaker = CTask* (*)(const CRef& params);

// The type code of a task name (exact, case-sensitive), -1 for any other text.
int TypeFromName(const std::string& name);
// The task name of a code from 11 to 20; empty for any other.
std::string NameOfType(int code);
// Registers the maker of a task code; true, so that a static may hold the registration.
bool Register(int code, TaskMaker maker);
// A new object of the type code: the task made from the parameters for a task code whose class is
// registered, the parameter class's defaults for codes 1 to 10, a data map's for 0; otherwise CEx
// "CLASS TYPE not recognized.".
CRef Create(int code, const CRef& params);

} // namespace NTaskRegistry

} // namespace NOMD

// Registers a task class, constructible from its parameter reference, under its type code.
#define NOMD_REGISTER_TASK(code, Class)                                                                      \
    namespace {                                                                                              \
    [[maybe_unused]] const bool kRegistered##Class =                                                         \
        ::NOMD::NTaskRegistry::Register(code, [](const ::NOMD::CRef& params) -> ::NOMD::CTask* {             \
            return std::make_unique<Class>(params).release();                                                \
        });                                                                                                  \
    }
