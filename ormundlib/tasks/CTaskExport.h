#pragma once
// The Export task: the UVW of the engine's mesh in the polygon structure of the last import, returned
// as arrays (in the mesh's vertex numbering or in the imported texture numbering), or the index tables
// from vertices and polygons to islands. It changes nothing, so it is not undoable and is never stored
// in the history: the current task stays.

#include "ormundlib/engine/CTask.h"

namespace NOMD {

class CTaskExport : public CTask {
public:
    explicit CTaskExport(const CRef& params);
    CTaskExport(const CTaskExport& other);
    ~CTaskExport() override;
    CTaskExport* Clone() const override;

    void Do(COrmund& engine) override;
    // For a code other than 0 the result becomes a table with "Error.Msg" and "Error.Code".
    void SetFileError(int code);
};

} // namespace NOMD
