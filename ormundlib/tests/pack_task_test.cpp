// The Pack task on generated islands: no two islands meet (exact, on closed triangles, whatever their
// sizes), everything lies inside the box with its margin, locked islands stay
// and are avoided, W is centred; the refused settings, the orders tried, the tiles, the final fits
// and group levels.

#include "EngineTestUtil.h"
#include "PackFixtures.h"
#include "ormundlib/islands/CSubMesh.h"
#include "ormundlib/mesh/CTriUV.h"
#include "ormundlib/pack/CBoxTransform2.h"
#include "ormundlib/pack/FinalPacker.h"
#include "ormundlib/pack/SPackShape.h"
#include "ormundlib/quality/LayoutMeasures.h"

#include <gtest/gtest.h>

#include <functional>

using namespace NOMD;
using namespace NOMD::test;

namespace {

struct SPacked {
    COrmundAPI api;
    explicit SPacked(const SArrays& a) {
        CRef init(VT_TABLE, none);
        init->Add("UndoHistorySize", CRef(10, none));
        api.Do("Init", init);
        ImportInto(api, a);
    }
    CMultiMeshUV& Mesh() { return EngineOf(api).GetMesh(); }
    std::vector<double> UVs() {
        std::vector<double> out;
        for (unsigned v = 0; v < Mesh().GetVertNB(); ++v)
            out.push_back(Mesh().GetVert(v).UVW.x), out.push_back(Mesh().GetVert(v).UVW.y);
        return out;
    }
    CRef Pack(std::function<void(CVal&)> fill = {}) {
        CRef p(VT_TABLE, none);
        p->Add("Translate", CRef(true, none));
        p->Add("LayoutScalingMode", CRef(2, none));
        p->Add("Rotate.Step", CRef(90.0, none));
        p->Add("SpacingSize", CRef(0.01, none));
        if (fill)
            fill(*p);
        return api.Do("Pack", p);
    }
};

// No two islands share a point (the layout measures' exact test of closed triangles).
::testing::AssertionResult Disjoint(SPacked& s) {
    const SLayoutMeasures m = MeasureLayout(LayoutOf(s.Mesh()));
    if (m.overlaps == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << m.overlaps << " pairs of islands meet";
}

void ExpectInside(SPacked& s, double lo, double hi) {
    for (unsigned v = 0; v < s.Mesh().GetVertNB(); ++v) {
        const CVector3& uv = s.Mesh().GetVert(v).UVW;
        ASSERT_GE(uv.x, lo - 1e-9);
        ASSERT_LE(uv.x, hi + 1e-9);
        ASSERT_GE(uv.y, lo - 1e-9);
        ASSERT_LE(uv.y, hi + 1e-9);
    }
}

} // namespace

TEST(PackTask, GeneratedIslandsDisjointInsideTheMarginAndUndone) {
    SPacked s(GeneratedIslands(40, 3));
    ASSERT_EQ(s.Mesh().GetIslandNB(), 40u);
    ASSERT_FALSE(Disjoint(s)); // scattered on top of each other
    const std::vector<double> before = s.UVs();
    s.Pack([](CVal& p) { p.Add("MarginSize", CRef(0.02, none)); });
    EXPECT_TRUE(Disjoint(s));
    ExpectInside(s, 0.02, 0.98);
    // The layout touches the inner box's left or bottom side.
    const CBox3D all = s.Mesh().GetBox3D("BBoxUV");
    EXPECT_NEAR(std::min(all.xmin, all.ymin), 0.02, 1e-9);
    for (unsigned i = 0; i < s.Mesh().GetIslandNB(); ++i) {
        const CBox3D b = s.Mesh().GetIsland(i)->GetBox3D("BBoxUV");
        EXPECT_NEAR(b.zmin + b.zmax, 0, 1e-12);
    }
    CDataRepport report;
    ASSERT_TRUE(EngineOf(s.api).Undo(report));
    EXPECT_EQ(s.UVs(), before);
}

TEST(PackTask, LockedIslandsStayAndAreAvoided) {
    SPacked s(GeneratedIslands(25, 5));
    CRef props(VT_TABLE, none);
    props->Add("IslandIDs", CRef(std::vector<int>{0}, none));
    props->Add("Properties.Pack.Locked", CRef(true, none));
    s.api.Do("IslandProperties", props);
    const auto locked = [&] {
        std::vector<double> out;
        for (const unsigned i : {0u}) {
            CSubMesh& island = *s.Mesh().GetIsland(i);
            for (unsigned v = 0; v < island.GetVertNB(); ++v)
                out.push_back(island.GetVert(v).UVW.x), out.push_back(island.GetVert(v).UVW.y);
        }
        return out;
    };
    const std::vector<double> before = locked();
    s.Pack([](CVal& p) { p.SetInt("LayoutScalingMode") = 0; });
    EXPECT_EQ(locked(), before);
    EXPECT_TRUE(Disjoint(s));
}

TEST(PackTask, RefusedSettingsMoveNothing) {
    const std::vector<std::function<void(CVal&)>> bad = {
        [](CVal& p) { p.Add("Resolution", CRef(0, none)); },
        [](CVal& p) { p.Add("Resolution", CRef(-4, none)); },
        [](CVal& p) { p.Add("Accuracy", CRef(std::nan(""), none)); },
        [](CVal& p) { p.SetInt("MaxResolution") = 0; },
        [](CVal& p) { p.SetInt("Scaling.Mode") = 4; },
        [](CVal& p) { p.Add("MultiTile.SizeU", CRef(-1, none)); },
        [](CVal& p) { p.Add("MarginSize", CRef(0.5, none)); },
        [](CVal& p) { p.SetBox2D("Box") = CBox2D(0, 0, 0, 1); },
        [](CVal& p) { p.SetBox2D("Box") = CBox2D(0, HUGE_VAL, 0, 1); },
    };
    SPacked s(GeneratedIslands(5, 1));
    const std::vector<double> before = s.UVs();
    for (std::size_t k = 0; k < bad.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_THROW(s.Pack([&](CVal& p) {
            if (!p.Exists("MaxResolution"))
                p.Add("MaxResolution", CRef(16384, none));
            if (!p.Exists("Scaling.Mode"))
                p.Add("Scaling.Mode", CRef(0, none));
            if (!p.Exists("Box"))
                p.Add("Box", CRef(CBox2D(0, 1, 0, 1), none));
            bad[k](p);
        }),
                     CEx);
        EXPECT_EQ(s.UVs(), before);
    }
}

TEST(PackTask, AngleStepsThatWouldNeverEnd) {
    // A negative step tries one angle; a tiny one at most the capped number of trials.
    for (const double step : {-5.0, 1e-12}) {
        SCOPED_TRACE(step);
        SPacked s(GeneratedIslands(2, 2));
        s.Pack([&](CVal& p) { p.SetDouble("Rotate.Step") = step; });
        EXPECT_TRUE(Disjoint(s));
    }
}

TEST(PackTask, OrdersTried) {
    NFinalPack::Order o = {{0, 5}, {1, 4}, {2, 3}};
    std::vector<std::vector<int>> seen;
    do {
        std::vector<int> keys;
        for (const auto& e : o)
            keys.push_back(int(e.second));
        seen.push_back(keys);
    } while (seen.size() < 3 && NFinalPack::MutateOrder(o));
    EXPECT_EQ(seen, (std::vector<std::vector<int>>{{5, 4, 3}, {4, 5, 3}, {5, 3, 4}}));
    NFinalPack::Order one = {{0, 1}};
    EXPECT_FALSE(NFinalPack::MutateOrder(one));
    // Equal keys are never exchanged: there is no other order.
    NFinalPack::Order same = {{0, 2}, {1, 2}};
    EXPECT_FALSE(NFinalPack::MutateOrder(same));
}

TEST(PackTask, LayoutFitsAndBoxTransform) {
    CBox3D from, to;
    from.Grow(CVector3(0, 0, 0)), from.Grow(CVector3(2, 1, 0));
    to.Grow(CVector3(1, 1, 0)), to.Grow(CVector3(2, 3, 0));
    const CBoxTransform2 t(from, to);
    const CVector2 a = t.Apply(CVector2(0, 0)), b = t.Apply(CVector2(2, 1));
    EXPECT_DOUBLE_EQ(a.x, 1);
    EXPECT_DOUBLE_EQ(a.y, 1);
    EXPECT_DOUBLE_EQ(b.x, 2);
    EXPECT_DOUBLE_EQ(b.y, 3);
    EXPECT_DOUBLE_EQ(t.scale, 1.25);

    // Three islands laid out unturned, then fitted: uniform (mode 2)
    // touches the left and bottom sides and keeps every proportion; stretch (mode 3) fills the box.
    for (const int mode : {2, 3}) {
        SPacked s(SeamedGrid(3, 1, 1));
        const auto ratioOf = [&] {
            const CBox3D i0 = s.Mesh().GetIsland(0)->GetBox3D("BBoxUV");
            return (i0.xmax - i0.xmin) / (i0.ymax - i0.ymin);
        };
        const double before = ratioOf();
        s.Pack([&](CVal& p) {
            p.SetInt("LayoutScalingMode") = mode;
            p.Add("Rotate.Mode", CRef(0, none));
            p.SetDouble("Rotate.Step") = 0;
            p.SetDouble("SpacingSize") = 0;
        });
        const CBox3D b = s.Mesh().GetBox3D("BBoxUV");
        EXPECT_NEAR(b.xmin, 0, 1e-9);
        EXPECT_NEAR(b.ymin, 0, 1e-9);
        EXPECT_NEAR(std::max(b.xmax, b.ymax), 1, 1e-9);
        if (mode == 2) {
            EXPECT_NEAR(ratioOf(), before, 1e-9);
        } else {
            EXPECT_NEAR(std::min(b.xmax, b.ymax), 1, 1e-9);
        }
    }
}

TEST(PackTask, TilesByCentre) {
    // Two tiles along U: an island centred in the second tile, one below the box, one in the first.
    SPacked s(SeamedGrid(3, 1, 1));
    const CVector2 targets[3] = {{1.5, 0.5}, {0.5, -0.5}, {0.5, 0.5}};
    const CVector2 tiles[3] = {{1, 0}, {0, -1}, {0, 0}};
    for (unsigned i = 0; i < 3; ++i) {
        CSubMesh& island = *s.Mesh().GetIsland(i);
        const CBox3D b = island.GetBox3D("BBoxUV");
        const double dx = targets[i].x - (b.xmin + b.xmax) / 2, dy = targets[i].y - (b.ymin + b.ymax) / 2;
        for (unsigned v = 0; v < island.GetVertNB(); ++v) {
            island.GetVert(v).UVW.x += dx;
            island.GetVert(v).UVW.y += dy;
        }
        island.InvalidateUVCoords();
    }
    s.Pack([](CVal& p) {
        p.Add("TileAssignMode", CRef(std::string("BBoxCenter"), none));
        p.Add("MultiTile.SizeU", CRef(2, none));
        p.Add("MarginSize", CRef(0.1, none));
        p.SetInt("LayoutScalingMode") = 3;
    });
    for (unsigned i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const CBox3D b = s.Mesh().GetIsland(i)->GetBox3D("BBoxUV");
        EXPECT_NEAR(b.xmin, tiles[i].x + 0.1, 1e-9);
        EXPECT_NEAR(b.xmax, tiles[i].x + 0.9, 1e-9);
        EXPECT_NEAR(b.ymin, tiles[i].y + 0.1, 1e-9);
        EXPECT_NEAR(b.ymax, tiles[i].y + 0.9, 1e-9);
    }
}

TEST(PackTask, GroupsPackedInTheirBoxThenMovedWhole) {
    SPacked s(GeneratedIslands(12, 9));
    // A group made without taking its islands from the root: the root still lists them.
    CRef g(VT_TABLE, none);
    g->Add("GroupPath", CRef(std::string("RootGroup.Children.G"), none));
    g->Add("IslandIDs", CRef(std::vector<int>{1, 2, 3, 4}, none));
    s.api.Do("IslandGroup", g);
    s.Pack([](CVal& p) { p.Add("RecursionDepth", CRef(1, none)); });
    EXPECT_TRUE(Disjoint(s));
    ExpectInside(s, 0, 1);
}

TEST(PackTask, OutlinesOfIslandsAndGroups) {
    SPacked s(SeamedGrid(3, 1, 1));
    CRef g(VT_TABLE, none);
    g->Add("GroupPath", CRef(std::string("RootGroup.Children.G"), none));
    g->Add("IslandIDs", CRef(std::vector<int>{0, 1, 2}, none));
    s.api.Do("IslandGroup", g);
    CVal& group = s.Mesh().Set("RootGroup.Children.G");
    const auto count = [](CVal* node) {
        NFinalPack::SPackShape shape;
        shape.AddItem(SIslandOrGroup(node), 0x28);
        return shape.segments.size();
    };
    const std::size_t one = count(s.Mesh().GetIsland(0));
    EXPECT_EQ(one, 4u); // a quad's border
    // The root lists the group's islands too: outlined once, with the group.
    EXPECT_EQ(count(&group), 3 * one);
    group.Add("TopoStable.Pack.Stacked", CRef(true, none));
    EXPECT_EQ(count(&group), one);
    group.Add("TopoStable.Pack.BBoxMode", CRef(true, none));
    EXPECT_EQ(count(&group), 4u);
    // An island off the W = 0 plane stands for its box.
    CSubMesh& island = *s.Mesh().GetIsland(1);
    island.GetVert(0).UVW.z = 0.5;
    island.InvalidateUVCoords();
    NFinalPack::SPackShape shape;
    shape.AddItem(SIslandOrGroup(&island), 0x28);
    const CBox3D b = island.GetBox3D("BBoxUV");
    ASSERT_EQ(shape.segments.size(), 4u);
    EXPECT_TRUE(shape.segments[0].first == CVector2(b.xmin, b.ymin));
    EXPECT_TRUE(shape.segments[2].first == CVector2(b.xmax, b.ymax));
}

TEST(PackTask, DistributedOverTilesInChunks) {
    // Ten islands over three tiles along U: chunks of three, the tenth back in the first tile.
    SPacked s(SeamedGrid(10, 1, 1));
    s.Pack([](CVal& p) {
        p.Add("TileAssignMode", CRef(std::string("Distribute"), none));
        p.Add("MultiTile.SizeU", CRef(3, none));
        p.Add("MultiTile.SizeV", CRef(0, none)); // counts as 1
        p.Add("MarginSize", CRef(0.01, none));   // islands in neighbouring tiles would touch at the border
    });
    const int tiles[10] = {0, 0, 0, 1, 1, 1, 2, 2, 2, 0};
    for (unsigned i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        const CBox3D b = s.Mesh().GetIsland(i)->GetBox3D("BBoxUV");
        EXPECT_GE(b.xmin, tiles[i] - 1e-9);
        EXPECT_LE(b.xmax, tiles[i] + 1 + 1e-9);
        EXPECT_GE(b.ymin, -1e-9);
        EXPECT_LE(b.ymax, 1 + 1e-9);
    }
    EXPECT_TRUE(Disjoint(s));
}

TEST(PackTask, OneTrialAngle) {
    // An island of two quads, tried at 90 degrees only, is turned a quarter.
    SPacked s(SeamedGrid(2, 1, 2));
    ASSERT_EQ(s.Mesh().GetIslandNB(), 1u);
    const CBox3D before = s.Mesh().GetIsland(0)->GetBox3D("BBoxUV");
    ASSERT_GT(std::fabs((before.xmax - before.xmin) - (before.ymax - before.ymin)), 0.1);
    s.Pack([](CVal& p) {
        p.Add("Rotate.Mode", CRef(0, none));
        p.Add("Rotate.Min", CRef(90.0, none));
        p.Add("Rotate.Max", CRef(90.0, none));
        p.SetDouble("Rotate.Step") = 0;
        p.SetInt("LayoutScalingMode") = 0;
    });
    const CBox3D b = s.Mesh().GetIsland(0)->GetBox3D("BBoxUV");
    EXPECT_NEAR(b.xmax - b.xmin, before.ymax - before.ymin, 1e-9);
    EXPECT_NEAR(b.ymax - b.ymin, before.xmax - before.xmin, 1e-9);
}

TEST(PackTask, AnItemTooWideForTheSlicesIsRetriedAtCoarserSlicesElseLaidBesideWithAWarning) {
    // Slices of 0.001: 50 of them hold every item once made a few times wider; the largest item
    // (about half a unit wide) never fits in one slice, even at the coarsest retry.
    const struct {
        int maxResolution;
        int warningCode;
    } cases[] = {{50, 0}, {1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maxResolution);
        SPacked s(GeneratedIslands(6, 4));
        const CRef r = s.Pack([&](CVal& p) {
            p.Add("MaxResolution", CRef(c.maxResolution, none));
            p.Add("Accuracy", CRef(0.001, none));
            p.SetInt("LayoutScalingMode") = 0;
        });
        EXPECT_EQ(COrmundAPI::HasWarning(r) ? COrmundAPI::GetWarningCode(r) : 0, c.warningCode);
        EXPECT_TRUE(Disjoint(s));
        const CBox3D b = s.Mesh().GetBox3D("BBoxUV");
        EXPECT_TRUE(std::isfinite(b.xmax) && std::isfinite(b.ymax));
    }
}

TEST(PackTask, ThousandsOfOneTriangleIslandsBesideLargeOnesNeverOverlap) {
    // Triangles far thinner than a slice, slivers and nearly flat ones among three large islands, at
    // the margin uvsolve-run packs with, at a small one and with trial angles.
    const struct { double spacing, step; } cases[] = {{0.01, 0}, {0.001, 0}, {0.0001, 90}};
    const SArrays islands = TinyTrianglesBesideLargeIslands(3000, 7);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spacing);
        SPacked s(islands);
        ASSERT_EQ(s.Mesh().GetIslandNB(), 3003u);
        const auto pack = [&] {
            s.Pack([&](CVal& p) {
                p.SetDouble("SpacingSize") = c.spacing;
                p.SetDouble("Rotate.Step") = c.step;
            });
        };
        pack();
        EXPECT_TRUE(Disjoint(s));
        ExpectInside(s, 0, 1);
        // The same islands packed again from where they were come out the same.
        const std::vector<double> once = s.UVs();
        CDataRepport report;
        ASSERT_TRUE(EngineOf(s.api).Undo(report));
        pack();
        EXPECT_EQ(s.UVs(), once);
    }
}

TEST(PackTask, AnIslandFoldedOverItselfTakesAllTheRoomItCovers) {
    // A strip of quads folding back over itself in UV: its outline crosses itself, so crossings alone
    // would leave the doubly covered part free. Small islands scattered over it must stay off it.
    SPieceBuilder b;
    std::vector<int> bottom, top;
    for (int i = 0; i <= 10; ++i) {
        const double u = i <= 5 ? 0.1 * i : 0.1 * (10 - i) + 0.03; // out to 0.5 and back
        const double v = i <= 5 ? 0.0 : 0.05;
        bottom.push_back(b.Vert(i, 0, u, v));
        top.push_back(b.Vert(i, 1, u, v + 0.2));
    }
    for (int i = 0; i < 10; ++i)
        b.Poly({bottom[std::size_t(i)], bottom[std::size_t(i) + 1], top[std::size_t(i) + 1],
                top[std::size_t(i)]});
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> pos(0, 0.5);
    for (int k = 0; k < 200; ++k) {
        const CVector2 p(pos(rng), pos(rng) / 2);
        const CVector2 uv[3] = {p, p + CVector2(0.01, 0), p + CVector2(0, 0.01)};
        b.Triangle(uv, 20.0 + 3 * k);
    }
    SPacked s(b.a);
    ASSERT_EQ(s.Mesh().GetIslandNB(), 201u);
    s.Pack([](CVal& p) { p.Add("Rotate.Mode", CRef(0, none)); });
    EXPECT_TRUE(Disjoint(s));
}

TEST(PackTask, ALayoutInABoxFarFromTheOriginIsAsCompact) {
    // Positions inside the aspect box are ranked by their height over the box, not over 0: in a box
    // higher up they would all lose to positions that make the layout grow sideways.
    const auto used = [](const CBox2D& box) {
        SPacked s(GeneratedIslands(30, 11));
        s.Pack([&](CVal& p) {
            p.SetInt("LayoutScalingMode") = 0;
            p.Add("Box", CRef(box, none));
        });
        return s.Mesh().GetBox3D("BBoxUV");
    };
    const CBox3D low = used(CBox2D(0, 1, 0, 1)), high = used(CBox2D(3, 4, 5, 6));
    EXPECT_NEAR(high.xmin, 3, 1e-9);
    EXPECT_NEAR(high.ymin, 5, 1e-9);
    EXPECT_NEAR(high.xmax - high.xmin, low.xmax - low.xmin, 0.05 * (low.xmax - low.xmin));
    EXPECT_NEAR(high.ymax - high.ymin, low.ymax - low.ymin, 0.05 * (low.ymax - low.ymin));
}
