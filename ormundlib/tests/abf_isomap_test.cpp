// Angle-based flattening and the isometric energy on small islands and a hemisphere.
#include "IslandTestUtil.h"
#include "UnfoldTestUtil.h"
#include "ormundlib/mesh/MeshIDs.h"
#include "ormundlib/solvers/CABF.h"
#include "ormundlib/solvers/CIsomap.h"

#include <gtest/gtest.h>

namespace NOMD::test {
namespace {

// Keeps positions and triangles but drops the texture ids, so a cut that exists only in texIDs is
// lost. The tests here pass PolarDisk meshes, whose texIDs equal their tris, so nothing goes
// missing.
SSoup SoupOf(const SCutMesh& m) {
    SSoup s;
    for (std::size_t i = 0; i < m.xyz.size(); i += 3)
        s.positions.emplace_back(m.xyz[i], m.xyz[i + 1], m.xyz[i + 2]);
    for (std::size_t t = 0; t < m.tris.size(); t += 3)
        s.polygons.push_back(Loop({unsigned(m.tris[t]), unsigned(m.tris[t + 1]), unsigned(m.tris[t + 2])}));
    return s;
}

SSoup OneTriangle(const CVector3& a, const CVector3& b, const CVector3& c) {
    return {{a, b, c}, Loops({{0, 1, 2}})};
}

TEST(ABF, HemisphereAnglesMeetTheFlatConditions) {
    CMultiMeshUV mesh;
    Build(mesh, SoupOf(PolarDisk(10, 32, true)));
    const CSubMesh& island = Island(mesh, 0);
    // Angles are stored three per triangle, at 3 * t + corner, with t counted within the island.
    // ComputeAngles is handed a vector of full size, while InitAngles gets an empty one to fill.
    CFVector angles(3 * island.GetTriNB()), a3D;
    CABF::ComputeAngles(island, 1e-5, angles);
    CABF::InitAngles(island, 1e-5, a3D);
    double change = 0;
    for (unsigned t = 0; t < island.GetTriNB(); ++t) {
        EXPECT_NEAR(angles[3 * t] + angles[3 * t + 1] + angles[3 * t + 2], M_PI, 1e-9);
        for (unsigned k = 0; k < 3; ++k)
            change += std::fabs(angles[3 * t + k] - a3D[3 * t + k]);
    }
    unsigned interior = 0;
    for (unsigned v = 0; v < island.GetVertNB(); ++v) {
        if (!island.IsVertInterior(v))
            continue;
        ++interior;
        const CVertexUV& vert = island.GetVert(v);
        double sum = 0;
        // A vertex lists mesh triangles, so the mesh ID has to be turned into the island's
        // triangle number and the vertex into its corner there before the angle can be looked up.
        for (unsigned i = 0; i < vert.GetTriNB(); ++i) {
            const CTriUV& tri = vert.GetTri(i);
            sum += angles[3 * island.GetTriSubID(tri.GetID()) + tri.GetVertCtdID(vert.GetID())];
        }
        EXPECT_NEAR(sum, 2 * M_PI, 1e-9);
    }
    // The pole and the nine inner rings of 32 give 289 interior vertices; the bound makes sure the
    // loop above did not pass by checking almost nothing.
    EXPECT_GT(interior, 100u);
    EXPECT_GT(change, 0.1); // the sphere's angles had to change
}

TEST(ABF, PassesRunUntilTheWheelHoldsAndAHoleIsBorder) {
    // The hemisphere without the fan round its pole: the engine closes the hole with fill-ins, whose
    // corners are no angles of the layout.
    SCutMesh m = PolarDisk(10, 32, true);
    // PolarDisk writes the 32 pole triangles first, three ids each, so this removes just that fan.
    // The pole's position stays in the soup with no triangle using it.
    m.tris.erase(m.tris.begin(), m.tris.begin() + 3 * 32);
    CMultiMeshUV mesh;
    Build(mesh, SoupOf(m));
    const CSubMesh& island = Island(mesh, 0);
    unsigned fillIns = 0;
    for (unsigned t = 0; t < island.GetTriNB(); ++t)
        fillIns += island.GetTri(t).HasFlags(MeshFlags::kTriFillIn);
    // Without fill-ins the hole branch below would never run.
    ASSERT_GT(fillIns, 0u);
    CFVector angles(3 * island.GetTriNB()), a3D;
    CABF::ComputeAngles(island, 1e-5, angles);
    CABF::InitAngles(island, 1e-5, a3D);
    unsigned conditioned = 0, holeVerts = 0;
    for (unsigned v = 0; v < island.GetVertNB(); ++v) {
        const CVertexUV& vert = island.GetVert(v);
        double sum = 0, sum3D = 0, logSines = 0;
        bool onHole = false;
        for (unsigned i = 0; i < vert.GetTriNB(); ++i) {
            const CTriUV& tri = vert.GetTri(i);
            const unsigned t = island.GetTriSubID(tri.GetID()), c = tri.GetVertCtdID(vert.GetID());
            if (tri.HasFlags(MeshFlags::kTriFillIn)) {
                onHole = true;
                continue;
            }
            sum += angles[3 * t + c], sum3D += a3D[3 * t + c];
            // Each real corner adds the log of the sines of the triangle's two other angles, one
            // over the other. Logs turn the product round the vertex into a sum, so equal products
            // show up as 0.
            logSines +=
                std::log(std::sin(angles[3 * t + (c + 2) % 3]) / std::sin(angles[3 * t + (c + 1) % 3]));
        }
        // Tested before IsVertInterior because fill-ins close the fan round these vertices; the
        // full-turn condition must not be asked of them.
        if (onHole) {
            // A border vertex: its real corners keep about their 3D sum, far from a full turn.
            ++holeVerts;
            EXPECT_NEAR(sum, sum3D, 0.05);
            EXPECT_LT(sum, 1.5 * M_PI);
        } else if (island.IsVertInterior(v)) {
            ++conditioned;
            EXPECT_NEAR(sum, 2 * M_PI, 1e-9);
            EXPECT_NEAR(logSines, 0, 1e-9); // the wheel: the sine products round the vertex agree
        }
    }
    // The hole's rim is the whole first ring, 32 points. Rings 2 to 9 stay interior, 8 * 32 = 256
    // vertices, which clears the bound of 200; ring 10 is the outer border.
    EXPECT_EQ(holeVerts, 32u);
    EXPECT_GT(conditioned, 200u);
}

TEST(ABF, InitAnglesRaisesSmallAnglesKeepingTheSum) {
    // A sliver: angles 0.5 minAngle, about 1 and about pi - 1.
    const double minAngle = 0.01;
    const double a = 0.5 * minAngle, b = 1.0;
    // Corner 0 at the origin with angle a, corner 1 with angle b, on the unit base.
    const double c = M_PI - a - b;
    // By the law of sines the side from corner 0 to corner 2 is sin(b) / sin(c) long, as the base
    // opposite angle c has length 1; it leaves the origin at angle a.
    const CVector3 p2(std::sin(b) / std::sin(c) * std::cos(a), std::sin(b) / std::sin(c) * std::sin(a), 0);
    CMultiMeshUV mesh;
    Build(mesh, OneTriangle({0, 0, 0}, {1, 0, 0}, p2));
    CFVector angles;
    CABF::InitAngles(Island(mesh, 0), minAngle, angles);
    const CTriUV& tri = Island(mesh, 0).GetTri(0);
    // The island may start its corners anywhere: compare by the 3D angle of each corner.
    for (unsigned k = 0; k < 3; ++k) {
        const double original = tri.GetAngle(k, true);
        // With minAngle 0.01, the angle 0.005 becomes 0.01, 1 becomes 1.005 and about 2.137
        // becomes 2.127. The two gains of 0.005 equal the loss of 0.01, so the sum stays pi.
        const double expected = original < 2 * a ? minAngle
                                : original < 1.5 ? original + 0.5 * minAngle
                                                 : original - minAngle;
        EXPECT_NEAR(angles[k], expected, 1e-9);
    }
}

TEST(ABF, PassWithoutInteriorVerticesSharesTheDefectByWeight) {
    CMultiMeshUV mesh;
    Build(mesh, OneTriangle({0, 0, 0}, {1, 0, 0}, {0.2, 0.7, 0}));
    const CSubMesh& island = Island(mesh, 0);
    CFVector w(3), alpha(3), result;
    w[0] = 1, w[1] = 0.5, w[2] = 1.5;
    alpha[0] = 1, alpha[1] = 1, alpha[2] = 1; // sum 3: the defect is pi - 3
    // The return value is false here, yet result is filled and checked below.
    EXPECT_FALSE(CABF::SolvePass(island, 1e-5, w, alpha, result));
    // Only the triangle's angle sum is left to meet, and each corner takes a share of the defect
    // by its squared weight. With w2 = 3.5 and a defect of about 0.1416, the corners gain about
    // 0.0405, 0.0101 and 0.0607, which brings the sum to pi.
    const double defect = M_PI - 3, w2 = 1 + 0.25 + 2.25;
    for (unsigned j = 0; j < 3; ++j)
        EXPECT_NEAR(result[j], alpha[j] + w[j] * w[j] / w2 * defect, 1e-12);
}

TEST(ABF, TargetsOfFlatAndConeVertices) {
    // A flat fan round an interior vertex keeps its angles.
    CMultiMeshUV mesh;
    // The pole and the first ring are interior, and in a flat disk their 3D angles already add up
    // to 2 pi, so the targets have nothing to correct.
    Build(mesh, SoupOf(PolarDisk(2, 6, false)));
    const CSubMesh& island = Island(mesh, 0);
    CFVector a3D, targets;
    CABF::InitAngles(island, 1e-5, a3D);
    CABF::ComputeOptimalAngles(island, 1e-5, a3D, targets);
    for (unsigned j = 0; j < a3D.Size(); ++j)
        EXPECT_NEAR(targets[j], a3D[j], 1e-12);
}

TEST(ABF, DegenerateTriangleUsesTheMinimumSine) {
    CMultiMeshUV mesh;
    Build(mesh, OneTriangle({0, 0, 0}, {1, 0, 0}, {0.5, 0.1, 0}));
    const CSubMesh& island = Island(mesh, 0);
    CFVector angles(3), rhs;
    // The angles still add up to pi, but sin(0) is exactly 0; a division by it would give an
    // infinity or NaN, which the loop over the matrix entries would catch.
    angles[0] = M_PI, angles[1] = 0, angles[2] = 0; // every sine 0 (or almost)
    CSMatrix normal;
    CABF::BuildUVSystem(island, 0.25, angles, normal, rhs);
    // Two unknowns, u and v, for each of the three vertices.
    EXPECT_EQ(normal.GetRowCount(), 6u);
    EXPECT_EQ(rhs.Size(), 6u);
    for (unsigned j = 0; j < normal.GetColumnCount(); ++j)
        for (const auto& c : normal.GetColumn(j))
            EXPECT_TRUE(std::isfinite(c.value));
}

TEST(Isomap, CotangentWeightsLocalStepAndArea) {
    CMultiMeshUV mesh;
    Build(mesh, OneTriangle({0, 0, 0}, {1, 0, 0}, {0.5, std::sqrt(3.0) / 2, 0}));
    const CSubMesh& island = Island(mesh, 0);
    for (unsigned side = 0; side < 3; ++side) {
        double w = 0;
        ASSERT_TRUE(CIsomap::CotWeight(island, 0, side, 1e-5, w));
        // In an equilateral triangle the angle opposite each side is 60 degrees, and cot 60 = 1 /
        // sqrt(3), about 0.577. The weight is the plain cotangent, not half of it.
        EXPECT_NEAR(w, 1 / std::sqrt(3.0), 1e-12);
    }
    std::vector<CIsomap::CGeoTri2> geo;
    EXPECT_TRUE(CIsomap::BuildGeoTris(island, geo, true, true)); // no "Density": ignored
    // UV = the layout turned by 30 degrees, or scaled by 2.
    auto uvOf = [&](double angle, double scale) {
        // The geo corners follow the triangle's corner order, while the UV vector holds u and v at
        // 2 * v and 2 * v + 1 by island vertex number, hence the lookup for each corner.
        CFVector uv(6);
        const CTriUV& tri = island.GetTri(0);
        for (unsigned k = 0; k < 3; ++k) {
            const CVector2 p = geo[0].P[k] * scale;
            const unsigned v = island.GetVertSubID(tri.GetVertID(k));
            uv[2 * v] = std::cos(angle) * p.x - std::sin(angle) * p.y;
            uv[2 * v + 1] = std::sin(angle) * p.x + std::cos(angle) * p.y;
        }
        return uv;
    };
    std::vector<CMatrix2> Ls;
    CIsomap::ComputeLs(island, uvOf(M_PI / 6, 1), Ls, geo, 1.0, 1.0);
    // The UVs are an exact rotation of the layout, so the fitted matrix must be that rotation: cos
    // 30 at index 0 and +sin 30 = 0.5 at index 2, which puts the matrix in row order.
    EXPECT_NEAR(Ls[0].m[0], std::cos(M_PI / 6), 1e-12);
    EXPECT_NEAR(Ls[0].m[2], std::sin(M_PI / 6), 1e-12);
    // With 0 in place of the first 1, the stretch stays in the matrix: doubled UVs give 2 on the
    // diagonal.
    CIsomap::ComputeLs(island, uvOf(0, 2), Ls, geo, 0.0, 1.0);
    EXPECT_NEAR(Ls[0].m[0], 2, 1e-12);
    EXPECT_NEAR(Ls[0].m[1], 0, 1e-12);
    EXPECT_NEAR(Ls[0].m[3], 2, 1e-12);

    CFVector right(6);
    const CTriUV& tri = island.GetTri(0);
    const CVector2 corners[3] = {{0, 0}, {1, 0}, {0, 1}};
    for (unsigned k = 0; k < 3; ++k) {
        const unsigned v = island.GetVertSubID(tri.GetVertID(k));
        right[2 * v] = corners[k].x, right[2 * v + 1] = corners[k].y;
    }
    EXPECT_DOUBLE_EQ(CIsomap::ComputeSurf(island, right), 0.5);
    const CFVector g = CIsomap::ComputeSurfGrad(island, right);
    const unsigned v0 = island.GetVertSubID(tri.GetVertID(0));
    // With corner 0 moved to (x, y) and the others fixed, the area is (1 - x - y) / 2, so both
    // derivatives are -0.5.
    EXPECT_DOUBLE_EQ(g[2 * v0], -0.5);
    EXPECT_DOUBLE_EQ(g[2 * v0 + 1], -0.5);
}

TEST(Isomap, DensityThatDoesNotCoverTheIslandIsRefused) {
    CMultiMeshUV mesh;
    Build(mesh, SoupOf(PolarDisk(2, 6, false)));
    CSubMesh& island = Island(mesh, 0);
    // One density value against 18 triangles.
    island.Add("Density", CRef(std::vector<double>{2.0}, none));
    std::vector<CIsomap::CGeoTri2> geo;
    EXPECT_FALSE(CIsomap::BuildGeoTris(island, geo, true, true));
    // Even when the density is refused, geo comes back with an entry for each triangle.
    EXPECT_EQ(geo.size(), island.GetTriNB());
}

TEST(Isomap, ForeignVertexReachesTheCallerFromAParallelLoop) {
    // 4096 triangles or more run the loops in parallel; a UV vector that is too short makes the
    // checked access throw inside a worker.
    CMultiMeshUV mesh;
    Build(mesh, SoupOf(PolarDisk(40, 60, false)));
    const CSubMesh& island = Island(mesh, 0);
    // 60 triangles at the pole and 39 * 120 between the rings make 4740, enough for the parallel
    // path.
    ASSERT_GE(island.GetTriNB(), 4096u);
    // Ten values cover only five vertices of 2401. The check passes only if the exception arrives
    // on the calling thread.
    EXPECT_THROW(CIsomap::ComputeSurf(island, CFVector(10)), CCodeEx);
    std::vector<CIsomap::CGeoTri2> geo;
    // geo is built properly first, so that the short UV vector is the one bad input to ComputeLs.
    CIsomap::BuildGeoTris(island, geo, true, false);
    std::vector<CMatrix2> Ls;
    EXPECT_THROW(CIsomap::ComputeLs(island, CFVector(10), Ls, geo, 1, 1), CCodeEx);
}

} // namespace
} // namespace NOMD::test
