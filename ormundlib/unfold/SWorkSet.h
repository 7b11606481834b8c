#pragma once
// What one pass of the Unfold or Optimize task works on: the triangles the brush or the selection
// reaches, and the vertices pinned for the pass only (vertex flag 0x40), unpinned when the work set
// goes, whatever way the pass ends.

#include "ormundlib/islands/CMultiMeshUV.h"

#include <functional>
#include <string>
#include <vector>

namespace NOMD {

class CBrush;
class COrmund;

struct SWorkSet {
    CMultiMeshUV::TriSet tris;
    std::vector<unsigned> tempPins;
    CMultiMeshUV* mesh = nullptr;

    SWorkSet() = default;
    SWorkSet(const SWorkSet&) = delete;
    SWorkSet& operator=(const SWorkSet&) = delete;
    ~SWorkSet() { Unpin(); }
    void Unpin();
};

// Where the vertex-id conversion error is raised from.
struct SThrowSite {
    const char* unit;
    int line;
    const char* method;
};

// The work set of the brush path, the vertex, edge or triangle selection (steps shared by both
// tasks), with the processed vertex ids exported into the result when asked.
void BuildWorkSet(COrmund& engine, const CVal& params, const CBrush& brush, CVal& result,
                  const SThrowSite& site, SWorkSet& out);

// The task parameters both tasks refuse before anything changes: non-finite "Mix" and "RoomSpace",
// a "MinAngle" not above 0, "Iterations" beyond kMaxIterations, and brushes of non-finite "Radius"
// or "Pressure" in "BrushStroke".
inline constexpr int kMaxIterations = 10000000;
void CheckSolverParams(const CVal& params);
void CheckBrushStrokes(const CVal& strokes);
// Both checks, on a task's validated parameters.
void CheckTaskParams(const CVal& params);

// Calls pass(brush) for every brush of the strokes with "ProcessUsingBrushes" on, else once with the
// default brush (radius 1, pressure 1).
void ForEachStroke(const CVal& params, const CVal& strokes, const std::function<void(const CBrush&)>& pass);

// Appends text to the result's "Warning" ("Code", "Msg").
void AddWarning(CVal& result, const std::string& msg);

} // namespace NOMD
