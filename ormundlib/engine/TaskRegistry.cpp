/*
 * Translates task names to type codes and back, and makes the object for a code. A name's position
 * in the array is its code's offset from kInitTask, and the makers are indexed by the same offset,
 * so the array must keep the order and length of the task codes. Task makers arrive through
 * Register, while parameter classes and the data map are built directly in Create.
 */
#include "ormundlib/engine/TaskRegistry.h"

#include "ormundlib/engine/CTask.h"
#include "ormundlib/islands/CDataMap.h"
#include "ormundlib/params/CTaskConstrainParams.h"
#include "ormundlib/params/CTaskExportParams.h"
#include "ormundlib/params/CTaskImportParams.h"
#include "ormundlib/params/CTaskInitParams.h"
#include "ormundlib/params/CTaskIslandGroupParams.h"
#include "ormundlib/params/CTaskIslandPropertiesParams.h"
#include "ormundlib/params/CTaskOptimizeParams.h"
#include "ormundlib/params/CTaskPackParams.h"
#include "ormundlib/params/CTaskSelectParams.h"
#include "ormundlib/params/CTaskUnfoldParams.h"

#include <array>
#include <memory>

namespace NOMD::NTaskRegistry {

namespace {

// In code order from kInitTask, which is also the order names are compared in.
constexpr std::array<const char*, 10> kTaskNames = {"Init",        "Import",   "Export", "Select",
                                                    "Unfold",      "Optimize", "Pack",   "IslandProperties",
                                                    "IslandGroup", "Constrain"};

// Filled by the registrations of static initialisation, before anything can ask.
std::array<TaskMaker, kTaskNames.size()>& Makers() {
    // A local static is built on the first call, so registrations from other source units work in
    // whatever order they are initialised. Unfilled entries are null, which Create tests for.
    static std::array<TaskMaker, kTaskNames.size()> makers{};
    return makers;
}

template <class T>
CRef Defaults() {
    return CRef(std::make_unique<T>(addDefault).release());
}

} // namespace

// "Pack" stands at index 6, which gives 11 + 6 = 17, the value of kPackTask.
int TypeFromName(const std::string& name) {
    for (std::size_t i = 0; i < kTaskNames.size(); ++i)
        if (name == kTaskNames[i])
            return kInitTask + int(i);
    return -1;
}

std::string NameOfType(int code) {
    return code >= kInitTask && code <= kConstrainTask ? kTaskNames[std::size_t(code - kInitTask)] : "";
}

bool Register(int code, TaskMaker maker) {
    if (code < kInitTask || code > kConstrainTask)
        throw CEx("CLASS TYPE not recognized.");
    // Registering a code again replaces its earlier maker.
    Makers()[std::size_t(code - kInitTask)] = maker;
    return true;
}

// The parameters reach only the task makers; codes 0 to 10 ignore them.
CRef Create(int code, const CRef& params) {
    switch (code) {
    case kDataMapType:
        return Defaults<CDataMap>();
    case 1:
        return Defaults<CTaskInitParams>();
    case 2:
        return Defaults<CTaskImportParams>();
    case 3:
        return Defaults<CTaskExportParams>();
    case 4:
        return Defaults<CTaskSelectParams>();
    case 5:
        return Defaults<CTaskUnfoldParams>();
    case 6:
        return Defaults<CTaskOptimizeParams>();
    case 7:
        return Defaults<CTaskPackParams>();
    case 8:
        return Defaults<CTaskIslandPropertiesParams>();
    case 9:
        return Defaults<CTaskIslandGroupParams>();
    case 10:
        return Defaults<CTaskConstrainParams>();
    default:
        break;
    }
    // A task code without a maker falls through to the same exception as an unknown code.
    if (code >= kInitTask && code <= kConstrainTask)
        if (const TaskMaker make = Makers()[std::size_t(code - kInitTask)])
            return CRef(make(params));
    throw CEx("CLASS TYPE not recognized.");
}

} // namespace NOMD::NTaskRegistry
