/*
 * Exercises a parameter block built from one descriptor that mixes numbers, a string, references,
 * a table, a colour and a matrix. The fixture lets the descriptor construct the block on a fresh
 * owner for each test, then the tests read and write it by parameter id. They cover conversion
 * between kinds, keys and validity intervals, range limits, table sizes, held against watched
 * references, and saving and loading. Animate mode is shared between tests and decides whether a
 * set makes a key or a plain value, so it is switched on in short scopes and off again in the
 * teardown.
 */
#include "platform/zattrblocks/paramblock.h"

#include "platform/zkernel/animate.h"
#include "platform/zkernel/ioapi.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

enum { pRough, pCount, pName, pMap, pList, pStill, pWatch, pColor, pMatrix };

class TestDesc : public ClassDesc2 {
public:
    int IsPublic() override { return 1; }
    void* Create(BOOL) override { return nullptr; }
    const MCHAR* ClassName() override { return u"Test"; }
    SClass_ID SuperClassID() override { return MATERIAL_CLASS_ID; }
    Class_ID ClassID() override { return Class_ID(7, 7); }
    const MCHAR* Category() override { return u""; }
};

TestDesc g_desc;
// The definitions stand in the order of the id enum, so index and id agree: index 2 is pName.
// Inserting a definition in the middle shifts the indices the first test checks.
ParamBlockDesc2 g_block(
    0, u"params", 0, &g_desc, P_AUTO_CONSTRUCT, 0,
    {
        ParamDef(pRough, u"roughness", TYPE_FLOAT, P_ANIMATABLE).Default(0.5f).Range(0.0f, 1.0f),
        ParamDef(pCount, u"count", TYPE_INT, P_ANIMATABLE).Default(3),
        ParamDef(pName, u"label", TYPE_STRING).Default(u"none"),
        ParamDef(pMap, u"map", TYPE_REFTARG),
        ParamDef(pList, u"weights", TYPE_FLOAT | TYPE_TAB, P_VARIABLE_SIZE).TableSize(2).Default(1.0f),
        ParamDef(pStill, u"still", TYPE_FLOAT).Default(2.0f),
        ParamDef(pWatch, u"node", TYPE_INODE),
        ParamDef(pColor, u"tint", TYPE_RGBA, P_ANIMATABLE).Default(Color(0.5f, 0.5f, 0.5f)),
        ParamDef(pMatrix, u"placement", TYPE_MATRIX3),
    });

class Thing : public ReferenceTarget {
public:
    SClass_ID SuperClassID() override { return REF_TARGET_CLASS_ID; }
    // Takes the block that MakeAutoParamBlocks creates. Nothing else here fills the member, so
    // SetUp's check shows that the block arrives as reference 0.
    void SetReference(int i, ReferenceTarget* target) override {
        if (i == 0)
            block = static_cast<IParamBlock2*>(target);
    }
    RefHolder<IParamBlock2> block;
};

// Number of Target objects alive, which lets a test see that releasing the last reference really
// destroys the object.
int g_targets = 0;
class Target : public ReferenceTarget {
public:
    Target() { ++g_targets; }
    ~Target() override { --g_targets; }
    SClass_ID SuperClassID() override { return REF_TARGET_CLASS_ID; }
};

class ParamBlockTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_desc.MakeAutoParamBlocks(&thing);
        ASSERT_TRUE(thing.block);
        pb = thing.block.get();
    }
    // With animate mode left on, a later test's SetValue would make keys where it expects plain
    // values.
    void TearDown() override { AnimateOff(); }
    Thing thing;
    IParamBlock2* pb = nullptr;
};

} // namespace

TEST_F(ParamBlockTest, DescriptorAndTypedReads) {
    EXPECT_EQ(g_desc.GetParamBlockDescByID(0), &g_block);
    EXPECT_EQ(pb->GetOwner(), &thing);
    EXPECT_EQ(g_block.NameToIndex(u"ROUGHNESS"), 0);
    EXPECT_EQ(g_block.NameToIndex(u"missing"), -1);
    EXPECT_EQ(pb->IndextoID(2), pName);
    EXPECT_EQ(pb->GetParameterType(pList), TYPE_FLOAT | TYPE_TAB);

    Interval valid = FOREVER;
    float f = -1;
    int i = -1;
    WStr s;
    ASSERT_TRUE(pb->GetValue(pRough, 0, f, valid));
    EXPECT_FLOAT_EQ(f, 0.5f);
    // The float 0.5 reads as the integer 1, so the conversion rounds; cutting off the fraction
    // would give 0.
    ASSERT_TRUE(pb->GetValue(pRough, 0, i, valid)); // numbers convert
    EXPECT_EQ(i, 1);
    ASSERT_TRUE(pb->GetValue(pName, 0, s, valid));
    EXPECT_EQ(s, WStr(u"none"));
    EXPECT_EQ(valid, FOREVER);

    f = -1;
    EXPECT_FALSE(pb->GetValue(pName, 0, f, valid)); // another kind
    EXPECT_FALSE(pb->GetValue(99, 0, f, valid));    // unknown id
    // A single value has just entry 0, so table index 1 is refused.
    EXPECT_FALSE(pb->GetValue(pRough, 0, f, valid, 1));
    EXPECT_FLOAT_EQ(f, -1); // left alone
    EXPECT_FALSE(pb->SetValue(pName, 0, 3));
    EXPECT_FALSE(pb->SetValue(99, 0, 3));
    EXPECT_EQ(pb->GetInt(pCount), 3);
}

TEST_F(ParamBlockTest, AnimatedValuesInterpolateAndNarrowValidity) {
    {
        AnimateScope animate;
        ASSERT_TRUE(pb->SetValue(pRough, 0, 0.25f));
        ASSERT_TRUE(pb->SetValue(pRough, 100, 0.75f));
        ASSERT_TRUE(pb->SetValue(pStill, 50, 9.0f)); // not animatable: a value, not a key
    }
    EXPECT_EQ(pb->GetKeyCount(pRough), 2);
    EXPECT_EQ(pb->GetKeyTime(pRough, 1), 100);
    EXPECT_EQ(pb->GetKeyCount(pStill), 0);
    struct Case {
        TimeValue t;
        float value;
        Interval valid;
    };
    // Between the keys at 0 and 100 the value is linear: at 50 it is 0.25 + (0.75 - 0.25) * 50 /
    // 100 = 0.5, valid for that instant alone. Outside the keys the nearest one holds, so validity
    // runs without end up to 0 and from 100 onwards.
    const Case cases[] = {
        {-10, 0.25f, {TIME_NegInfinity, 0}},   {0, 0.25f, {TIME_NegInfinity, 0}},     {50, 0.5f, {50, 50}},
        {100, 0.75f, {100, TIME_PosInfinity}}, {500, 0.75f, {100, TIME_PosInfinity}},
    };
    for (const auto& c : cases) {
        Interval valid = FOREVER;
        float f = 0;
        ASSERT_TRUE(pb->GetValue(pRough, c.t, f, valid));
        EXPECT_FLOAT_EQ(f, c.value) << c.t;
        EXPECT_EQ(valid, c.valid) << c.t;
    }
    // A read narrows the interval it is given instead of overwriting it, so one interval can
    // collect the validity of several reads. Time 20 lies between two keys, which cuts 0 to 40
    // down to 20 alone.
    Interval valid(0, 40);
    float f = 0;
    pb->GetValue(pRough, 20, f, valid);
    EXPECT_EQ(valid, Interval(20, 20));
    pb->GetValue(pStill, 20, f, valid);
    EXPECT_FLOAT_EQ(f, 9.0f);

    // Setting outside animate mode replaces the keys.
    ASSERT_TRUE(pb->SetValue(pRough, 30, 0.1f));
    EXPECT_EQ(pb->GetKeyCount(pRough), 0);
    EXPECT_EQ(pb->GetValidity(pRough, 30), FOREVER);
}

TEST_F(ParamBlockTest, RangesClampAndNonFiniteValuesAreRefused) {
    ASSERT_TRUE(pb->SetValue(pRough, 0, 4.0f));
    EXPECT_FLOAT_EQ(pb->GetFloat(pRough), 1.0f);
    // The integer -2 is first accepted as a number for the float parameter, then clamped to the
    // lower bound 0.
    ASSERT_TRUE(pb->SetValue(pRough, 0, -2));
    EXPECT_FLOAT_EQ(pb->GetFloat(pRough), 0.0f);
    // Clamping cannot give NaN a place in the range, so the set fails and the earlier value 0
    // stays. Infinity is refused for the integer parameter as well.
    EXPECT_FALSE(pb->SetValue(pRough, 0, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_FALSE(pb->SetValue(pCount, 0, std::numeric_limits<float>::infinity()));
    EXPECT_FLOAT_EQ(pb->GetFloat(pRough), 0.0f);
}

TEST_F(ParamBlockTest, TablesGrowAndShrink) {
    EXPECT_EQ(pb->Count(pList), 2);
    // A parameter that is no table counts as one entry, an unknown id as none.
    EXPECT_EQ(pb->Count(pRough), 1);
    EXPECT_EQ(pb->Count(99), 0);
    EXPECT_FLOAT_EQ(pb->GetFloat(pList, 0, 1), 1.0f);
    // Append returns the index of the new entry: a table of two grows to three and the answer is
    // 2.
    EXPECT_EQ(pb->Append(pList), 2);
    ASSERT_TRUE(pb->SetValue(pList, 0, 7.0f, 2));
    EXPECT_FALSE(pb->SetValue(pList, 0, 7.0f, 3));
    // The arguments are the first entry and how many to remove. From 1, 1, 7 the first two go and
    // 7 moves to index 0.
    EXPECT_TRUE(pb->Delete(pList, 0, 2));
    EXPECT_EQ(pb->Count(pList), 1);
    EXPECT_FLOAT_EQ(pb->GetFloat(pList, 0, 0), 7.0f);
    // Two entries are asked for and one is left, so the whole deletion is refused rather than
    // shortened.
    EXPECT_FALSE(pb->Delete(pList, 0, 2));
    EXPECT_FALSE(pb->SetCount(pRough, 3)); // not a table
    EXPECT_FALSE(pb->SetCount(pList, -1));
}

TEST_F(ParamBlockTest, ReferencesAreHeldOrWatched) {
    auto* map = new Target;
    auto* node = new Target;
    // A TYPE_REFTARG parameter holds its target and counts as a dependent. A TYPE_INODE parameter
    // just watches, so the node's count stays 0 and the test may delete it directly.
    ASSERT_TRUE(pb->SetValue(pMap, 0, map));
    ASSERT_TRUE(pb->SetValue(pWatch, 0, node));
    EXPECT_EQ(map->NumDependents(), 1);
    EXPECT_EQ(node->NumDependents(), 0);

    // The clone holds the map as well, which makes two dependents, and watches the same node.
    std::unique_ptr<IParamBlock2> copy(static_cast<IParamBlock2*>(pb->Clone()));
    EXPECT_EQ(map->NumDependents(), 2);
    delete node; // the watched reference reads null from now on
    Interval valid = FOREVER;
    // Starts as a non-null pointer, so that reading null below proves the call wrote the result.
    ReferenceTarget* r = map;
    ASSERT_TRUE(copy->GetValue(pWatch, 0, r, valid));
    EXPECT_EQ(r, nullptr);
    copy.reset();
    ASSERT_TRUE(pb->SetValue(pMap, 0, static_cast<ReferenceTarget*>(nullptr)));
    EXPECT_EQ(g_targets, 0); // the last holder let the map go
}

TEST_F(ParamBlockTest, PointsAndColoursConvertAndInterpolate) {
    EXPECT_EQ(pb->GetColor(pColor), Color(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(pb->GetAColor(pColor), AColor(0.5f, 0.5f, 0.5f, 1.0f)); // read with alpha: opaque
    {
        AnimateScope animate;
        ASSERT_TRUE(pb->SetValue(pColor, 0, Color(0, 0, 0)));
        ASSERT_TRUE(pb->SetValue(pColor, 100, AColor(1, 0.5f, 0, 0.2f))); // the alpha is dropped
    }
    Interval valid = FOREVER;
    Point3 p;
    // Halfway from (0, 0, 0) to (1, 0.5, 0) each channel is interpolated by itself, giving (0.5,
    // 0.25, 0).
    ASSERT_TRUE(pb->GetValue(pColor, 50, p, valid));
    EXPECT_EQ(p, Point3(0.5f, 0.25f, 0));
    EXPECT_EQ(valid, Interval(50, 50));
    EXPECT_FALSE(pb->SetValue(pColor, 0, Point3(std::numeric_limits<float>::infinity(), 0, 0)));
    float f = 0;
    EXPECT_FALSE(pb->GetValue(pColor, 0, f, valid)); // a colour is no number

    const Matrix3 m = TransMatrix(Point3(1, 2, 3));
    ASSERT_TRUE(pb->SetValue(pMatrix, 0, m));
    EXPECT_EQ(pb->GetMatrix3(pMatrix), m);
    EXPECT_FALSE(pb->SetValue(pMatrix, 0, Point3(1, 2, 3)));
}

TEST_F(ParamBlockTest, SavedValuesKeysAndTargetsComeBackAndBrokenStreamsChangeNothing) {
    {
        AnimateScope animate;
        pb->SetValue(pRough, 0, 0.1f);
        pb->SetValue(pRough, 100, 0.9f);
    }
    pb->SetValue(pName, 0, u"saved");
    pb->SetCount(pList, 3);
    pb->SetValue(pList, 0, 7.0f, 2);
    pb->SetValue(pMatrix, 0, TransMatrix(Point3(4, 5, 6)));
    RefHolder<Target> map(new Target);
    pb->SetValue(pMap, 0, static_cast<ReferenceTarget*>(map.get()));
    // Just the map is held, so it is reference 0; values such as the string and the table do not
    // appear as references.
    ASSERT_EQ(pb->NumRefs(), 1);
    EXPECT_EQ(pb->GetReference(0), map.get());
    ZarnSDK::MemorySave save;
    ASSERT_EQ(pb->Save(&save), IO_OK);

    RefHolder<IParamBlock2> loaded(CreateParameterBlock2(&g_block, nullptr));
    ZarnSDK::MemoryLoad load(save.Bytes());
    ASSERT_EQ(loaded->Load(&load), IO_OK);
    // The map is handed back by hand after Load, in the slot it had in the saved block.
    loaded->SetReference(0, map.get());
    EXPECT_EQ(loaded->GetKeyCount(pRough), 2);
    // Comparing between the keys, at 50, checks the restored key times and values together.
    EXPECT_FLOAT_EQ(loaded->GetFloat(pRough, 50), pb->GetFloat(pRough, 50));
    EXPECT_EQ(loaded->GetStr(pName), WStr(u"saved"));
    EXPECT_EQ(loaded->Count(pList), 3);
    EXPECT_FLOAT_EQ(loaded->GetFloat(pList, 0, 2), 7.0f);
    EXPECT_EQ(loaded->GetMatrix3(pMatrix).GetTrans(), Point3(4, 5, 6));
    EXPECT_EQ(loaded->GetReference(0), map.get());

    // Cut anywhere, or a table count beyond what follows: refused, the block as it was.
    // (A cut between two chunks is a shorter stream, which loads what it holds.)
    int refused = 0;
    // Each cut loads into a new block, so the result of one attempt cannot hide damage done by
    // another.
    for (size_t cut = 1; cut < save.Bytes().size(); cut += 3) {
        RefHolder<IParamBlock2> fresh(CreateParameterBlock2(&g_block, nullptr));
        ZarnSDK::MemoryLoad part(std::vector<std::uint8_t>(save.Bytes().begin(), save.Bytes().begin() + long(cut)));
        if (fresh->Load(&part) != IO_ERROR)
            continue;
        ++refused;
        EXPECT_EQ(fresh->GetStr(pName), WStr(u"none")) << cut;
        EXPECT_EQ(fresh->GetKeyCount(pRough), 0) << cut;
    }
    // Keeps the loop from passing with hardly any refusals. It tries about a third of the lengths:
    // of 300 bytes it cuts 100 times, and more than 75 of those must fail.
    EXPECT_GT(refused, int(save.Bytes().size()) / 4);
    RefHolder<IParamBlock2> fresh(CreateParameterBlock2(&g_block, nullptr));
    auto huge = save.Bytes();
    // Makes the count far larger than the remaining bytes could fill; Load must report the error
    // and leave the defaults in place.
    huge[6 + 2 + 3] = 0x7F; // the first parameter's entry count
    ZarnSDK::MemoryLoad hugeLoad(huge);
    EXPECT_EQ(fresh->Load(&hugeLoad), IO_ERROR);
    EXPECT_EQ(fresh->GetStr(pName), WStr(u"none"));
}
