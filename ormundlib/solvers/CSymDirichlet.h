#pragma once
// The symmetric Dirichlet energy of the map from each triangle's rest shape to its UV layout: the
// sum over triangles of area times (|J|^2 + |J^-1|^2). It grows without bound as a triangle
// degenerates, so that a descent from a layout without flipped triangles never flips one. Minimised
// by reweighted local/global steps (each a weighted least-squares fit of the triangles' closest
// rotations, one Cholesky solve), the step limited to where no triangle flips. Fill-ins, which no
// texture shows, carry a small weight toward their closest rotation and no barrier. UV vectors hold u
// at 2k and v at 2k + 1 for island vertex k.

#include "ormundlib/math/CVector2.h"
#include "ormundlib/solvers/CIsomap.h"
#include "ormundlib/sparse/CFVector.h"
#include "ormundlib/sparse/CSMatrix.h"

#include <vector>

namespace NOMD {

class CSubMesh;

class CSymDirichlet {
public:
    CSymDirichlet(const CSubMesh& island, const std::vector<CIsomap::CGeoTri2>& rest);

    // The energy at uv; infinite when a triangle other than a fill-in is flipped or degenerate.
    double Energy(const CFVector& uv) const;
    // The least energy the rest shapes allow (every triangle an isometry).
    double Least() const { return least; }
    // The global step's system at uv (symmetric, positive semi-definite; translations free).
    void BuildSystem(const CFVector& uv, CSMatrix& M, CFVector& b) const;
    // The largest s such that uv + t dir flips no triangle other than a fill-in for t < s (infinite
    // when none ever flips).
    double MaxStep(const CFVector& uv, const CFVector& dir) const;

private:
    struct STri {
        unsigned v[3];
        CVector2 g[3]; // gradients of the barycentric coordinates in the rest frame
        double area;
        bool fillIn;
    };
    std::vector<STri> tris;
    unsigned vertices = 0;
    double least = 0;
};

} // namespace NOMD
