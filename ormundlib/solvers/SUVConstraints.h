#pragma once
// Everything that fixes or ties the UV variables of one island solve (island vertex i owns 2i for
// U and 2i + 1 for V): per-variable pin weights and targets, equalities along constrained edges,
// anchor pins that make the system determined, and the island's placement, saved before the solve
// and restored after it.

#include "ormundlib/math/CVector2.h"
#include "ormundlib/solvers/StepSafety.h"
#include "ormundlib/sparse/CSMatrix.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace NOMD {

class CSubMesh;

struct SUVConstraint {
    enum KIND : std::int32_t { kUPin = 1, kVPin = 2, kVEqual = 3, kUEqual = 4 };
    std::int32_t kind = 0;
    std::int32_t first = 0;
    std::int32_t second = -1; // -1 for pins
    double value = 0;         // x[first] - x[second] = value, or x[first] = value
};

struct SUVConstraints {
    std::int32_t anchor = -1;
    std::int32_t fullyPinned = 0;
    std::int32_t pinnedOnPlane = 0;
    std::int32_t symType = 1;
    std::vector<SUVConstraint> constraints;
    std::vector<double> targets;
    std::vector<double> weights;
    std::int32_t degenerateCorners = 0;
    double savedSurface = 0;
    std::vector<double> savedAngles;
    CVector2 savedCentre;
    std::unordered_map<std::int32_t, std::int32_t> byVariable;
    // Init was given a pin map that does not hold one value per island vertex; it was not used.
    bool pinMapRefused = false;

    void Init(const CSubMesh& island, int symType, const std::string& pinMapName);
    void Add(const SUVConstraint& c);
    int Find(int kind, int variable) const;
    bool IsFixed(int variable, double threshold) const;
    bool HasEdgeConstraints() const;
    void AddAnchors(double jitter, bool relaxed);
    void AppendRows(CSMatrix& M) const;
    void AppendRhs(CFVector& b) const;
    void BlendMatrix(CSMatrix& M) const;
    void BlendRhs(CFVector& b) const;
    void AddDefectClusterRows(const std::vector<DefectCluster>& clusters, const CFVector& current,
                              CSMatrix& M, CFVector& b) const;
    void SavePlacement(const CSubMesh& island);
    // The move back is left out when the old centre lies more than kFarestMove island sizes from the
    // origin: the island would lose its shape in the rounding of coordinates that large.
    static constexpr double kFarestMove = 1e8;
    void RestorePlacement(CSubMesh& island, bool scale, bool rotate, bool move) const;
};

} // namespace NOMD
