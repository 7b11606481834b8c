// Symmetry data: the mirror map, island kinds, mirror edges and triangles, UV mirroring and sides.

#include "IslandTestUtil.h"
#include "ormundlib/islands/CDataSym.h"
#include "ormundlib/islands/CSymPlane.h"
#include "ormundlib/islands/NDataSym.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>

using namespace NOMD;
using namespace NOMD::test;
using namespace NOMD::MeshFlags;

namespace {

// Sets the plane on the mesh by path. The normal is passed on as given, of any length, and the
// threshold is 0.01 unless a test needs another.
void EnablePlane(CMultiMeshUV& m, const CVector3& point, const CVector3& normal, double threshold = 0.01) {
    m.SetVector3D("SymPlane.Point") = point;
    m.SetVector3D("SymPlane.Normal") = normal;
    m.SetDouble("SymPlane.Threshold") = threshold;
    m.SetBool("SymPlane.Enabled") = true;
}

// The cast is to a reference, so an entry of another type throws std::bad_cast instead of giving a
// null pointer.
CDataSym& Sym(CMultiMeshUV& m) {
    return dynamic_cast<CDataSym&>(m.Set("DataSym"));
}

// n by n quads with x in [0, n], symmetric about x = n / 2; flat or waved symmetrically in z.
SSoup SymmetricGrid(unsigned n, bool flat) {
    // The cosine is even about x = n / 2 and the sine depends on y alone, so x and n - x get the
    // same height and the waved grid stays symmetric.
    SSoup s = QuadGrid(n, n);
    if (!flat)
        for (CVector3& p : s.positions)
            p.z = 2 * std::cos((p.x - n / 2.0) / 7) + std::sin(p.y / 5);
    return s;
}

// Two quads, the second the mirror image of the first across x = 0 moved up by shift.
SSoup MirroredQuads(double shift) {
    // Vertex 0 at (-2, 0, 0) reflects to (2, 0, 0), and its partner, vertex 5, lies at (2, shift,
    // 0). The distance between a reflected corner and its partner is therefore exactly shift.
    return {{{-2, 0, 0},
             {-1, 0, 0},
             {-1, 1, 0},
             {-2, 1, 0},
             {1, shift, 0},
             {2, shift, 0},
             {2, 1 + shift, 0},
             {1, 1 + shift, 0}},
            Loops({{0, 1, 2, 3}, {4, 5, 6, 7}})};
}

TEST(Symmetry, MirrorMapOfASymmetricGridIsTheSameOnOneAndManyThreads) {
    const unsigned n = 80; // 6400 polygons: the parallel passes
    for (const bool flat : {true, false}) {
        CMultiMeshUV m;
        const SSoup soup = SymmetricGrid(n, flat);
        Build(m, soup);
        // A normal that is not a unit vector works as well.
        EnablePlane(m, CVector3(n / 2.0, 0, 0), CVector3(flat ? 1 : 3, 0, 0));
        CDataSym& sym = Sym(m);
        // The thread setting outlives this test, so the old value is kept and put back after the
        // two runs.
        const int threads = omp_get_max_threads();
        omp_set_num_threads(1);
        sym.Update();
        // A copy, not a reference, so that the second Update cannot change what it is compared
        // with.
        const std::vector<int> one = sym.GetIntsRaw();
        omp_set_num_threads(4);
        sym.Update();
        const std::vector<int> many = sym.GetIntsRaw();
        omp_set_num_threads(threads);
        EXPECT_EQ(one, many) << flat;
        ASSERT_EQ(one.size(), m.GetVertNB());
        // Mismatches are counted and checked once, as the grid has 81 * 81 = 6561 vertices and a
        // check on each could flood the output.
        unsigned wrong = 0;
        for (unsigned v = 0; v < m.GetVertNB(); ++v) {
            // Vertices run row by row, n + 1 to a row. Column i must map to column n - i of the
            // same row: with n = 80, vertex 0 maps to 80, vertex 81 to 161, and vertex 40 to
            // itself.
            const unsigned i = v % (n + 1), j = v / (n + 1);
            wrong += one[v] != int(j * (n + 1) + (n - i)) || !(m.GetVert(v).flags & kVertMirrored);
        }
        EXPECT_EQ(wrong, 0u) << flat;
        EXPECT_EQ(NDataSym::GetIslandSymType(Island(m, 0)), NDataSym::kSelfSymmetric);
        EXPECT_TRUE(NDataSym::IsOnSymPlane(one, n / 2));
        // The bottom edge from x = 0 to 1 mirrors to the one from x = 80 to 79.
        EXPECT_EQ(NDataSym::GetSymEdgeID(sym, m.GetEdgeID(0, 1)), m.GetEdgeID(n, n - 1));

        m.UpdateSymSides();
        unsigned misplaced = 0;
        for (unsigned t = 0; t < m.GetTriNB(); ++t) {
            // The normal points towards +x, so the larger x is the normal side. As n is even the
            // plane runs along a grid line, and no triangle straddles it or has its centre on it.
            const bool normalSide = m.GetTri(t).GetCenter(true).x > n / 2.0;
            misplaced += m.GetTri(t).HasFlags(normalSide ? kTriSymNormalSide : kTriSymOtherSide) ? 0 : 1;
        }
        EXPECT_EQ(misplaced, 0u);
        EXPECT_TRUE(m.GetVert(n).flags & kVertSymNormalSide);
        EXPECT_TRUE(m.GetVert(0).flags & kVertSymOtherSide);
    }
}

TEST(Symmetry, DisabledPlane) {
    CMultiMeshUV m;
    Build(m, SymmetricGrid(4, true));
    EXPECT_TRUE(Sym(m).GetMirrorMap().empty());
    EXPECT_EQ(NDataSym::GetIslandSymType(Island(m, 0)), NDataSym::kNoPlane);
    // Vertex 2 does lie at x = 2, the middle of the grid, but without a map no vertex counts as on
    // the plane.
    EXPECT_FALSE(NDataSym::IsOnSymPlane(Sym(m).GetMirrorMap(), 2));
    // A normal of zero length gives no direction to reflect along. Once such a plane is enabled,
    // asking for the map throws.
    EnablePlane(m, CVector3(2, 0, 0), CVector3(0, 0, 0));
    EXPECT_THROW(Sym(m).GetMirrorMap(), CEx);
}

TEST(Symmetry, PairsWithinTheThreshold) {
    struct SCase {
        double shift;
        bool paired;
    };
    // The first shift equals the threshold of 0.25 and still pairs, so the limit is inclusive.
    // Both shifts are exact in binary, which keeps rounding out of the comparison.
    for (const SCase c : {SCase{0.25, true}, SCase{0.5, false}}) {
        CMultiMeshUV m;
        Build(m, MirroredQuads(c.shift));
        EnablePlane(m, CVector3(), CVector3(1, 0, 0), 0.25);
        const std::vector<int>& M = Sym(m).GetMirrorMap();
        // Vertex 0 pairs with vertex 5, not 4, because the order of the corners along x is
        // reversed by the reflection. An unpaired vertex has -1.
        EXPECT_EQ(M[0], c.paired ? 5 : -1) << c.shift;
        EXPECT_EQ(NDataSym::GetIslandSymType(Island(m, 0)),
                  c.paired ? NDataSym::kMirrored : NDataSym::kNotSymmetric)
            << c.shift;
    }
}

TEST(Symmetry, AFailedMatchKeepsAnEarlierPair) {
    // A, B on the left; on the right B's mirror split into T2 (listed first) and T1, then A's mirror.
    // B's reflected centre is as near to T2 as to T1 and takes T2, which lacks the mirror of the
    // corner B shares with A.
    const SSoup strip{{{-2, 0, 0},
                       {-1, 0, 0},
                       {0, 0, 0},
                       {1, 0, 0},
                       {2, 0, 0},
                       {-2, 1, 0},
                       {-1, 1, 0},
                       {0, 1, 0},
                       {1, 1, 0},
                       {2, 1, 0}},
                      Loops({{0, 1, 6, 5}, {1, 2, 7, 6}, {2, 8, 7}, {2, 3, 8}, {3, 4, 9, 8}})};
    CMultiMeshUV m;
    Build(m, strip);
    EnablePlane(m, CVector3(), CVector3(1, 0, 0));
    // The returned map is not used here; the call is made for the flags on the vertices that are
    // read next.
    Sym(m).GetMirrorMap();
    // Vertices 1 and 3, at x = -1 and x = 1, are a pair through A and its mirror quad. The failed
    // match of B must not take the flag from either.
    EXPECT_TRUE(m.GetVert(1).flags & kVertMirrored);
    EXPECT_TRUE(m.GetVert(3).flags & kVertMirrored);
}

TEST(Symmetry, ConsistentMirrorsWithoutAPlaneEdgeAreNoSymmetry) {
    CMultiMeshUV m;
    // One column of three quads with the plane at x = 0.5, through the middle of the quads: the
    // vertices lie at x = 0 and x = 1, and no edge runs along the plane.
    Build(m, QuadGrid(1, 3));
    EnablePlane(m, CVector3(0.5, 0, 0), CVector3(1, 0, 0));
    const std::vector<int>& M = Sym(m).GetMirrorMap();
    // The map is all -1 although the vertices keep kVertMirrored, so the flag alone does not
    // promise a partner in the map.
    EXPECT_EQ(M, std::vector<int>(m.GetVertNB(), -1));
    for (unsigned v = 0; v < m.GetVertNB(); ++v)
        EXPECT_TRUE(m.GetVert(v).flags & kVertMirrored);
    EXPECT_EQ(NDataSym::GetIslandSymType(Island(m, 0)), NDataSym::kNotSymmetric);
}

TEST(Symmetry, MirrorTrianglesAndEdges) {
    // The vertices pair as 0 with 3, 1 with 5 and 2 with 4. The second triangle starts at another
    // kind of corner order than a plain offset of 3 would give, so edge (0, 1) must be found as
    // (3, 5).
    const SSoup pair{{{-2, 0, 0}, {-1, 0, 0}, {-1, 1, 0}, {2, 0, 0}, {1, 1, 0}, {1, 0, 0}},
                     Loops({{0, 1, 2}, {3, 4, 5}})};
    CMultiMeshUV m;
    Build(m, pair);
    EnablePlane(m, CVector3(), CVector3(1, 0, 0));
    const CDataSym& sym = Sym(m);
    EXPECT_EQ(NDataSym::GetSymTriID(sym, 0), 1u);
    EXPECT_EQ(NDataSym::GetSymTriID(sym, 1), 0u);
    EXPECT_EQ(NDataSym::GetSymEdgeID(sym, m.GetEdgeID(0, 1)), m.GetEdgeID(3, 5));
    // An ID beyond the last edge gives kNoID, not an exception.
    EXPECT_EQ(NDataSym::GetSymEdgeID(sym, 99), kNoID);
}

TEST(Symmetry, MirrorIslandUVs) {
    // Mirrored islands without on-plane vertices: the copy reflects across u = 0.5.
    {
        CMultiMeshUV m;
        Build(m, MirroredQuads(0));
        EnablePlane(m, CVector3(), CVector3(1, 0, 0));
        EXPECT_EQ(NDataSym::MirrorIslandUVs(Island(m, 0)), 1);
        for (unsigned v = 0; v < 4; ++v) {
            const CVector3 uv = m.GetVert(v).UVW;
            // The relation u to 1 - u reads the same from both sides, so this holds whichever of
            // the two islands was written.
            EXPECT_EQ(m.GetVert(unsigned(Sym(m).GetMirrorMap()[v])).UVW, CVector3(1 - uv.x, uv.y, uv.z));
        }
    }
    // A self-symmetric island: the on-plane vertices go to their mean u, the other side follows the
    // normal side, a pinned mirror stays.
    CMultiMeshUV m;
    Build(m, SymmetricGrid(4, true));
    EnablePlane(m, CVector3(2, 0, 0), CVector3(1, 0, 0));
    m.UpdateSymSides();
    // The shifts sum to 1, so the mean u of the middle column is 2 + 1 / 5 = 2.2. Column 3 then
    // reflects to 2 * 2.2 - 3 = 1.4 in column 1, and column 4 to 0.4 in column 0.
    const double shifts[] = {0.1, 0.3, 0.2, 0.25, 0.15};
    for (unsigned j = 0; j < 5; ++j)
        m.GetVert(j * 5 + 2).SetUVW(CVector3(2 + shifts[j], j, 0));
    // Column 0 is moved far off in its first three rows, so vertex 0 passes only if it is
    // overwritten. Vertex 10, in row 2, is pinned and must still be at -7 afterwards.
    for (unsigned j = 0; j < 3; ++j)
        m.GetVert(j * 5).SetUVW(CVector3(-7, j, 0));
    m.GetVert(10).flags |= kVertPinned;
    EXPECT_EQ(NDataSym::MirrorIslandUVs(Island(m, 0)), -1);
    for (unsigned j = 0; j < 5; ++j) {
        EXPECT_DOUBLE_EQ(m.GetVert(j * 5 + 2).UVW.x, 2.2);
        EXPECT_DOUBLE_EQ(m.GetVert(j * 5 + 1).UVW.x, 2 * 2.2 - 3);
    }
    EXPECT_DOUBLE_EQ(m.GetVert(0).UVW.x, 2 * 2.2 - 4);
    EXPECT_DOUBLE_EQ(m.GetVert(10).UVW.x, -7);
}

TEST(Symmetry, PlaneValuesAndRayCasts) {
    const CSymPlane plane(false, 0.01);
    EXPECT_EQ(plane.GetVector3D("Normal"), CVector3(1, 0, 0));
    EXPECT_FALSE(plane.GetBool("Enabled"));
    EXPECT_EQ(plane.GetDouble("Threshold"), 0.01);
    const CRef schema = CSymPlane::Definition();
    // The schema's own default differs from the 0.01 passed above, which tells the constructor's
    // argument from the default.
    EXPECT_EQ(schema->GetDouble("Threshold"), 0.0001);
    EXPECT_FALSE(schema->GetBool("Enabled"));
    CSymPlane axes(true, 0.5);
    for (const auto& [axis, normal] : {std::pair{0, CVector3(0, 0, 1)}, std::pair{2, CVector3(0, 1, 0)},
                                       std::pair{3, CVector3(0, 1, 0)}}) {
        // Axis 0 gives +z, while 2 and 3 both give +y.
        axes.SetNormalAxis(axis);
        EXPECT_EQ(axes.GetVector3D("Normal"), normal) << axis;
    }
    CVal given(VT_TABLE, none);
    given.Add("Threshold", CRef(1, none));
    // Only the threshold is given, as an integer. It reads back as a double, and the missing
    // Enabled comes out as false.
    const CSymPlane validated(given);
    EXPECT_EQ(validated.GetDouble("Threshold"), 1.0);
    EXPECT_FALSE(validated.GetBool("Enabled"));

    // Projection and reflection with a normal of any length.
    CSymPlane tilted(true, 0.1);
    tilted.SetVector3D("Point") = CVector3(1, 0, 0);
    tilted.SetVector3D("Normal") = CVector3(0, 0, 2);
    CVector3 q;
    // The result is the signed way from the point to the plane along the unit normal: the dot
    // product 10 divided by the length 2 is 5, and the step back is -5. Reflection takes that step
    // twice, from z = 5 to -5.
    EXPECT_DOUBLE_EQ(ProjectOnSymPlane(tilted, CVector3(3, 4, 5), q), -5);
    EXPECT_EQ(q, CVector3(3, 4, 0));
    ReflectOnSymPlane(tilted, CVector3(3, 4, 5), q);
    EXPECT_EQ(q, CVector3(3, 4, -5));

    CMultiMeshUV m;
    const auto& xyz = dynamic_cast<const CDataRayTrace&>(m.Get("RayTraceXYZ"));
    EXPECT_TRUE(xyz.IsXYZ());
    // The mesh has had no geometry put in, and a cast then throws instead of reporting a miss.
    EXPECT_THROW(xyz.RayCast(CVector3(), CVector3(1, 0, 0), 0.1), CEx);
}

} // namespace
