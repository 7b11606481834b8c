// One thread and all threads give the same repair, vertex numbering and edge numbering included.

#include "meshtools/topocheck/tests/damaged_meshes.h"
#include "meshtools/topocheck/tests/topocheck_support.h"

#include <tbb/global_control.h>

using namespace topocheck_test;

namespace {

// Holds what one run answered, copied out of the validators so that two runs can be compared after
// their objects are gone. Vector equality goes element by element, so a different order counts as
// a difference too.
struct Everything {
    Counts found, remediated;
    Polygons faces;
    std::vector<int> sources, detected;
    std::vector<Record> edges;
    Polygons cornerEdges, fans, fanCorners;
};

Everything RunAll(const FaceLists& lists, const std::vector<int>* physical, int physicalCount) {
    Everything all;
    // Detection and repair get separate objects built from the same lists, so the counts from Find
    // describe a mesh that Remediate has not touched.
    auto found = Make(lists);
    auto repaired = Make(lists);
    // Both objects receive the physical faces before either one starts work; otherwise the two
    // counts would rest on different input.
    if (physical) {
        found->SetPhysicalSpaceFaces(*physical, physicalCount);
        repaired->SetPhysicalSpaceFaces(*physical, physicalCount);
    }
    all.found = Find(*found);
    all.remediated = Remediate(*repaired);
    const int faces = FaceCount(lists);
    all.faces = WorkingFaces(*repaired, faces);
    all.sources = SourceMap(*repaired);
    all.detected = Copy(repaired->GetDetectedNonManifoldVertexIndices());
    all.edges = EdgeTable(*repaired);
    all.cornerEdges = CornerEdges(*repaired, faces);
    for (int v = 0; v < repaired->GetNumberOfManifoldVertices(); ++v) {
        all.fans.push_back(Copy(repaired->GetFacesAtVertex(v)));
        all.fanCorners.push_back(Copy(repaired->GetFaceCornersAtVertex(v)));
    }
    return all;
}

void ExpectSame(const Everything& a, const Everything& b) {
    EXPECT_EQ(a.found, b.found);
    EXPECT_EQ(a.remediated, b.remediated);
    EXPECT_EQ(a.faces, b.faces);
    EXPECT_EQ(a.sources, b.sources);
    EXPECT_EQ(a.detected, b.detected);
    EXPECT_EQ(a.edges, b.edges);
    EXPECT_EQ(a.cornerEdges, b.cornerEdges);
    EXPECT_EQ(a.fans, b.fans);
    EXPECT_EQ(a.fanCorners, b.fanCorners);
}

TEST(Threads, OneThreadAndAllThreadsRepairAlike) {
    Soup soup = QuadGrid(60, 50);
    Damage damage(41);
    damage.FlipFaces(soup, 40);
    damage.GlueDuplicates(soup, 15);
    damage.AddFins(soup, 15, 2);
    damage.PinchVertices(soup, 10);
    damage.BowTieParts(soup, 10);
    const FaceLists lists = Lists(soup.polygons, soup.vertexCount);
    // The geometric faces of the same mesh as physical faces over a vertex set with the grid's seams
    // closed differently: every corner its own physical vertex except along rows.
    std::vector<int> physical(lists.corners.size());
    // The remainder keeps each physical index below the count passed to RunAll. With 10 vertices
    // the divisor is 6, so vertices 1 and 7 both become physical vertex 1.
    for (std::size_t k = 0; k < physical.size(); ++k)
        physical[k] = lists.corners[k] % (soup.vertexCount / 2 + 1);

    for (const bool withPhysical : {false, true}) {
        SCOPED_TRACE(withPhysical ? "with physical faces" : "without physical faces");
        const std::vector<int>* p = withPhysical ? &physical : nullptr;
        Everything one, all;
        {
            // The limit holds only while this object lives. The inner block destroys it before the
            // second run, which then uses the default number of threads.
            tbb::global_control single(tbb::global_control::max_allowed_parallelism, 1);
            one = RunAll(lists, p, soup.vertexCount / 2 + 1);
        }
        all = RunAll(lists, p, soup.vertexCount / 2 + 1);
        // Two runs that repaired nothing would agree trivially, so the test insists that both
        // edges and vertices needed repair.
        EXPECT_GT(one.remediated.edges, 0u);
        EXPECT_GT(one.remediated.vertices, 0u);
        ExpectSame(one, all);
    }
}

} // namespace
