#pragma once
// The Init task: resets the progress ranges and sets the size of the undo history. Not undoable.

#include "ormundlib/engine/CTask.h"

namespace NOMD {

class CTaskInit : public CTask {
public:
    // Validates the parameters; an "UndoHistorySize" below 0 or above the history's cap is refused
    // before anything runs.
    explicit CTaskInit(const CRef& params);
    CTaskInit(const CTaskInit& other);
    ~CTaskInit() override;
    CTaskInit* Clone() const override;

    void Do(COrmund& engine) override;
};

} // namespace NOMD
