// Whole evaluations on scene nodes: shrink wrap, volume, offsets, directions, misses, selection outputs,
// the cache, threads and the cancel.

#include "meshtools/conform/conform_mod.h"
#include "meshtools/conform/evaluation/deformers.h"
#include "meshtools/conform/tests/target_fixtures.h"
#include "platform/win/services/keyboard.h"
#include "platform/zkernel/core.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using conform_test::MakeNode;
using conform_test::Soup;
using conform_test::CgalTree;
using conform_test::Sphere;

// A node with the modifier on it and the state of its last evaluation. Result hands out a
// reference into os, and the next call replaces os, so read or copy what you need from one result
// before asking for another.
struct Scene {
    INode* node;
    ConformMod* mod;
    // Evaluates at the host's current time, so a test picks the frame with SetTime beforehand. The
    // pipeline must end in a TriObject, since the cast is used without a check.
    Mesh& Result() {
        os = node->EvalWorldState(GetCOREInterface()->GetTime());
        return dynamic_cast<TriObject*>(os.obj)->GetMesh();
    }
    ObjectState os;
};

// Puts a derived object carrying the modifier between the node and its mesh. The original mesh
// stays underneath and can still be reached with FindBaseObject.
Scene Apply(const Soup& soup, const Matrix3& tm, std::initializer_list<INode*> targets) {
    INode* node = MakeNode(soup, tm, "Plane");
    auto* mod = new ConformMod();
    IDerivedObject* derived = CreateDerivedObject(node->GetObjectRef());
    derived->AddModifier(mod);
    node->SetObjectRef(derived);
    for (INode* t : targets)
        mod->AddTarget(t, false);
    return {node, mod, {}};
}

// The ball's top is near z = 3, about 5 below the grid. Each direction gets a new scene, while the
// ball and its tree are shared because the modifier changes only the grid.
TEST(ConformEvaluation, ShrinkWrapLaysAGridOnASphere) {
    INode* ball = MakeNode(Sphere(5, 24, 48), TransMatrix(Point3(0, 0, -2)), "Ball");
    const CgalTree tree(conform_test::WorldSoup(ball));
    for (int direction : {kDirClosest, kDirTarget, kDirAxis}) {
        SCOPED_TRACE(direction);
        Scene s = Apply(conform_test::Grid(10, 4), TransMatrix(Point3(0, 0, 8)), {ball});
        s.mod->Block()->SetValue(pb_method, 0, kMethodShrinkWrap);
        s.mod->Block()->SetValue(pb_shrinkDirection, 0, direction);
        const Mesh& mesh = s.Result();
        // Mesh points are in object space and the tree was built in world space, so each point
        // goes through this matrix before it is measured.
        const Matrix3 tm = s.node->GetObjectTM(0);
        for (const Point3& p : mesh.verts)
            ASSERT_LT(tree.Distance(p * tm), 1e-4);
    }
}

// The floor is at z = 0 and the grid starts at z = 5, so an offset of 0.5 must leave the points at
// 0.5.
TEST(ConformEvaluation, OffsetsLiftAlongTheRayOrTheNormal) {
    INode* floor = MakeNode(conform_test::Grid(4, 40), Matrix3::Identity, "Floor");
    Scene s = Apply(conform_test::Grid(2, 2), TransMatrix(Point3(0, 0, 5)), {floor});
    IParamBlock2* pb = s.mod->Block();
    pb->SetValue(pb_method, 0, kMethodShrinkWrap);
    pb->SetValue(pb_shrinkDirection, 0, kDirAxis);
    pb->SetValue(pb_offset, 0, 0.5f);
    const Matrix3 tm = s.node->GetObjectTM(0);
    for (const Point3& p : s.Result().verts)
        EXPECT_NEAR((p * tm).z, 0.5f, 1e-5f);
    // Half strength: halfway between the start and the lifted hit.
    pb->SetValue(pb_strength, 0, 50.0f);
    // Strength blends from the start at 5 to the lifted hit at 0.5: 5 + 0.5 * (0.5 - 5) = 2.75. A
    // result of 0.5 would mean that the parameter change did not cause a new evaluation.
    for (const Point3& p : s.Result().verts)
        EXPECT_NEAR((p * tm).z, 2.75f, 1e-5f);
}

// Sets no method, so it runs the default one, value 0. The column is two parallel sheets with no
// side faces, so only the method itself can keep them one unit apart.
TEST(ConformEvaluation, VolumeDrapesAndKeepsItsHeight) {
    INode* floor = MakeNode(conform_test::Grid(4, 40), Matrix3::Identity, "Floor");
    // A box-like column of points 1 high, 3 above the floor.
    Soup column = conform_test::Grid(2, 2);
    // Fixed before the copies are appended. From then on vertex i belongs to the bottom sheet and
    // vertex i + n is the point directly above it.
    const size_t n = column.verts.size();
    for (size_t i = 0; i < n; ++i)
        column.verts.push_back(column.verts[i] + Point3(0, 0, 1));
    // Loops over a copy of the faces, because appending to the vector being walked could
    // reallocate it and invalidate the loop's iterators.
    for (const auto& f : std::vector<std::array<int, 3>>(column.faces))
        column.faces.push_back({f[0] + int(n), f[1] + int(n), f[2] + int(n)});
    Scene s = Apply(column, TransMatrix(Point3(0, 0, 3)), {floor});
    const Matrix3 tm = s.node->GetObjectTM(0);
    const Mesh& mesh = s.Result();
    // The bottom lands on the floor, the top keeps its height of 1.
    for (size_t i = 0; i < n; ++i) {
        EXPECT_NEAR((mesh.verts[i] * tm).z, 0.0f, 1e-3f) << i;
        EXPECT_NEAR((mesh.verts[i + n] * tm).z, 1.0f, 1e-3f) << i;
    }
}

TEST(ConformEvaluation, MissesMoveToTheClosestPointAndSelectionOutputs) {
    // A small target below part of the grid: the outer points miss.
    INode* pad = MakeNode(conform_test::Grid(2, 1), Matrix3::Identity, "Pad");
    Scene s = Apply(conform_test::Grid(4, 4), TransMatrix(Point3(0, 0, 2)), {pad});
    IParamBlock2* pb = s.mod->Block();
    pb->SetValue(pb_method, 0, kMethodShrinkWrap);
    pb->SetValue(pb_shrinkDirection, 0, kDirAxis);
    pb->SetValue(pb_selectionOutput, 0, kOutMissed);
    Mesh& missed = s.Result();
    // Copied out because later evaluations write other selection outputs. The ray distance check
    // below compares against these bits.
    std::vector<bool> missedBits;
    for (int i = 0; i < missed.getNumVerts(); ++i)
        missedBits.push_back(missed.VertSel()[i]);
    const int hits = int(std::count(missedBits.begin(), missedBits.end(), false));
    // Both hits and misses must occur, otherwise the per-point checks that follow would test only
    // one of the two cases.
    EXPECT_GT(hits, 0);
    EXPECT_LT(hits, missed.getNumVerts());

    // Min/max hit distance, not normalised: the hits (all 2 away) shift to 0 and the misses stay 0
    // rather than going to -2.
    pb->SetValue(pb_selectionOutput, 0, kOutMinMax);
    pb->SetValue(pb_normalizeSelection, 0, 0);
    Mesh& spread = s.Result();
    for (int i = 0; i < spread.getNumVerts(); ++i)
        EXPECT_NEAR(spread.vertexFloat(VDATA_SELECT)[i], 0.0f, 1e-5f) << i;
    pb->SetValue(pb_selectionOutput, 0, kOutRayDistance);
    pb->SetValue(pb_normalizeSelection, 0, 1);
    Mesh& rays = s.Result();
    // The hits are all 2 away, so normalising brings each of them to 1, while a miss stays at 0
    // instead of counting as very far.
    for (int i = 0; i < rays.getNumVerts(); ++i)
        EXPECT_EQ(rays.vertexFloat(VDATA_SELECT)[i], missedBits[size_t(i)] ? 0.0f : 1.0f) << i;

    const CgalTree tree(conform_test::WorldSoup(pad));
    // Switched on last, so the outputs above were taken with the misses left in place. From here
    // on hits and misses alike must end on the pad.
    pb->SetValue(pb_moveMisses, 0, 1);
    const Matrix3 tm = s.node->GetObjectTM(0);
    for (const Point3& p : s.Result().verts)
        EXPECT_LT(tree.Distance(p * tm), 1e-4);
}

// One selected triangle has three corners, so exactly three vertices may drop from z = 2 to the
// floor. Its neighbours share those corners but must not pull their other vertices along.
TEST(ConformEvaluation, AFaceSelectionMovesItsFaceOnATriangleMesh) {
    INode* floor = MakeNode(conform_test::Grid(4, 40), Matrix3::Identity, "Floor");
    Scene s = Apply(conform_test::Grid(3, 3), TransMatrix(Point3(0, 0, 2)), {floor});
    IParamBlock2* pb = s.mod->Block();
    pb->SetValue(pb_method, 0, kMethodShrinkWrap);
    pb->SetValue(pb_shrinkDirection, 0, kDirAxis);
    auto* base = dynamic_cast<TriObject*>(s.node->GetObjectRef()->FindBaseObject());
    // The selection goes on the mesh below the modifier and is set before the first evaluation, as
    // the mesh is edited directly without a call that announces the change.
    base->GetMesh().selLevel = MESH_FACE;
    base->GetMesh().FaceSel().Set(8); // one face in the middle
    const Mesh& mesh = s.Result();
    const Matrix3 tm = s.node->GetObjectTM(0);
    int moved = 0;
    for (const Point3& p : mesh.verts)
        moved += std::fabs((p * tm).z) < 1e-5f ? 1 : 0;
    EXPECT_EQ(moved, 3);
}

TEST(ConformEvaluation, AKeyedTargetReEvaluatesAndTheCacheHolds) {
    INode* floor = MakeNode(conform_test::Grid(4, 40), Matrix3::Identity, "Floor");
    PRS low, high;
    high.pos = Point3(0, 0, 1);
    floor->SetLocalKey(0, low);
    floor->SetLocalKey(100, high);
    Scene s = Apply(conform_test::Grid(2, 2), TransMatrix(Point3(0, 0, 2)), {floor});
    IParamBlock2* pb = s.mod->Block();
    pb->SetValue(pb_method, 0, kMethodShrinkWrap);
    pb->SetValue(pb_shrinkDirection, 0, kDirAxis);
    const Matrix3 tm = s.node->GetObjectTM(0);
    Interface* core = GetCOREInterface();
    core->SetTime(0);
    EXPECT_NEAR((s.Result().verts[0] * tm).z, 0.0f, 1e-5f);
    core->SetTime(50);
    EXPECT_NEAR((s.Result().verts[0] * tm).z, 0.5f, 1e-5f);
    // Cached at frame 50, the result holds while the target moves on.
    pb->SetValue(pb_useCache, 0, 1);
    EXPECT_NEAR((s.Result().verts[0] * tm).z, 0.5f, 1e-5f);
    core->SetTime(100);
    // The floor is at 1 by now, so a live evaluation would give 1. Staying at 0.5 shows that the
    // cached points were used.
    EXPECT_NEAR((s.Result().verts[0] * tm).z, 0.5f, 1e-5f);
    pb->SetValue(pb_useCache, 0, 0);
    EXPECT_NEAR((s.Result().verts[0] * tm).z, 1.0f, 1e-5f);
    core->SetTime(0);
    // Moved without keys, the target is heard through its block and the result follows.
    floor->SetLocalTM(0, TransMatrix(Point3(0, 0, -1)));
    // The result at time 0 was 0 before the move, so -1 cannot come from an earlier evaluation.
    EXPECT_NEAR((s.Result().verts[0] * tm).z, -1.0f, 1e-5f);
}

// Runs one deformer directly and through a forwarding wrapper on equal meshes, then repeats the
// wrapped run with Escape pressed. Each run needs its own node because Deform changes the object
// in place.
TEST(ConformEvaluation, ParallelEqualsSerialAndACancelStopsWithinTenPoints) {
    INode* ball = MakeNode(Sphere(5, 24, 48), Matrix3::Identity, "Ball");
    MeshProcessingWrapper engine;
    Interval valid = FOREVER;
    ASSERT_TRUE(engine.Update({ball}, 0, valid, true, true));
    engine.Commit();
    ConformParams r;
    r.method = kMethodShrinkWrap;
    r.direction = kDirClosest;
    r.tm = r.objectTm = TransMatrix(Point3(0, 0, 8));
    r.inverseTm = r.inverseObjectTm = Inverse(r.tm);
    const Soup grid = conform_test::Grid(40, 6);
    r.numPoints = int(grid.verts.size());
    // Sized to the point count up front: entries are addressed by point index, and resizing during
    // a threaded run would move the storage under other threads.
    r.hitDistance.assign(grid.verts.size(), 0);
    r.selectionValue.assign(grid.verts.size(), 0);
    // Key presses and the cancel flag are process-wide. Anything left over from another test could
    // stop the first run early.
    ZarnSDK::Keyboard::Reset();
    CancelState::Reset();
    // Forwards Map and hides the wrapped deformer's own type, so Deform sees only a plain
    // Deformer. It holds a reference, so the wrapped deformer must outlive it.
    struct Serial : Deformer {
        const Deformer& inner;
        explicit Serial(const Deformer& d) : inner(d) {}
        Point3 Map(int i, Point3 p) const override { return inner.Map(i, p); }
    };
    // Hit distances end up in r itself, where the cancel check below reads them, so r has to stay
    // alive and in place for as long as the deformer is used.
    ShrinkWrapDeformer deformer(engine, r, false);
    INode* a = MakeNode(grid, Matrix3::Identity, "A");
    INode* b = MakeNode(grid, Matrix3::Identity, "B");
    Object* pa = a->GetObjectRef();
    Object* pbo = b->GetObjectRef();
    pa->Deform(&deformer, 0);
    Serial serial(deformer);
    pbo->Deform(&serial, 0);
    for (int i = 0; i < pa->NumPoints(); ++i)
        ASSERT_EQ(pa->GetPoint(i), pbo->GetPoint(i)) << i;

    // Escape with the host in front: noticed at the next tenth point, and it holds.
    CancelState::Reset();
    ZarnSDK::Keyboard::Press(VK_ESCAPE);
    INode* c = MakeNode(grid, Matrix3::Identity, "C");
    c->GetObjectRef()->Deform(&serial, 0);
    int mapped = 0;
    // r still holds the distances from the two full runs. The count can stay at ten or less only
    // if points reached after the cancel have their entries overwritten with 1e38.
    for (size_t i = 0; i < grid.verts.size(); ++i)
        mapped += r.hitDistance[i] != 1e38f ? 1 : 0;
    EXPECT_LE(mapped, 10);
    // Another application's window in front: no cancel.
    ZarnSDK::Keyboard::SetHostInFront(false);
    // A noticed cancel holds until it is reset, so without this the check below would still report
    // the earlier one.
    CancelState::Reset();
    ZarnSDK::Keyboard::Press(VK_ESCAPE);
    EXPECT_FALSE(CancelState::CheckCancel(0));
    ZarnSDK::Keyboard::Reset();
}

} // namespace
