#pragma once
// What one pass of the Unfold or Optimize task works on: the triangles the brush or the selection
// reaches, and the vertices pinned for the pass only (vertex flag 0x40), unpinned when the work set
// goes, whatever way the pass ends.

#include "ormundlib/islands/CMultiMeshUV.h"

#include "ormundlib/math/CVector3.h"

#include <functional>
#include <string>
#include <vector>

namespace NOMD {

class CSubMesh;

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

// The island's layout is flat: no W off zero by more than 1e-7 of the island's size (the larger of
// its UV and 3D extents), so that the verdict does not depend on the unit.
bool IsFlatLayout(const CSubMesh& island);

// The island's UVWs, kept to be put back when a solve leaves any of them not finite: an island is
// never left with a coordinate that is not a number.
struct SSavedUVW {
    std::vector<CVector3> uvw;
    explicit SSavedUVW(const CSubMesh& island);
    void Restore(CSubMesh& island) const;
    // Puts them back when some UVW is not finite now; true when it did.
    bool RestoreIfNotFinite(CSubMesh& island) const;
};

// An island whose layout lies further from the origin than SUVConstraints::kFarestMove times its size
// (a whole island) is moved to the origin before it is solved (and stays there): at its place the rounding of
// the coordinates would not tell its vertices apart. The centre comes from offsets to the first vertex.
void BringFarIslandHome(CSubMesh& island);

// Appends text to the result's "Warning" ("Code", "Msg").
void AddWarning(CVal& result, const std::string& msg);

} // namespace NOMD
