/*
 * Runs the scene core from end to end: node hierarchy and transforms, keyed animation, shared
 * objects, selection, modifier stacks, user properties and reset. Small objects and modifiers with
 * one integer make it visible which object was changed, copied or freed. The fixture resets the
 * shared scene before and after each test and then expects that no test object is left alive, so
 * each test also checks ownership.
 */
#include "platform/zkernel/animate.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/coreinterfaces.h"
#include "platform/zkernel/inode.h"
#include "platform/zkernel/notify.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Number of Blobs alive, raised by the constructor and lowered by the destructor. A value above 0
// after a scene reset means that someone still holds an object or forgot to free it.
int g_liveObjects = 0;

// A geometric object with one number, enough to see what modifiers do to copies.
class Blob : public GeomObject {
public:
    Blob() { ++g_liveObjects; }
    ~Blob() override { --g_liveObjects; }
    Class_ID ClassID() override { return Class_ID(0xB10B, 1); }
    // The copy carries the number along and counts as a live object of its own until it is
    // deleted.
    ReferenceTarget* Clone() override {
        auto* copy = new Blob;
        copy->value = value;
        return copy;
    }
    int value = 1;
};

class Doubler : public Modifier {
public:
    Class_ID ClassID() override { return Class_ID(0xD0B, 2); }
    // Changes the object in place and assumes it is a Blob, so the evaluation has to pass a copy
    // if the base is to keep its value. The node is remembered so that a test can see which one
    // was evaluated.
    void ModifyObject(TimeValue, ModContext&, ObjectState* os, INode* node) override {
        static_cast<Blob*>(os->obj)->value *= 2;
        lastNode = node;
    }
    // Limits the result to ten ticks from the asked time, which gives the evaluated state a
    // validity that a test can recognise.
    Interval LocalValidity(TimeValue t) override { return Interval(t, t + 10); }
    INode* lastNode = nullptr;
};

// Together with Doubler this shows the order of the stack: 3 doubled and then raised gives 7, the
// other way round it would give 8.
class AddOne : public Modifier {
public:
    Class_ID ClassID() override { return Class_ID(0xADD, 1); }
    void ModifyObject(TimeValue, ModContext&, ObjectState* os, INode*) override {
        static_cast<Blob*>(os->obj)->value += 1;
    }
};

bool Near(const Point3& a, const Point3& b) {
    return (a - b).Length() < 1e-4f;
}

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override { core->ResetScene(); }
    // The count is read after the reset, because until then the nodes of the scene still hold
    // their objects.
    void TearDown() override {
        AnimateOff();
        core->ResetScene();
        EXPECT_EQ(g_liveObjects, 0);
    }
    // Makes a named node with a fresh Blob. It belongs to the scene, so tests don't free it.
    INode* Make(const MCHAR* name, INode* parent = nullptr) {
        INode* node = core->CreateObjectNode(new Blob);
        node->SetName(name);
        if (parent)
            parent->AttachChild(node, 0);
        return node;
    }
    Interface* core = GetCOREInterface();
};

} // namespace

TEST_F(SceneTest, HierarchyAndWorldTransforms) {
    INode* a = Make(u"A");
    INode* b = Make(u"B", a);
    INode* c = Make(u"C", b);
    a->SetLocalTM(0, TransMatrix(Point3(10, 0, 0)));
    // Points are multiplied from the left, so the rotation acts before the translation: (1, 0, 0)
    // turns to (0, 1, 0), moves to (0, 6, 0) and A's shift brings it to (10, 6, 0).
    b->SetLocalTM(0, RotateZMatrix(float(M_PI / 2)) * TransMatrix(Point3(0, 5, 0)));
    EXPECT_EQ(core->GetRootNode()->NumberOfChildren(), 1);
    EXPECT_EQ(b->GetParentNode(), a);
    EXPECT_EQ(core->GetINodeByName(u"C"), c);
    EXPECT_EQ(core->GetINodeByName(u"missing"), nullptr);

    // A point one unit along x of B turns to +y, moves by B's and A's translations.
    EXPECT_TRUE(Near(Point3(1, 0, 0) * b->GetNodeTM(0), Point3(10, 6, 0)));
    // C has no transform of its own, so it sits at B's origin: (0, 5, 0) plus (10, 0, 0).
    EXPECT_TRUE(Near(c->GetNodeTM(0).GetTrans(), Point3(10, 5, 0)));

    // Re-parenting keeps the world transform; cycles and the root are refused.
    const Matrix3 world = c->GetNodeTM(0);
    EXPECT_TRUE(a->AttachChild(c));
    EXPECT_EQ(b->NumberOfChildren(), 0);
    EXPECT_TRUE(c->GetNodeTM(0).Equals(world, 1e-4f));
    // C is a child of A by now, so putting A below C would close a loop.
    EXPECT_FALSE(c->AttachChild(a));
    EXPECT_FALSE(a->AttachChild(a));
    EXPECT_FALSE(a->AttachChild(core->GetRootNode()));

    // Deleting B's parent moves its children up, still in place.
    const Matrix3 bWorld = b->GetNodeTM(0);
    core->DeleteNode(a);
    EXPECT_EQ(b->GetParentNode(), core->GetRootNode());
    EXPECT_TRUE(b->GetNodeTM(0).Equals(bWorld, 1e-4f));
    // B and C were both children of A when it was deleted, so both land under the root, and of the
    // three objects only A's is gone.
    EXPECT_EQ(core->GetRootNode()->NumberOfChildren(), 2);
    EXPECT_EQ(g_liveObjects, 2);
}

TEST_F(SceneTest, ObjectOffsetPlacesTheObjectUnderThePivot) {
    INode* n = Make(u"N");
    n->SetNodeTM(0, TransMatrix(Point3(0, 0, 3)));
    n->SetObjOffsetPos(Point3(1, 0, 0));
    n->SetObjOffsetRot(QFromAngAxis(float(M_PI / 2), Point3(0, 0, 1)));
    n->SetObjOffsetScale(ScaleValue(Point3(2, 2, 2)));
    // Traced: (1, 0, 0) is scaled to (2, 0, 0), turned to (0, 2, 0) or (0, -2, 0), moved by the
    // offset to x = 1 and lifted by the pivot to z = 3.
    const Point3 p = Point3(1, 0, 0) * n->GetObjectTM(0);
    // Scaled to 2, turned about z by a quarter turn (either way), moved by the offset and the pivot.
    EXPECT_NEAR(std::fabs(p.y), 2.0f, 1e-4f);
    EXPECT_NEAR(p.x, 1.0f, 1e-4f);
    EXPECT_NEAR(p.z, 3.0f, 1e-4f);
    EXPECT_TRUE(n->GetObjTMAfterWSM(0).Equals(n->GetObjectTM(0), 0));
    // The offset moves only the object. The node's own transform stays where it was set.
    EXPECT_TRUE(n->GetNodeTM(0).Equals(TransMatrix(Point3(0, 0, 3)), 1e-6f));
}

TEST_F(SceneTest, KeyedTransformsAndVisibilityNarrowValidity) {
    INode* n = Make(u"N");
    {
        // Inside this scope, setting a value at a time makes a key, and the scope ends before the
        // values are read back.
        AnimateScope animate;
        n->SetNodeTM(0, TransMatrix(Point3(0, 0, 0)));
        n->SetNodeTM(160, TransMatrix(Point3(16, 0, 0)));
        n->SetVisibility(0, 1.0f);
        n->SetVisibility(160, 0.0f);
    }
    EXPECT_TRUE(n->IsAnimated());
    // The queries narrow the interval they are given, so it has to start at FOREVER again before
    // each one, or the last answer would leak into the next.
    Interval valid = FOREVER;
    // Time 80 is halfway between the keys at 0 and 160, hence x = 8. Between keys the value
    // changes with time, so it holds for that one tick.
    EXPECT_TRUE(Near(n->GetNodeTM(80, &valid).GetTrans(), Point3(8, 0, 0)));
    EXPECT_EQ(valid, Interval(80, 80));
    valid = FOREVER;
    // After the last key the value stays put, so it is valid from 160 onwards.
    n->GetNodeTM(400, &valid);
    EXPECT_EQ(valid, Interval(160, TIME_PosInfinity));
    valid = FOREVER;
    // A quarter of the way from 1 to 0 gives 1 - 40/160 = 0.75.
    EXPECT_FLOAT_EQ(n->GetVisibility(40, &valid), 0.75f);
    EXPECT_EQ(valid, Interval(40, 40));

    INode* still = Make(u"Still");
    valid = FOREVER;
    still->GetNodeTM(80, &valid);
    EXPECT_EQ(valid, FOREVER);
    EXPECT_FALSE(still->IsAnimated());
}

TEST_F(SceneTest, InstancesShareOneObject) {
    INode* a = Make(u"A");
    // The second node is given the object of the first, so no new Blob is made and the two are
    // instances.
    INode* b = core->CreateObjectNode(a->GetObjectRef());
    INode* other = Make(u"Other");
    INodeTab tab;
    ASSERT_NE(IInstanceMgr::GetInstanceMgr(), nullptr);
    EXPECT_EQ(IInstanceMgr::GetInstanceMgr()->GetInstances(*b, tab), 2u);
    EXPECT_EQ(tab[0], a);
    EXPECT_EQ(tab[1], b);
    EXPECT_EQ(IInstanceMgr::GetInstanceMgr()->GetInstances(*other, tab), 1u);

    // The answers follow the tree as it changes: another object, a move, a deletion.
    other->SetObjectRef(a->GetObjectRef());
    EXPECT_EQ(IInstanceMgr::GetInstanceMgr()->GetInstances(*a, tab), 3u);
    EXPECT_EQ(tab[2], other);
    // The order of the results follows the tree: with a moved below other, b comes first, then
    // other, then its child a.
    other->AttachChild(a);
    ASSERT_EQ(IInstanceMgr::GetInstanceMgr()->GetInstances(*a, tab), 3u);
    EXPECT_EQ(tab[0], b);
    EXPECT_EQ(tab[1], other);
    EXPECT_EQ(tab[2], a);
    // Deleting the parent leaves the child a in the scene, so a and b remain as instances.
    core->DeleteNode(other);
    EXPECT_EQ(IInstanceMgr::GetInstanceMgr()->GetInstances(*a, tab), 2u);

    EXPECT_EQ(g_liveObjects, 1); // other's own object went when it took a's
    core->DeleteNode(a);
    EXPECT_EQ(g_liveObjects, 1); // b still shows it
    core->DeleteNode(b);
    EXPECT_EQ(g_liveObjects, 0);
}

namespace {
int g_selectionNotices = 0;
void CountSelection(void*, NotifyInfo*) {
    ++g_selectionNotices;
}
} // namespace

TEST_F(SceneTest, SelectionAndNamedSetsFollowTheScene) {
    RegisterNotification(CountSelection, nullptr, NOTIFY_SELECTIONSET_CHANGED);
    g_selectionNotices = 0;
    INode* a = Make(u"A");
    INode* b = Make(u"B");
    core->SelectNode(a);
    // The second argument 0 adds to the selection, where the default would replace it.
    core->SelectNode(b, 0);
    EXPECT_EQ(core->GetSelNodeCount(), 2);
    EXPECT_TRUE(a->Selected());
    core->SelectNode(b); // replaces the selection
    EXPECT_EQ(core->GetSelNodeCount(), 1);
    EXPECT_FALSE(a->Selected());
    // One notice per call: select a, add b, replace by b. The replacement is told once, not as a
    // clearing and a selection.
    EXPECT_EQ(g_selectionNotices, 3);

    INodeTab both;
    both.AppendItem(a);
    both.AppendItem(b);
    auto* sets = INamedSelectionSetManager::GetInstance();
    ASSERT_NE(sets, nullptr);
    ASSERT_TRUE(sets->AddNewNamedSelSet(both, u"Pair"));
    // Node b is the only one selected, so deleting it empties the selection and sends the fourth
    // notice.
    core->DeleteNode(b); // leaves the selection and the set
    EXPECT_EQ(core->GetSelNodeCount(), 0);
    EXPECT_EQ(g_selectionNotices, 4);
    INodeTab members;
    ASSERT_TRUE(sets->GetNamedSelSetList(members, 0));
    ASSERT_EQ(members.Count(), 1);
    EXPECT_EQ(members[0], a);
    EXPECT_FALSE(sets->GetNamedSelSetList(members, 1));

    FPValue result;
    // The same set is asked through the function table: the function is found by name, takes the
    // index as a typed parameter and writes the name to result.
    FPParams first{FPValue::Int(0, TYPE_INDEX)};
    EXPECT_EQ(sets->Invoke(sets->FindFn(u"GetNamedSelSetName"), result, &first), FPS_OK);
    EXPECT_EQ(result.AsString(), WStr(u"Pair"));
    core->ResetScene();
    EXPECT_EQ(sets->GetNumNamedSelSets(), 0);
    // The registry knows nothing of the fixture, so the callback would go on counting in later
    // tests.
    UnRegisterNotification(CountSelection, nullptr);
}

TEST_F(SceneTest, DerivedObjectsApplyModifiersToACopy) {
    auto* base = new Blob;
    base->value = 3;
    // The stack refers to base, the node refers to the stack, and the scene reset in TearDown
    // frees the whole chain.
    IDerivedObject* stack = CreateDerivedObject(base);
    auto* doubler = new Doubler;
    stack->AddModifier(new AddOne);           // top
    stack->AddModifier(doubler, nullptr, -1); // bottom: runs first
    INode* n = core->CreateObjectNode(stack);
    // Index 0 is the top of the stack and the last to run. The position -1 put the doubler at the
    // bottom, which is index 1 here.
    ASSERT_EQ(stack->NumModifiers(), 2);
    EXPECT_EQ(stack->GetModifier(1), doubler);

    ObjectState os = n->EvalWorldState(20);
    ASSERT_NE(os.obj, nullptr);
    EXPECT_NE(os.obj, base);
    EXPECT_EQ(static_cast<Blob*>(os.obj)->value, 7); // (3 * 2) + 1
    EXPECT_EQ(base->value, 3);
    EXPECT_EQ(doubler->lastNode, n);
    // The evaluation ran at 20 and the doubler vouches for ten ticks, so the state holds from 20
    // to 30.
    EXPECT_EQ(os.Validity(20), Interval(20, 30));
    EXPECT_EQ(stack->FindBaseObject(), base);
    EXPECT_TRUE(stack->CanConvertToType(Class_ID(0xB10B, 1)));

    // A disabled modifier stays in the stack but is skipped, which leaves 3 + 1 = 4.
    doubler->DisableMod();
    EXPECT_EQ(static_cast<Blob*>(n->EvalWorldState(0).obj)->value, 4);
    Object* converted = stack->ConvertToType(0, Class_ID(0xB10B, 1));
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(static_cast<Blob*>(converted)->value, 4);
    converted->DeleteMe(); // the caller's copy
    // Index 0 is the adding modifier. With the doubler still disabled, nothing changes the base
    // value of 3.
    stack->DeleteModifier(0);
    EXPECT_EQ(static_cast<Blob*>(n->EvalWorldState(0).obj)->value, 3);
}

TEST_F(SceneTest, UserPropertiesByKey) {
    INode* n = Make(u"N");
    n->SetUserPropBuffer(u"MapChannel:3 = dirt\r\nother=1");
    WStr value;
    // Keys match without regard to case, and the spaces around the equals sign belong neither to
    // key nor to value.
    EXPECT_TRUE(n->GetUserPropString(u"mapchannel:3", value));
    EXPECT_EQ(value, WStr(u"dirt"));
    EXPECT_FALSE(n->GetUserPropString(u"missing", value));
    // The key matches "other=1" whatever its case, and that line is written anew with the given
    // spelling and spaced equals sign. An unknown key is appended as a new line, and the untouched
    // first line keeps its form.
    n->SetUserPropString(u"Other", u"2");
    n->SetUserPropString(u"new", u"x");
    WStr buffer;
    n->GetUserPropBuffer(buffer);
    EXPECT_EQ(buffer, WStr(u"MapChannel:3 = dirt\r\nOther = 2\r\nnew = x\r\n"));
}

namespace {
int g_resets = 0;
void CountReset(void*, NotifyInfo*) {
    ++g_resets;
}
} // namespace

TEST_F(SceneTest, ResetEmptiesTheScene) {
    Make(u"A");
    core->SetTime(480);
    core->SetAnimRange(Interval(160, 320));
    RegisterNotification(CountReset, nullptr, NOTIFY_SYSTEM_POST_RESET);
    core->ResetScene();
    // TearDown resets the scene once more, so the counter is taken out right after the reset under
    // test.
    UnRegisterNotification(CountReset, nullptr);
    EXPECT_EQ(g_resets, 1);
    EXPECT_EQ(core->GetRootNode()->NumberOfChildren(), 0);
    EXPECT_EQ(core->GetTime(), 0);
    // The default range is 100 frames of 160 ticks, so 0 to 16000.
    EXPECT_EQ(core->GetAnimRange(), Interval(0, 100 * GetTicksPerFrame()));
    // The end lies before the start, so the call leaves the range as it was.
    core->SetAnimRange(Interval(10, 5)); // refused
    EXPECT_EQ(core->GetAnimRange(), Interval(0, 16000));
    EXPECT_EQ(GetTicksPerFrame(), 160);
}
