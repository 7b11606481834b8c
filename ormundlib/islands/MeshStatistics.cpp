/*
 * Gives the mesh its computed members: counts, boxes, surfaces, scales and a quality table. The
 * two Add functions build nodes that carry an update function and have the mesh as parent. When
 * such a function runs, it finds the mesh through its node, gathers values from the islands or the
 * mesh's own records, and writes the result into the node. Some results feed others: SAvg divides
 * by the mesh's SurfUV, and the normalised scales and Quality divide by SAvg.
 */
#include "ormundlib/islands/MeshStatistics.h"

#include "ormundlib/islands/CMultiMeshUV.h"
#include "ormundlib/math/MathConst.h"

#include <algorithm>
#include <climits>
#include <initializer_list>

namespace NOMD {

using namespace MeshFlags;

namespace {

CMultiMeshUV& OwnerOf(CVal* statistic) {
    CMultiMeshUV* mesh = statistic->GetOwnerMesh();
    if (!mesh)
        throw CEx("The owner of a mesh statistic is not a mesh with islands.");
    return *mesh;
}

// Calls f for every island, in index order.
template <class F>
void ForEachIsland(CMultiMeshUV& mesh, F f) {
    // A null island is skipped but still uses up its index, so f gets the position in the mesh and
    // not a running count.
    for (unsigned i = 0; i < mesh.GetIslandNB(); ++i)
        if (const CSubMesh* island = mesh.GetIsland(i))
            f(*island, i);
}

// Replaces only zero and negative values: 0 and -2 become 1, while 0.3 stays 0.3. Since SAvg
// passes through here, the functions that divide by it do not meet a zero.
double AtLeastOne(double x) {
    return x <= 0 ? 1 : x;
}

void UpdateNonFillInPolysNB(CVal* node) {
    const CMultiMeshUV& mesh = OwnerOf(node);
    int n = 0;
    for (unsigned p = 0; p < mesh.GetPolyNB(); ++p)
        n += !mesh.GetPoly(p).HasFlags(kPolyFillIn);
    node->SetInt() = n;
}

void UnionOfBoxes(CVal* node, const char* member) {
    CBox3D box;
    ForEachIsland(OwnerOf(node),
                  [&](const CSubMesh& island, unsigned) { box.Grow(island.GetBox3D(member)); });
    node->SetBox3D() = box;
}

void UpdateBBox3D(CVal* node) {
    UnionOfBoxes(node, "BBox3D");
}

void UpdateBBoxUV(CVal* node) {
    UnionOfBoxes(node, "BBoxUV");
}

void SumOf(CVal* node, const char* member) {
    double sum = 0;
    ForEachIsland(OwnerOf(node), [&](const CSubMesh& island, unsigned) { sum += island.GetDouble(member); });
    node->SetDouble() = sum;
}

void UpdateSurf3D(CVal* node) {
    SumOf(node, "Surf3D");
}

void UpdateSurfUV(CVal* node) {
    SumOf(node, "SurfUV");
}

void UpdateSMax(CVal* node) {
    double m = 0;
    ForEachIsland(OwnerOf(node), [&](const CSubMesh& island, unsigned i) {
        const double s = island.GetDouble("SMax");
        if (i == 0 || s > m)
            m = s;
    });
    node->SetDouble() = AtLeastOne(m);
}

void UpdateSMin(CVal* node) {
    // Without islands this start value remains and becomes the result.
    double m = kLargestDouble;
    ForEachIsland(OwnerOf(node),
                  [&](const CSubMesh& island, unsigned) { m = std::min(m, island.GetDouble("SMin")); });
    node->SetDouble() = AtLeastOne(m);
}

// The island scales weighted by the islands' UV surfaces.
void UpdateSAvg(CVal* node) {
    CMultiMeshUV& mesh = OwnerOf(node);
    double a = 0;
    ForEachIsland(mesh, [&](const CSubMesh& island, unsigned) {
        a += island.GetDouble("SAvg") * island.GetDouble("SurfUV");
    });
    const double u = mesh.GetDouble("SurfUV");
    // Two islands with scales 1 and 3 and UV surfaces 1 and 3 give (1 + 9) / 4 = 2.5, nearer to
    // the larger one. With no UV surface the division is skipped and the sum goes on as it is.
    if (u > 0)
        a /= u;
    node->SetDouble() = AtLeastOne(a);
}

void UpdateSNormMax(CVal* node) {
    CMultiMeshUV& mesh = OwnerOf(node);
    // The mesh's average scale is the unit here: an island with SMax 3 in a mesh with SAvg 2
    // counts as 1.5. A mesh without islands gives 0.
    const double g = mesh.GetDouble("SAvg");
    double m = 0;
    ForEachIsland(mesh,
                  [&](const CSubMesh& island, unsigned) { m = std::max(m, island.GetDouble("SMax") / g); });
    node->SetDouble() = m;
}

void UpdateSNormMin(CVal* node) {
    CMultiMeshUV& mesh = OwnerOf(node);
    const double g = mesh.GetDouble("SAvg");
    double m = kLargestDouble;
    ForEachIsland(mesh,
                  [&](const CSubMesh& island, unsigned) { m = std::min(m, island.GetDouble("SMin") / g); });
    node->SetDouble() = m;
}

void UpdateSizeInMem(CVal* node) {
    // The node holds an int, so a size above INT_MAX is cut to that limit; converting 3000000000
    // directly would not fit.
    node->SetInt() = int(std::min<std::uint64_t>(OwnerOf(node).GetMemSize(), INT_MAX));
}

void UpdateQuality(CVal* node) {
    CMultiMeshUV& mesh = OwnerOf(node);
    double borderUV = 0, border3D = 0, minus = 0, plus = 0;
    for (const CEdgeUV& e : mesh.GetEdges())
        if (e.flags & kEdgeFrontier) {
            borderUV += e.GetVector(false).Norm();
            border3D += e.GetVector(true).Norm();
        }
    const double g = mesh.GetDouble("SAvg");
    unsigned nMinus = 0, nPlus = 0;
    ForEachIsland(mesh, [&](const CSubMesh& island, unsigned) {
        for (const double s : island.GetDoubles("TrisS")) {
            // The triangle's scale relative to the mesh average. With g = 2, scales 1 and 3 give
            // 0.5 and 1.5; the first goes into the mean below the average, the second into the one
            // above it. A ratio of exactly 1 counts as above.
            const double r = (1 / g) * s;
            if (r < 1) {
                minus += r;
                ++nMinus;
            } else {
                plus += r;
                ++nPlus;
            }
        }
    });
    int selected = 0;
    for (unsigned v = 0; v < mesh.GetVertNB(); ++v)
        selected += mesh.GetVert(v).HasFlags(kSelected);
    node->SetDouble("TotalBorderLUV") = borderUV;
    node->SetDouble("TotalBorderL3D") = border3D;
    node->SetInt("NumSelectedVert") = selected;
    // When no triangle fell on a side, its sum of 0 is written without dividing by the zero count.
    node->SetDouble("SMinus") = nMinus ? minus / nMinus : minus;
    node->SetDouble("SPlus") = nPlus ? plus / nPlus : plus;
}

struct SGrandChildren {
    const char* name;
    const char* member;
};

CRef Statistic(VALTYPES type, CVal::UpdateFunction f, std::initializer_list<SGrandChildren> islandDeps,
               CMultiMeshUV& mesh) {
    CRef r(type, none);
    r->SetUpdateFunction(f);
    r->SetParent(&mesh);
    for (const SGrandChildren& d : islandDeps)
        r->AddDGGrandChildrenDep(d.name, "<Islands", d.member);
    return r;
}

CRef TopologyStatistic(CVal::UpdateFunction f, CMultiMeshUV& mesh) {
    CRef r = Statistic(VT_INT, f, {}, mesh);
    r->AddDGDep("Topology", "<PolygonVertIDs");
    return r;
}

} // namespace

void AddQualityStatistics(CMultiMeshUV& mesh) {
    // No dependency is declared for this table, so no change of a source would mark it as
    // outdated; alwaysUpdate takes the place of that. Its members are created below with the types
    // that UpdateQuality writes by name.
    CRef quality(VT_TABLE, alwaysUpdate);
    quality->SetUpdateFunction(UpdateQuality);
    quality->SetParent(&mesh);
    for (const char* name : {"TotalBorderLUV", "TotalBorderL3D"})
        quality->Add(name, CRef(0.0, none));
    quality->Add("NumSelectedVert", CRef(0, none));
    for (const char* name : {"SMinus", "SPlus"})
        quality->Add(name, CRef(0.0, none));
    mesh.Add("Quality", quality);
}

void AddIslandStatistics(CMultiMeshUV& mesh) {
    mesh.Add("NonFillInPolysNB", TopologyStatistic(UpdateNonFillInPolysNB, mesh));
    mesh.Add("BBox3D", Statistic(VT_BOX3D, UpdateBBox3D, {{"BBox3DIslands", "BBox3D"}}, mesh));
    mesh.Add("Surf3D", Statistic(VT_DOUBLE, UpdateSurf3D, {{"Surf3DIslands", "Surf3D"}}, mesh));
    mesh.Add("BBoxUV", Statistic(VT_BOX3D, UpdateBBoxUV, {{"BBoxUVIslands", "BBoxUV"}}, mesh));
    mesh.Add("SurfUV", Statistic(VT_DOUBLE, UpdateSurfUV, {{"SurfUVIslands", "SurfUV"}}, mesh));
    mesh.Add("SMax", Statistic(VT_DOUBLE, UpdateSMax, {{"SurfUVIslands", "SMax"}}, mesh));
    mesh.Add("SMin", Statistic(VT_DOUBLE, UpdateSMin, {{"SurfUVIslands", "SMin"}}, mesh));
    mesh.Add("SAvg", Statistic(VT_DOUBLE, UpdateSAvg, {{"SurfUVIslands", "SAvg"}}, mesh));
    mesh.Add("SNormMin",
             Statistic(VT_DOUBLE, UpdateSNormMin, {{"SMinIslands", "SMin"}, {"SAvgIslands", "SAvg"}}, mesh));
    mesh.Add("SNormMax",
             Statistic(VT_DOUBLE, UpdateSNormMax, {{"SMaxIslands", "SMax"}, {"SAvgIslands", "SAvg"}}, mesh));
    mesh.Add("SizeInMem", TopologyStatistic(UpdateSizeInMem, mesh));
}

} // namespace NOMD
