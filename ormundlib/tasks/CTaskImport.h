#pragma once
// The Import task: brings a mesh into the engine from the host's arrays and builds the UV mesh on its
// texture polygons, a temporary mesh on its position polygons telling the 3D topology errors and
// which UV borders are the two sides of one 3D edge (seam partners). It can instead update the UVW or
// the data maps of the mesh already imported. The engine changes only when the whole request
// succeeded: the mesh is built new and replaces the old one, the imported data likewise, and a
// request refused for its input (a read or topology error in the result, or an exception) leaves
// both as they were. Not undoable; a request that rebuilds the mesh drops the undo history.

#include "ormundlib/engine/CTask.h"

namespace NOMD {

class CTaskImport : public CTask {
public:
    // Validates the parameters and their modes.
    explicit CTaskImport(const CRef& params);
    CTaskImport(const CTaskImport& other);
    ~CTaskImport() override;
    CTaskImport* Clone() const override;

    void Do(COrmund& engine) override;
};

} // namespace NOMD
