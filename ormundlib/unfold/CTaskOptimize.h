#pragma once
// The Optimize task: relaxes the UV layout of flat islands towards an isometric map of their 3D
// shape by local/global iterations, each step guarded against new flips and border overlaps,
// optionally holding the island's UV area to a wanted value. Its per-island solve is also the last
// stage of every unfold.

#include "ormundlib/engine/CTask.h"

#include <string>
#include <vector>

namespace NOMD {

class CBrush;
class CProgress;
class CSubMesh;

class CTaskOptimize : public CTask {
public:
    explicit CTaskOptimize(const CRef& params);
    CTaskOptimize(const CTaskOptimize& other);
    ~CTaskOptimize() override;
    CTaskOptimize* Clone() const override;

    void Do(COrmund& engine) override;
    void Update(COrmund& engine, const CRef& strokes) override;
    void Task(COrmund& engine, const CBrush& brush);

    // What one island solve reports besides its layout.
    struct SIslandReport {
        bool densityRefused = false;
        bool pinMapRefused = false;
        bool failed = false; // the solve left a coordinate that is not finite: the island was put back
        unsigned iterations = 0;
    };
    // Optimises one island or property set with the given parameters (not validated: the unfold
    // adds "WantedUVSurfaceTol").
    static SIslandReport OptimizeIsland(CProgress& progress, COrmund& engine, CSubMesh& island,
                                        const CVal& params);

private:
    std::vector<int> densityRefused, pinMapRefused, failedIslands;
};

// "Density" or pin-map warnings naming the islands.
void ReportMapWarnings(CVal& result, const std::vector<int>& density, const std::vector<int>& pinMap);
std::string IslandList(const std::vector<int>& islands);

} // namespace NOMD
