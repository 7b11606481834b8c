// Unfold and Optimize on a hemisphere and on CGAL's example meshes cut along their seam selections,
// against CGAL's LSCM parameterizer on the same cut mesh.
#include "CgalParameterizers.h"
#include "EngineTestUtil.h"

#include <gtest/gtest.h>

namespace NOMD::test {
namespace {

struct SOracleCase {
    const char* name;
    SCutMesh mesh;
};

std::vector<SOracleCase> OracleCases() {
    std::vector<SOracleCase> cases;
    cases.push_back({"hemisphere", PolarDisk(12, 40, true)});
    for (const char* name : {"lion", "bear"}) {
        SCutMesh m;
        if (LoadCutOff(std::string(CGAL_PARAM_MESHES) + "/" + name + ".off",
                       std::string(CGAL_PARAM_SEAMS) + "/" + name + ".selection.txt", m))
            cases.push_back({name, m});
    }
    return cases;
}

SLayoutMeasures Unfolded(const SCutMesh& m, int iterations, bool guards) {
    COrmundAPI api;
    EXPECT_FALSE(COrmundAPI::HasError(api.Do("Import", m.Arrays().Params())));
    const CRef r = api.Do("Unfold", UnfoldParams(iterations, guards));
    EXPECT_FALSE(COrmundAPI::HasError(r)) << COrmundAPI::GetErrorString(r);
    EXPECT_FALSE(COrmundAPI::HasWarning(r));
    return Measure(EngineOf(api).GetUpdatedMesh());
}

TEST(UnfoldOracle, NoFlipsNoCrossingsAndLessDistortionThanLSCM) {
    const std::vector<SOracleCase> cases = OracleCases();
    ASSERT_EQ(cases.size(), 3u) << "CGAL's example meshes are missing";
    for (const SOracleCase& c : cases) {
        SCOPED_TRACE(c.name);
        SLayout lscm;
        ASSERT_TRUE(CgalLayout(c.mesh, ECgalMethod::LSCM, lscm));
        const SLayoutMeasures reference = MeasureLayout(lscm);
        // The flattening alone: where its layout would flip a triangle, the guarded move stops short
        // and leaves the rest of the way to the Optimize pass, so it is measured unguarded.
        const SLayoutMeasures plain = Unfolded(c.mesh, -1, false);
        EXPECT_LT(plain.angleDistortion, reference.angleDistortion);
        const SLayoutMeasures optimized = Unfolded(c.mesh, 3, true);
        EXPECT_EQ(optimized.flips, 0u);
        EXPECT_EQ(optimized.crossings, 0u);
        EXPECT_LT(optimized.areaDistortion, reference.areaDistortion);
        std::printf("%s: LSCM angle %.4f area %.4f; unfold angle %.4f area %.4f; with optimize angle %.4f area %.4f\n",
                    c.name, reference.angleDistortion, reference.areaDistortion, plain.angleDistortion,
                    plain.areaDistortion, optimized.angleDistortion, optimized.areaDistortion);
    }
}

} // namespace
} // namespace NOMD::test
