// Custom attributes and object attributes of nodes: how they are collected, named, skipped and
// written, and how the script interface reads them.

#include "cachewrite/custom_attributes.h"
#include "cachewrite/export_options.h"
#include "cachewrite/object_attributes.h"
#include "cachewrite/run_state.h"
#include "cachewrite/tests/shape_export.h"
#include "cachewrite/tests/test_scene.h"

#include "platform/ZARNScrpt/script.h"
#include "platform/alembic/Alembic/AbcCoreOgawa/All.h"
#include "platform/alembic/Alembic/AbcGeom/All.h"
#include "platform/alembic/reader/archive_reader.h"
#include "platform/zkernel/inode.h"

namespace cachewrite {
namespace {

using namespace Alembic::AbcGeom;

// Gives each test default export options and an empty listener. Both are global, so an option
// switched off or a warning logged by one test would otherwise show up in the next.
class Attributes : public cachewrite_test::HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        GetExportOptions() = ZarnAlembicOptions{};
        the_listener.Clear();
    }
    // The converted name is a temporary that lives until the end of this full expression. Keeping
    // only its data() pointer for a later statement would leave it dangling.
    INode* Node(const char* name) { return GetCOREInterface()->GetINodeByName(WStr::FromUTF8(name).data()); }
    std::string File() const { return (Dir() / "attributes.abc").string(); }
};

// A mesh node with attributes on its base object and on a modifier.
constexpr const char* kScene = R"({
  "meshes": {"tri": {"vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0,1,2]]},
             "tri2": {"vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0,1,2]]}},
  "nodes": [
    {"name": "A", "mesh": "tri",
     "customAttributes": [
       {"name": "base", "params": [
         {"name": "speed", "localName": "Speed", "type": "float", "value": 1},
         {"name": "pos", "type": "point3", "value": [1, 2, 3]},
         {"name": "on", "type": "bool", "value": true},
         {"name": "ratio", "type": "point2", "value": [1, 2]},
         {"name": "hidden", "type": "int", "flags": ["transient"]},
         {"name": "table", "type": "float", "table": 2, "value": [4, 5]},
         {"name": "ref", "type": "reftarg"},
         {"name": "who", "type": "node", "value": "B"}]},
       {"name": "ramp", "block": "optionsP", "params": [{"name": "rampOn", "type": "bool", "value": true}]},
       {"name": "alembic_geom_attributes", "params": [
         {"name": "w", "type": "float", "value": {"keys": [[0, 1], [2, 3]]}},
         {"name": "w", "type": "int", "value": {"keys": [[0, 1], [2, 3]]}}]},
       {"name": "alembic_modifier_attributes", "params": [{"name": "m", "type": "float", "value": 9}]}],
     "modifiers": [{"class": "Carrier", "customAttributes": [
       {"name": "mod", "params": [{"name": "dup", "type": "float"}, {"name": "mm", "type": "frgba", "value": [1, 2, 3, 4]}],
        "controllers": [{"name": "spin", "type": "matrix3", "value": [[1,0,0],[0,1,0],[0,0,1],[5,6,7]]}]}]}]},
    {"name": "B", "mesh": "tri2", "customAttributes": [{"name": "b", "params": [{"name": "dup", "type": "float"}]}]}
  ]})";

// Only node A is given to the holder. B also has an attribute called "dup", but that does not
// count as a duplicate, so A's modifier list keeps its own.
TEST_F(Attributes, TheHolderRoutesNamesAndSkipsAsTheHostHasThem) {
    LoadSceneText(kScene);
    CustomAttributeHolder h;
    h.SetNode(Node("A"));
    auto names = [&](int location) {
        std::vector<std::string> out;
        for (int i = 0; i < h.Count(location); ++i)
            out.push_back(h.Name(location, i).ToUTF8());
        return out;
    };
    // The modifier's attributes first, then the base object's own block routed by its name.
    EXPECT_EQ(names(kModifierLocation), (std::vector<std::string>{"dup", "mm", "spin", "m"}));
    // Transient, unsupported types and the "optionsP" ramp switch are left out; tables stay.
    EXPECT_EQ(names(kXformLocation), (std::vector<std::string>{"Speed", "pos", "on", "table", "who"}));
    // Two attributes of one name inside the same location both stay in the list; the clash is
    // settled later, when they are written.
    EXPECT_EQ(names(kGeomLocation), (std::vector<std::string>{"w", "w"}));
    // Index 0 was declared as "speed" with the local name "Speed", and the list shows the local
    // name.
    EXPECT_EQ(h.ValueType(kXformLocation, 0), kFloatType);
    // "spin" comes from the modifier's controllers, not from a parameter block, and follows the
    // block parameters in the same list.
    EXPECT_EQ(h.ValueType(kModifierLocation, 2), kMatrix3Type);
    // A node parameter reads as a string: the name of the node it points to.
    EXPECT_EQ(h.GetString(kXformLocation, 4, 0).ToUTF8(), "B");
    // Row 3 is the last of the four rows in the scene text, the translation.
    EXPECT_EQ(h.GetMatrix3(kModifierLocation, 2, 0).GetRow(3), Point3(5, 6, 7));
    EXPECT_EQ(h.GetPoint4(kModifierLocation, 1, 0), Point4(1, 2, 3, 4));
    EXPECT_TRUE(h.GetBool(kXformLocation, 2, 0));
    // "w" has keys at frames 0 and 2 with different values, while "Speed" is a constant.
    EXPECT_TRUE(h.IsAnimated(kGeomLocation, 0));
    EXPECT_FALSE(h.IsAnimated(kXformLocation, 0));
    // Out of range: the fixed answers.
    EXPECT_EQ(h.Name(kXformLocation, 5).ToUTF8(), "ERROR");
    EXPECT_EQ(h.ValueType(kXformLocation, 5), kErrorType);
    EXPECT_EQ(h.ParamType(kXformLocation, -1), 255);
    EXPECT_EQ(h.GetString(kGeomLocation, 9, 0).ToUTF8(), "ERROR");
    EXPECT_TRUE(h.GetMatrix3(kGeomLocation, 9, 0).IsIdentity());
    // The reads past the end have not added entries or otherwise changed the list's length.
    EXPECT_EQ(h.Count(kXformLocation), 5);
    // A null node is accepted and leaves an empty list.
    CustomAttributeHolder none;
    none.SetNode(nullptr);
    EXPECT_EQ(none.Count(kXformLocation), 0);
}

// "Speed" is a float on the base object and an int on the modifier. The name alone decides: both
// entries go, whatever their types, and neither location wins.
TEST_F(Attributes, NamesInBothListsAreRemovedWithAWarningEach) {
    LoadSceneText(R"({"meshes": {"tri": {"vertices": [[0,0,0],[1,0,0],[0,1,0]], "faces": [[0,1,2]]}},
      "nodes": [{"name": "A", "mesh": "tri",
        "customAttributes": [{"name": "x", "params": [{"name": "Speed", "type": "float"}, {"name": "keep", "type": "float"}]}],
        "modifiers": [{"class": "Carrier", "customAttributes": [{"name": "y", "params": [{"name": "Speed", "type": "int"}]}]}]}]})");
    CustomAttributeHolder h;
    h.SetNode(Node("A"));
    EXPECT_EQ(h.Count(kModifierLocation), 0);
    // ASSERT stops here on a wrong count, because the name at index 0 means nothing without an
    // entry.
    ASSERT_EQ(h.Count(kXformLocation), 1);
    EXPECT_EQ(h.Name(kXformLocation, 0).ToUTF8(), "keep");
    const std::string said = the_listener.Text().ToUTF8();
    const std::string warning = "Cannot export duplicate custom attribute [Speed] for object [A]\n";
    // One warning comes for each removed entry, so the same line appears twice. Comparing the
    // whole text also fails the test on any further message.
    EXPECT_EQ(said, warning + warning);
}

// Writes the attributes at ticks 0, 160 and 320, which are frames 0, 1 and 2 of the scene's keys,
// then reads the file back to compare sample counts, metadata and values.
TEST_F(Attributes, StaticAttributesHoldOneSampleAndAnimatedOnesOneASample) {
    LoadSceneText(kScene);
    {
        // The inner scope destroys the archive before the file is opened for reading; an Ogawa
        // archive is only finished when its writer goes away.
        OArchive archive(Alembic::AbcCoreOgawa::WriteArchive(), File());
        // The writers take their time sampling from the run state, so the index has to be set
        // there before the first property is made.
        CurrentRun().timeSamplingIndex = archive.addTimeSampling(TimeSampling(1.0 / 30, 0.0));
        OXform xform(archive.getTop(), "A", CurrentRun().timeSamplingIndex);
        OCompoundProperty user = xform.getSchema().getUserProperties();
        // The tables live outside the loop so that what one write records is there for the next
        // sample. Both writers get the same user properties, which is why one lookup below finds
        // the attributes of every location.
        CustomAttributeTable xformTable, geomTable;
        for (TimeValue t : {0, 160, 320}) {
            WriteTransformCustomAttributes(user, Node("A"), t, xformTable);
            WriteShapeCustomAttributes(user, Node("A"), t, geomTable);
        }
    }
    const abcread::Archive a(File());
    cachewrite_test::ExpectWellSampled(a);
    const abcread::Object& o = *a.object("/A");
    const auto prop = [&](const char* name) {
        return o.property(std::string(".xform/.userProperties/") + name);
    };
    // Written three times, yet a constant attribute holds a single sample.
    EXPECT_EQ(prop("Speed")->numSamples, 1u);
    EXPECT_EQ(prop("Speed")->metaDataMap.at("zarn_a_uihint"), "0");
    EXPECT_EQ(prop("pos")->metaDataMap.at("interpretation"), "point");
    EXPECT_EQ(prop("mm")->metaDataMap.at("interpretation"), "rgba");
    EXPECT_EQ(prop("spin")->metaDataMap.at("interpretation"), "matrix");
    EXPECT_EQ(prop("spin")->metaDataMap.at("zarn_a_uihint"), "0");
    // "m" sits on the base object, but its block name routes it to the modifier location, and the
    // mark follows the location.
    EXPECT_EQ(prop("m")->metaDataMap.at("zarn_modifier_attribute"), "true");
    // The table holds 4 and 5; only its first entry reaches the file.
    EXPECT_EQ(prop("table")->values<float>(0), std::vector<float>{4.0f});
    // Two geom attributes of one name: the first keeps the property (a sample a write), the second,
    // of another type, is skipped with one warning.
    EXPECT_EQ(prop("w")->numSamples, 3u);
    // The keys run from 1 at frame 0 to 3 at frame 2, so the sample at tick 160, frame 1, lies
    // halfway at 2.
    EXPECT_EQ(prop("w")->values<float>(1), std::vector<float>{2.0f});
    const std::string said = the_listener.Text().ToUTF8();
    // The first place of the full message equals the last place of its opening words only when the
    // warning was given once, although the skipped attribute came up at three samples.
    EXPECT_EQ(
        said.find(
            "Cannot export custom attribute [w] for object [A]: a property of that name holds another type"),
        said.rfind("Cannot export custom attribute [w]"));
    // Needed beside the comparison above: with no warning at all, both searches would return npos
    // and compare equal.
    EXPECT_NE(said.find("[w]"), std::string::npos);
}

TEST_F(Attributes, NoCustomAttributesWhenTheOptionIsOff) {
    LoadSceneText(kScene);
    // The option is read when the attributes are written, so it can be changed after the scene is
    // loaded. SetUp restores the default for the next test.
    GetExportOptions().ExportCustomAttributes = false;
    {
        OArchive archive(Alembic::AbcCoreOgawa::WriteArchive(), File());
        OXform xform(archive.getTop(), "A");
        CustomAttributeTable table;
        WriteTransformCustomAttributes(xform.getSchema().getUserProperties(), Node("A"), 0, table);
    }
    const abcread::Archive a(File());
    cachewrite_test::ExpectWellSampled(a);
    EXPECT_FALSE(a.object("/A")->property(".xform/.userProperties/Speed"));
}

// Layer and node disagree on purpose: the layer is not renderable and is see-through, while the
// node leaves both at their defaults and has its by-layer switches on. A value read from the wrong
// one of the two therefore shows.
constexpr const char* kNodeScene = R"({
  "layers": {"L": {"hidden": false, "properties": {"renderable": false, "seeThrough": true, "motionBlur": {"keys": [[0, 1], [3, 0]]}}}},
  "nodes": [
    {"name": "N", "hidden": true, "layer": "L", "userProperties": {"k": "v"},
     "attributes": {"frozen": true, "objectId": 42, "renderByLayer": true, "displayByLayer": true,
                    "motionBlurMultiplier": 2.5, "motionBlurType": "image", "neverDegrade": true,
                    "showFrozenWithMaterial": true, "visibleToCamera": false}}]})";

// Reading the list has to turn the node's by-layer switches off for a while, so the test checks
// both the values collected and the state the node is left in.
TEST_F(Attributes, ObjectAttributesAreReadWithoutTheLayerAndTheFlagsComeBack) {
    LoadSceneText(kNodeScene);
    INode* n = Node("N");
    ObjectAttributeList list;
    list.SetNode(n);
    // With 27 attributes the valid indices are 0 to 26, which makes 27 the first one out of range
    // below.
    ASSERT_EQ(list.Count(), 27);
    const auto at = [&](const char* name) -> const ObjectAttribute& {
        for (int i = 0; i < list.Count(); ++i)
            if (list.GetAttribute(i).Name().ToUTF8() == name)
                return list.GetAttribute(i);
        // ADD_FAILURE records the missing name and carries on; an ASSERT cannot be used here
        // because it returns void from a lambda that has to return a reference. Index 99 then
        // yields the default attribute.
        ADD_FAILURE() << name;
        return list.GetAttribute(99);
    };
    EXPECT_TRUE(at("Hide").GetBool());
    EXPECT_TRUE(at("Freeze").GetBool());
    // Read with the by-layer switches off: the node's own properties, not the layer's.
    EXPECT_TRUE(at("Renderable").GetBool());
    // The layer says true here; false is the node's own value.
    EXPECT_FALSE(at("SeeThrough").GetBool());
    // The two switches are reported as the node had them, not in the off state used during the
    // reading.
    EXPECT_TRUE(at("DisplayByLayer").GetBool());
    EXPECT_TRUE(at("RenderingByLayer").GetBool());
    EXPECT_FALSE(at("MotionBlurByLayer").GetBool());
    // The scene sets "showFrozenWithMaterial", and this attribute is its opposite, so true there
    // reads as false here.
    EXPECT_FALSE(at("ShowFrozenInGray").GetBool());
    EXPECT_TRUE(at("NeverDegrade").GetBool());
    EXPECT_FALSE(at("VisibleToCamera").GetBool());
    EXPECT_FLOAT_EQ(at("MotionBlurMultiplier").GetFloat(), 2.5f);
    EXPECT_EQ(at("MotionBlurType").GetInt(), MOTION_BLUR_IMAGE);
    EXPECT_EQ(at("ObjectID").GetULong(), 42u);
    // User properties come as one text buffer, a "key = value" line for each, ended by a carriage
    // return and a line feed.
    EXPECT_EQ(at("UserPropBuffer").GetString().ToUTF8(), "k = v\r\n");
    // A getter of another type gives its zero; out of range, the default attribute.
    EXPECT_EQ(at("ObjectID").GetFloat(), 0.0f);
    EXPECT_EQ(list.GetAttribute(27).Type(), kErrorType);
    EXPECT_TRUE(list.GetAttribute(-1).Name().isNull());
    // The switches are as before, and the node answers with its layer again.
    EXPECT_TRUE(n->LayerProperties().GetRenderByLayer());
    EXPECT_TRUE(n->LayerProperties().GetDisplayByLayer());
    EXPECT_FALSE(n->Renderable());
    // The layer's see-through value is back, where the list above gave the node's own false.
    EXPECT_TRUE(n->GetXRayMtl());
}

// Writes the node's properties at two times, and its material face sets at two mesh samples, to
// tell apart what is stored once from what follows the run's sampling.
TEST_F(Attributes, NodePropertiesAreWrittenOnceAsTheirOptionsAsk) {
    LoadSceneText(kNodeScene);
    INode* n = Node("N");
    {
        OArchive archive(Alembic::AbcCoreOgawa::WriteArchive(), File());
        CurrentRun().timeSamplingIndex = archive.addTimeSampling(TimeSampling(1.0 / 30, 0.0));
        OXform xform(archive.getTop(), "N", CurrentRun().timeSamplingIndex);
        OCompoundProperty user = xform.getSchema().getUserProperties();
        for (TimeValue t : {0, 160}) {
            // The node is hidden at tick 0 and shown at tick 160. The file must still say hidden,
            // since only the first write counts.
            n->Hide(t == 0);
            WriteObjectAttributes(user, n);
        }
        WriteLayerNameProperty(user, n);
        WriteObjectIdProperty(user, n);
        WriteMaterialNameProperty(user, n);
        // From here on the same node is written under "Other" with the option off, so only the
        // option can explain the difference between the two objects.
        GetExportOptions().ExportObjectAttributes = false;
        OXform other(archive.getTop(), "Other", CurrentRun().timeSamplingIndex);
        WriteObjectAttributes(other.getSchema().getUserProperties(), n);

        OPolyMesh mesh(xform, "NShape", CurrentRun().timeSamplingIndex);
        const std::vector<V3f> p{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
        mesh.getSchema().set(
            OPolyMeshSchema::Sample(p, std::vector<int32_t>{0, 1, 2, 1, 3, 2}, std::vector<int32_t>{3, 3}));
        // The map goes from material id to face indices: face 0 has id 1 and face 1 has id 3.
        WriteMaterialIdProperty(mesh.getSchema(), {{1, {0}}, {3, {1}}});
        // The mesh gets its second sample as a repeat of the first, and the face sets are written
        // again so that their sample count keeps up with it.
        mesh.getSchema().setFromPrevious();
        WriteMaterialIdProperty(mesh.getSchema(), {{1, {0}}, {3, {1}}});
    }
    const abcread::Archive a(File());
    cachewrite_test::ExpectWellSampled(a);
    const abcread::Object& o = *a.object("/N");
    const abcread::Property* attrs = o.property(".xform/.userProperties/Zarn_ObjectAttribute");
    ASSERT_TRUE(attrs);
    EXPECT_EQ(attrs->children.size(), 27u);
    EXPECT_EQ(attrs->child("Hide")->numSamples, 1u);
    EXPECT_EQ(attrs->child("Hide")->values<uint8_t>(0), std::vector<uint8_t>{1})
        << "hidden at the first sample";
    EXPECT_EQ(attrs->child("ObjectID")->values<uint64_t>(0), std::vector<uint64_t>{42});
    // The same id is stored twice in different widths: 64 bits among the object attributes, 32
    // bits in the property of its own.
    EXPECT_EQ(o.property(".xform/.userProperties/Zarn_ObjectID")->values<uint32_t>(0),
              std::vector<uint32_t>{42});
    EXPECT_EQ(o.property(".xform/.userProperties/Zarn_LayerName")->strings(0), std::vector<std::string>{"L"});
    EXPECT_FALSE(o.property(".xform/.userProperties/Zarn_MaterialName")) << "the node has no material";
    EXPECT_FALSE(a.object("/Other")->property(".xform/.userProperties/Zarn_ObjectAttribute"));
    // Face sets by material id, with the run's sampling like the mesh they belong to.
    for (const char* set : {"/N/NShape/Zarn_MaterialID_1", "/N/NShape/Zarn_MaterialID_3"}) {
        const abcread::Object* fs = a.object(set);
        ASSERT_TRUE(fs) << set;
        // Index 1 is the sampling added above; index 0 is the default that every Alembic archive
        // starts with.
        EXPECT_EQ(fs->property(".faceset/.faces")->timeSamplingIndex, 1u) << set;
        EXPECT_EQ(fs->property(".faceset/.faces")->numSamples, 2u) << set;
    }
    // The id is also kept as a number inside the face set, so a reader need not parse it out of
    // the set's name.
    EXPECT_EQ(a.object("/N/NShape/Zarn_MaterialID_3")->property("Zarn_MaterialID")->values<int32_t>(0),
              std::vector<int32_t>{3});
}

} // namespace
} // namespace cachewrite
