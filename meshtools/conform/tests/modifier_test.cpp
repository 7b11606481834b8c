// The modifier's shell, its targets and the "Conform" interface, the pick filter, undo, macro lines and
// the saved cache.

#include "meshtools/anchorset/sdkheaders/channel_containers.h"
#include "meshtools/conform/conform_mod.h"
#include "meshtools/conform/target_pick.h"
#include "meshtools/conform/tests/target_fixtures.h"
#include "platform/ZARNScrpt/macrorec.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/hold.h"
#include "platform/zkernel/ioapi.h"

#include "platform/zkernel/node_monitor.h"

#include <gtest/gtest.h>

namespace {

using conform_test::MakeNode;

// A node with a Conform modifier on its mesh.
struct Modified {
    INode* node;
    ConformMod* mod;
};

// Builds the node without targets. The tests add their own, so they can check how each one is
// accepted, recorded or undone.
Modified Apply(const conform_test::Soup& soup, const Matrix3& tm = Matrix3::Identity) {
    INode* node = MakeNode(soup, tm, "Plane");
    auto* mod = new ConformMod();
    IDerivedObject* derived = CreateDerivedObject(node->GetObjectRef());
    derived->AddModifier(mod);
    node->SetObjectRef(derived);
    return {node, mod};
}

// Calls the script interface at time 0 and expects the status FPS_OK. A refused request still has
// that status and answers false or null, so use this for refusals too, but call Invoke directly
// where a different status or an exception is expected.
FPValue Call(ConformMod* mod, int fid, std::initializer_list<FPValue> args = {}) {
    FPParams p(args);
    FPValue result;
    EXPECT_EQ(mod->Invoke(fid, 0, result, &p), FPS_OK);
    return result;
}

// Works on a modifier that sits on no node, so what it checks must hold without any evaluation.
TEST(ConformShell, DefaultsRangesAndClassData) {
    ConformMod mod;
    IParamBlock2* pb = mod.Block();
    ASSERT_NE(pb, nullptr);
    EXPECT_EQ(pb->GetInt(pb_method), 0);
    EXPECT_EQ(pb->GetInt(pb_shrinkDirection), 3);
    EXPECT_EQ(pb->GetInt(pb_axisDirection), 2);
    EXPECT_EQ(pb->GetFloat(pb_strength), 100.0f);
    EXPECT_EQ(pb->GetFloat(pb_volumeAmount), 100.0f);
    EXPECT_EQ(pb->GetFloat(pb_selectionAmount), 25.0f);
    EXPECT_EQ(pb->GetFloat(pb_selectionFalloff), 25.0f);
    EXPECT_EQ(pb->GetFloat(pb_pivotOffset), 0.0001f);
    for (ParamID on : {pb_offsetBlended, pb_betterNormals, pb_normalizeSelection, pb_clearSpecifiedNormals})
        EXPECT_EQ(pb->GetInt(on), 1) << on;
    EXPECT_EQ(pb->Count(pb_targets), 0);
    // Ranges: Offset stops at the single-precision value nearest 999999.9.
    const struct {
        ParamID id;
        float set, expected;
    } ranges[] = {{pb_offset, 2e6f, 999999.875f},     {pb_volumeAmount, 900, 500},
                  {pb_selectionFalloff, 2e4f, 10000}, {pb_strength, 150, 100},
                  {pb_adoptNormal, 150, 100},         {pb_selectionAmount, -5, 0}};
    // Each row writes a value outside the range and expects the nearest limit: 900 becomes 500, -5
    // becomes 0. Floats just below a million are 0.0625 apart, so 999999.9 is stored as
    // 999999.875, which is closer than 999999.9375.
    for (const auto& r : ranges) {
        pb->SetValue(r.id, 0, r.set);
        EXPECT_EQ(pb->GetFloat(r.id), r.expected) << r.id;
    }
    // Setting a parameter redraws the viewports once.
    const int before = GetCOREInterface()->RedrawCount();
    pb->SetValue(pb_strength, 0, 50.0f);
    EXPECT_EQ(GetCOREInterface()->RedrawCount(), before + 1);

    // The id is written out in numbers instead of taken from a constant, so an accidental change
    // to it fails here.
    EXPECT_EQ(mod.ClassID(), Class_ID(0x00000b00, 0x57da4442));
    EXPECT_EQ(mod.SuperClassID(), OSM_CLASS_ID);
    EXPECT_NE(mod.GetInterface(CONFORM_INTERFACE_ID), nullptr);
    EXPECT_EQ(ConformClassDescInstance().GetParamBlockDesc(0)->qt_maps, (std::vector<int>{0, 1}));
    EXPECT_EQ(mod.LocalValidity(0), FOREVER);
    mod.SetAFlag(A_MOD_BEING_EDITED);
    // The same call answered FOREVER just before. The editing flag alone must turn the validity to
    // NEVER.
    EXPECT_EQ(mod.LocalValidity(0), NEVER);
}

// A clone starts on no node, so a monitor copied along with it would go on watching the source's
// node. The test checks both sides: the clone has lost its monitor and cache, and the source has
// kept them.
TEST(ConformShell, CloneEmptiesTheClonesMonitorsAndTurnsTheCacheOff) {
    Modified m = Apply(conform_test::Grid(2, 2));
    // Evaluated once before the count, since the monitor is expected to exist by the time the
    // modifier has run on its node.
    m.node->EvalWorldState(0);
    ASSERT_EQ(m.mod->Block()->Count(pb_monitors), 1);
    // The block holds the monitor (and frees it with itself): watching the node is no dependency loop.
    ReferenceTarget* held = nullptr;
    Interval valid = FOREVER;
    ASSERT_TRUE(m.mod->Block()->GetValue(pb_monitors, 0, held, valid, 0));
    const auto* monitor = dynamic_cast<INodeTransformMonitor*>(held);
    ASSERT_NE(monitor, nullptr);
    EXPECT_EQ(monitor->GetNode(), m.node);
    // Turned on in the source first, so that the 0 found in the clone must come from cloning.
    m.mod->Block()->SetValue(pb_useCache, 0, 1);
    RefHolder<ReferenceTarget> copy(m.mod->Clone());
    auto* clone = dynamic_cast<ConformMod*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->Block()->Count(pb_monitors), 0);
    EXPECT_EQ(clone->Block()->GetInt(pb_useCache), 0);
    // The source keeps following its node's moves.
    EXPECT_EQ(m.mod->Block()->Count(pb_monitors), 1);
    EXPECT_EQ(m.mod->Block()->GetInt(pb_useCache), 1);
}

// Positions in this interface count from 0 over the valid targets only. A target whose node has
// been deleted keeps its table row but no longer has a position.
TEST(ConformTargets, ScriptInterfaceAnswers) {
    Modified m = Apply(conform_test::Grid(2, 2));
    INode* a = MakeNode(conform_test::OneTriangle(), Matrix3::Identity, "A");
    INode* b = MakeNode(conform_test::OneTriangle(), Matrix3::Identity, "B");
    INode* c = MakeNode(conform_test::OneTriangle(), Matrix3::Identity, "C");
    EXPECT_EQ(Call(m.mod, ConformMod::fnVersion).AsInt(), 1);
    for (INode* n : {a, b, c})
        EXPECT_TRUE(Call(m.mod, ConformMod::fnAppendTarget, {FPValue::Node(n)}).AsBool());
    // Twice, the modified node itself: refused, the list unchanged.
    EXPECT_FALSE(Call(m.mod, ConformMod::fnAppendTarget, {FPValue::Node(a)}).AsBool());
    EXPECT_FALSE(Call(m.mod, ConformMod::fnAppendTarget, {FPValue::Node(m.node)}).AsBool());
    EXPECT_EQ(Call(m.mod, ConformMod::fnTargetCount).AsInt(), 3);

    // B's node deleted: two valid targets, the second is C.
    GetCOREInterface()->DeleteNode(b);
    // The rows are now A, an empty one and C. The count skips the empty row, so position 1 means C
    // although C sits in the third row.
    EXPECT_EQ(Call(m.mod, ConformMod::fnTargetCount).AsInt(), 2);
    EXPECT_EQ(Call(m.mod, ConformMod::fnGetTarget, {FPValue::Int(1, TYPE_INDEX)}).AsNode(), c);
    // A position past the end answers null with the status still FPS_OK. The calls below treat -1
    // and 7 the same way and answer false.
    EXPECT_EQ(Call(m.mod, ConformMod::fnGetTarget, {FPValue::Int(5, TYPE_INDEX)}).AsNode(), nullptr);
    // Disabling position 1 reaches C, whatever table row it sits in.
    EXPECT_TRUE(Call(m.mod, ConformMod::fnDisableTarget, {FPValue::Int(1, TYPE_INDEX)}).AsBool());
    EXPECT_FALSE(Call(m.mod, ConformMod::fnIsTargetEnabled, {FPValue::Int(1, TYPE_INDEX)}).AsBool());
    EXPECT_TRUE(Call(m.mod, ConformMod::fnIsTargetEnabled, {FPValue::Int(0, TYPE_INDEX)}).AsBool());
    EXPECT_FALSE(Call(m.mod, ConformMod::fnEnableTarget, {FPValue::Int(-1, TYPE_INDEX)}).AsBool());
    EXPECT_FALSE(Call(m.mod, ConformMod::fnRemoveTarget, {FPValue::Int(7, TYPE_INDEX)}).AsBool());
    EXPECT_TRUE(Call(m.mod, ConformMod::fnRemoveTarget, {FPValue::Int(0, TYPE_INDEX)}).AsBool());
    // With A removed, C moves up from position 1 to 0. Scripts cannot hold on to a position across
    // a removal.
    EXPECT_EQ(Call(m.mod, ConformMod::fnGetTarget, {FPValue::Int(0, TYPE_INDEX)}).AsNode(), c);

    macroRecorder->Clear();
    Call(m.mod, ConformMod::fnRemoveAllTargets);
    EXPECT_EQ(Call(m.mod, ConformMod::fnTargetCount).AsInt(), 0);
    // The second call finds the list already empty and must still succeed. Neither call may leave
    // a macro line.
    Call(m.mod, ConformMod::fnRemoveAllTargets);
    EXPECT_TRUE(macroRecorder->Lines().empty());

    FPValue result;
    // An unknown function id is reported through the status, while a known function called without
    // its argument throws, as checked next.
    EXPECT_EQ(m.mod->Invoke(9, 0, result, nullptr), FPS_NO_SUCH_FUNCTION);
    FPParams none;
    EXPECT_THROW(m.mod->Invoke(ConformMod::fnGetTarget, 0, result, &none),
                 ZarnSDK::Util::OutOfRangeException);
}

// Drives the pick mode through its shared instance, which has to be given the modifier before it
// can filter. Each pick must form one undo step and one macro line.
TEST(ConformTargets, PicksFilterAddInTheirOwnUndoStepsAndRecordLines) {
    Modified m = Apply(conform_test::Grid(2, 2));
    INode* ball = MakeNode(conform_test::OneTriangle(), Matrix3::Identity, "Ball");
    INode* odd = MakeNode(conform_test::OneTriangle(), Matrix3::Identity, "Odd \"name\"");
    TargetPickItem& pick = TargetPickItem::Instance();
    pick.SetModifier(m.mod);
    EXPECT_FALSE(pick.Filter(nullptr));
    EXPECT_FALSE(pick.Filter(m.node)); // depends on the modifier
    EXPECT_TRUE(pick.Filter(ball));

    macroRecorder->Clear();
    // Starts from an empty undo history, so the count of 2 below covers just the two picks.
    theHold.Reset();
    ViewExp view;
    for (INode* n : {ball, odd}) {
        view.SetClosestHit(n);
        EXPECT_FALSE(pick.Pick(GetCOREInterface(), &view)); // keeps picking
    }
    EXPECT_FALSE(pick.Filter(ball)); // a target already
    EXPECT_EQ(m.mod->CountTargets(), 2);
    EXPECT_EQ(theHold.UndoCount(), 2);
    ASSERT_EQ(macroRecorder->Lines().size(), 2u);
    EXPECT_EQ(macroRecorder->Lines()[0], WStr(u"$.modifiers[#Conform].AppendTarget $Ball"));
    // A name that needs quoting is quoted as a script name literal.
    EXPECT_EQ(macroRecorder->Lines()[1], WStr(u"$.modifiers[#Conform].AppendTarget $'Odd \"name\"'"));

    // Undo takes back only the second pick, so the count goes from 2 to 1, and redo restores it.
    ASSERT_TRUE(theHold.Undo());
    EXPECT_EQ(m.mod->CountTargets(), 1);
    ASSERT_TRUE(theHold.Redo());
    EXPECT_EQ(m.mod->CountTargets(), 2);

    // With the first target's node gone, removing both rows records their positions among the valid
    // targets + 1 (not their table positions), the last row first.
    INode* third = MakeNode(conform_test::OneTriangle(), Matrix3::Identity, "Third");
    // Gives three rows: Ball, the quoted name and Third. Deleting Ball's node next empties the
    // first row, which leaves two valid targets in a table of three.
    m.mod->AddTarget(third, false);
    GetCOREInterface()->DeleteNode(ball);
    ASSERT_EQ(m.mod->CountTargets(), 2);
    ASSERT_EQ(m.mod->Block()->Count(pb_targets), 3);
    macroRecorder->Clear();
    // One bit for each valid target, not for each table row, hence 2 and not 3.
    BitArray rows(2);
    rows.SetAll();
    m.mod->RemoveTargets(rows, true);
    // No bit stands for the empty row, yet it must go as well, or the table would keep a row that
    // no position reaches.
    EXPECT_EQ(m.mod->Block()->Count(pb_targets), 0);
    ASSERT_EQ(macroRecorder->Lines().size(), 2u);
    // Recorded from the last position down so that the lines replay correctly. Removing 1 first
    // would move the other target to position 1, and the line for 2 would then find nothing.
    // Script positions count from 1.
    EXPECT_EQ(macroRecorder->Lines()[0], WStr(u"$.modifiers[#Conform].RemoveTarget 2"));
    EXPECT_EQ(macroRecorder->Lines()[1], WStr(u"$.modifiers[#Conform].RemoveTarget 1"));
}

// Saves one cache and loads it back, then feeds the loader damaged streams. Each of those has to
// end in IO_ERROR.
TEST(ConformCache, SavedChunksLoadBackAndBadChunksAreErrors) {
    ConformMod mod;
    ConformModData data;
    data.cachedPoints = {Point3(1, 2, 3), Point3(4, 5, 6)};
    data.cachedSelection = {0.5f, 1.0f};
    data.cachedSelectionKind = 2;
    ZarnSDK::MemorySave save;
    ASSERT_EQ(mod.SaveLocalData(&save, &data), IO_OK);
    {
        ZarnSDK::MemoryLoad load(save.Bytes());
        LocalModData* ld = nullptr;
        ASSERT_EQ(mod.LoadLocalData(&load, &ld), IO_OK);
        auto* back = static_cast<ConformModData*>(ld);
        EXPECT_EQ(back->cachedPoints, data.cachedPoints);
        EXPECT_EQ(back->cachedSelection, data.cachedSelection);
        EXPECT_EQ(back->cachedSelectionKind, 2);
        // The loader allocates the data and hands it to the caller, who frees it through
        // DeleteThis.
        ld->DeleteThis();
    }
    // A count that does not match the chunk, a huge count, a negative one (of points or of selection
    // values), a truncated stream: errors, no crash.
    auto stream = [](std::int32_t count, size_t floats, USHORT countChunk = 0x2010,
                     USHORT valuesChunk = 0x2020) {
        // Writes a count chunk followed by a chunk of floats, without making the two agree. A
        // point takes three floats, so a count of 3 needs 9 of them.
        ZarnSDK::MemorySave s;
        ULONG w = 0;
        s.BeginChunk(countChunk);
        s.Write(&count, 4, &w);
        s.EndChunk();
        s.BeginChunk(valuesChunk);
        std::vector<float> values(floats, 1.0f);
        s.Write(values.data(), ULONG(values.size() * 4), &w);
        s.EndChunk();
        return s.Bytes();
    };
    std::vector<std::uint8_t> truncated = save.Bytes();
    // Five bytes is not a whole number of four-byte values, so the data breaks off in the middle
    // of one.
    truncated.resize(truncated.size() - 5);
    // In the first stream 6 floats make 2 points where 3 are declared; in the third they make 2
    // where 1 is declared. With 0x7FFFFFFF points the byte size no longer fits in 32 bits.
    for (const auto& bytes : {stream(3, 6), stream(0x7FFFFFFF, 3), stream(1, 6), stream(-1, 3), stream(-1, 0),
                              stream(-1, 1, 0x2040, 0x2050), truncated}) {
        ZarnSDK::MemoryLoad load(bytes);
        LocalModData* ld = nullptr;
        EXPECT_EQ(mod.LoadLocalData(&load, &ld), IO_ERROR);
        // A failed load may still have handed over an object, so it is freed whenever the pointer
        // was set.
        if (ld)
            ld->DeleteThis();
    }
}

TEST(SdkHeaders, ChannelContainersReleaseTheirSharesLastFirst) {
    // Declared before every Tracked object, so it is destroyed after them. Their destructors write
    // to it, including the shared one's at the end of the test.
    std::vector<int> order;
    struct Tracked : ZarnSDK::ChannelData {
        Tracked(std::vector<int>& o, int i) : out(o), id(i) {}
        ~Tracked() override { out.push_back(id); }
        std::vector<int>& out;
        int id;
    };
    { ZarnSDK::MNChannelContainer empty(nullptr); }
    // The test keeps its own share, so id 99 must not show up in the order when the container lets
    // go of it.
    auto shared = std::make_shared<Tracked>(order, 99);
    {
        ZarnSDK::MeshChannelContainer c(nullptr);
        for (int i = 0; i < 6; ++i)
            c.channels[i] = std::make_shared<Tracked>(order, i);
        // Drops the last handle to object 2, which is destroyed here, before the container. That
        // puts 2 at the front; the container then releases 5, 4, 3, skips the shared object, and
        // ends with 1 and 0.
        c.channels[2] = shared;
    }
    // The replaced handle's object went at once; the shared one survives.
    EXPECT_EQ(order, (std::vector<int>{2, 5, 4, 3, 1, 0}));
    {
        ZarnSDK::MNChannelContainer c(nullptr);
        for (int i = 0; i < 4; ++i)
            c.channels[i] = std::make_shared<Tracked>(order, 10 + i);
    }
    // The first six entries belong to the mesh container checked above. The four new ones must
    // again appear from the last channel to the first.
    EXPECT_EQ(std::vector<int>(order.begin() + 6, order.end()), (std::vector<int>{13, 12, 11, 10}));
    VertexNormalsControl control;
    EXPECT_TRUE(control.enabled);
    EXPECT_EQ(control.callbacks.Count(), 0);
}

} // namespace
