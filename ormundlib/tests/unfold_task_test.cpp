// The Unfold and Optimize tasks through the entry object, on cut meshes.
#include "EngineTestUtil.h"
#include "UnfoldTestUtil.h"

#include <gtest/gtest.h>

namespace NOMD::test {
namespace {

TEST(UnfoldTask, CutCylinderUnrollsIsometrically) {
    COrmundAPI api;
    ASSERT_FALSE(COrmundAPI::HasError(api.Do("Import", CutCylinder(24, 8).Arrays().Params())));
    const CRef r = api.Do("Unfold", UnfoldParams(-1));
    ASSERT_FALSE(COrmundAPI::HasError(r)) << COrmundAPI::GetErrorString(r);
    CMultiMeshUV& mesh = EngineOf(api).GetUpdatedMesh();
    const SLayoutMeasures m = Measure(mesh);
    EXPECT_EQ(m.flips, 0u);
    EXPECT_EQ(m.crossings, 0u);
    EXPECT_LT(m.angleDistortion, 1e-6);
    EXPECT_LT(m.areaDistortion, 1e-6);
    EXPECT_TRUE(mesh.GetUpdatedIsland(0)->IsWNull());
}

} // namespace
} // namespace NOMD::test
