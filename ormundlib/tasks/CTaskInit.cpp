/*
 * Resets the engine's root progress and, when the parameters give a size, sets the length of the
 * undo history. The constructor checks that size, so Do can convert it to unsigned without testing
 * it again.
 */
#include "ormundlib/tasks/CTaskInit.h"

#include "ormundlib/engine/COrmund.h"
#include "ormundlib/engine/TaskRegistry.h"
#include "ormundlib/params/CTaskInitParams.h"

#include <string>

namespace NOMD {

NOMD_REGISTER_TASK(kInitTask, CTaskInit)

namespace {

const char* const kSize = "UndoHistorySize";

} // namespace

CTaskInit::CTaskInit(const CRef& params) : CTask(0, "Init", false) {
    const CRef validated = MakeParams<CTaskInitParams>(params);
    if (validated->Exists(kSize)) {
        const int n = validated->GetInt(kSize);
        // Negative values are caught before the cast, which would turn -1 into a huge unsigned
        // number.
        if (n < 0 || unsigned(n) > COrmund::kMaxUndoHistorySize)
            throw CEx("Error: The parameter '" + std::string(kSize) + "' must be from 0 to " +
                      std::to_string(COrmund::kMaxUndoHistorySize) + ", not " + std::to_string(n) + ".");
    }
    SetParams(validated);
}

CTaskInit::CTaskInit(const CTaskInit& other) = default;
CTaskInit::~CTaskInit() = default;

CTaskInit* CTaskInit::Clone() const {
    return std::make_unique<CTaskInit>(*this).release();
}

void CTaskInit::Do(COrmund& engine) {
    CProgress& root = engine.GetRootProgress();
    root.SetProgress(0);
    root.Reset();
    const CVal& params = GetParams();
    // Without the parameter the history keeps its present size.
    if (params.Exists(kSize))
        engine.SetUndoHistorySize(unsigned(params.GetInt(kSize)));
}

} // namespace NOMD
