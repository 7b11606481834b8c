#pragma once
// The Constrain task: pins and unpins vertices (the per-island "Pin" arrays), constrains edges
// horizontally or vertically in UV (edge flags 0x100 and 0x200), removes either in bulk, and finds
// the two edge families of a quad island by itself. Undo restores the flags and the "Pin" arrays.

#include "ormundlib/engine/CTask.h"
#include "ormundlib/value/ValTypes.h"

#include <unordered_map>

namespace NOMD {

class CMultiMeshUV;

class CTaskConstrain : public CTask {
public:
    enum CONSTRAINS { kNone = 0, kHorizontal = 1, kVertical = 2 };

    explicit CTaskConstrain(const CRef& params);
    CTaskConstrain(const CTaskConstrain& other);
    ~CTaskConstrain() override;
    CTaskConstrain* Clone() const override;

    void Do(COrmund& engine) override;
    void Undo(COrmund& engine) override;
    void Redo(COrmund& engine) override;
    void FillRepport(COrmund& engine, CDataRepport& report) override;

    static void PinUnPinSelectedPrim(CMultiMeshUV& mesh, bool pin, PRIMTYPES type, bool deselect);
    static void ConstrainSelectedEdges(CMultiMeshUV& mesh, CONSTRAINS constraint, PRIMTYPES type);
    static void UnPinAll(CMultiMeshUV& mesh, bool selectedOnly);
    static void UnConstrainAllEdges(CMultiMeshUV& mesh, bool selectedOnly);
    static void AutoEdgeHV(CMultiMeshUV& mesh, bool selectedOnly);

private:
    using PinMap = std::unordered_map<unsigned, CRef>;
    static void TakePins(CMultiMeshUV& mesh, PinMap& out);
    static void PutPins(CMultiMeshUV& mesh, const PinMap& pins);

    PinMap pinsBefore, pinsAfter;
};

} // namespace NOMD
