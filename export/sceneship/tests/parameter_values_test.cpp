/*
 * Checks how values are read from a host parameter block by name and passed on to a MaterialX
 * document. The Block fixture makes one block with a parameter for each host type of interest, and
 * its defaults serve as the test values. FormatParameterValue turns them into text,
 * GetParameterByName reads them into variables and AddBooleanSettingInput writes them as node
 * inputs. The last test follows a map slot through channel adapters to the map behind it.
 */
#include "export/sceneship/materials/parameter_values.h"

#include "platform/zarnhost/channel_adapters.h"
#include "platform/zattrblocks/paramblock.h"

#include <MaterialXCore/Document.h>

#include <gtest/gtest.h>

using namespace sceneship;

namespace {

ParamDef Def(ParamID id, const MCHAR* name, ParamType2 type) {
    return ParamDef(id, name, type);
}

class Block : public ::testing::Test {
protected:
    // The ids follow the order of the list. The defaults tiny and digits probe the text form of
    // floats, and list is a table of two floats.
    Block()
        : desc_(0, u"test", 0, nullptr, 0, 0,
                {Def(0, u"f", TYPE_FLOAT).Default(0.5f), Def(1, u"i", TYPE_INT).Default(1),
                 Def(2, u"rgb", TYPE_RGBA).Default(Color(0.1f, 0.2f, 0.3f)),
                 Def(3, u"p3", TYPE_POINT3).Default(Point3(1, 2, 3)), Def(4, u"zero", TYPE_BOOL).Default(0),
                 Def(5, u"angle", TYPE_ANGLE).Default(1.0f), Def(6, u"frac", TYPE_PCNT_FRAC).Default(0.5f),
                 Def(7, u"w", TYPE_WORLD).Default(2.0f), Def(8, u"s", TYPE_STRING).Default(u"text \u00fc"),
                 Def(9, u"file", TYPE_FILENAME).Default(u"/a/b.png"),
                 Def(10, u"p4", TYPE_POINT4).Default(Point4(1, 2, 3, 4)),
                 Def(11, u"ac", TYPE_FRGBA).Default(AColor(1, 0.5f, 0.25f, 0.125f)),
                 Def(12, u"p2", TYPE_POINT2).Default(Point2(1, 2)), Def(13, u"map", TYPE_TEXMAP),
                 Def(14, u"tiny", TYPE_FLOAT).Default(0.0000001f),
                 Def(15, u"digits", TYPE_FLOAT).Default(0.1234567f),
                 Def(16, u"list", TYPE_FLOAT | TYPE_TAB).TableSize(2)}),
          block_(CreateParameterBlock2(&desc_, nullptr)) {}

    // Has to stay declared before block_: members are initialised in this order, and the block is
    // created from the address of this description.
    ParamBlockDesc2 desc_;
    RefHolder<IParamBlock2> block_;
};

} // namespace

TEST_F(Block, ValueTextsByHostTypeAndDocumentType) {
    // The host type decides the text and the document type adjusts it in places. A single float is
    // repeated three times for color3 and vector3, an integer becomes true or false for boolean,
    // and four components are cut to three for color3 and vector3. Other pairs keep the host form,
    // so rgb as float still has three numbers. Floats have six significant digits: 0.1234567 gives
    // 0.123457. Angles, fractions, maps, tables and unknown names give an empty text.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"f", "float", "0.5"},
        {"f", "color3", "0.5, 0.5, 0.5"},
        {"f", "vector3", "0.5, 0.5, 0.5"},
        {"f", "boolean", "0.5"},
        {"w", "float", "2"},
        {"rgb", "float", "0.1, 0.2, 0.3"},
        {"rgb", "color3", "0.1, 0.2, 0.3"},
        {"p3", "vector3", "1, 2, 3"},
        {"i", "boolean", "true"},
        {"i", "float", "1"},
        {"zero", "boolean", "false"},
        {"zero", "integer", "0"},
        {"ac", "color3", "1, 0.5, 0.25"},
        {"ac", "color4", "1, 0.5, 0.25, 0.125"},
        {"p4", "vector3", "1, 2, 3"},
        {"p4", "float", "1, 2, 3, 4"},
        {"p2", "vector2", "1, 2"},
        {"s", "string", "text \xC3\xBC"},
        {"file", "filename", "/a/b.png"},
        {"tiny", "float", "1e-07"},
        {"digits", "float", "0.123457"},
        {"angle", "float", ""},
        {"frac", "float", ""},
        {"map", "float", ""},
        {"list", "float", ""},
        {"missing", "float", ""},
        {"", "float", ""},
    };
    for (auto [name, type, text] : cases)
        EXPECT_EQ(FormatParameterValue(block_.get(), name, type), text) << name << " as " << type;
    EXPECT_EQ(FormatParameterValue(nullptr, "f", "float"), "");
}

TEST_F(Block, ReadsByName) {
    Interval valid = FOREVER;
    // The starting values differ from the defaults, so the checks prove that the read really wrote
    // something.
    int i = -5;
    EXPECT_TRUE(GetParameterByName(block_.get(), u"i", 0, i, valid));
    EXPECT_EQ(i, 1);
    float f = -1;
    EXPECT_TRUE(GetParameterByName(block_.get(), u"f", 0, f, valid));
    EXPECT_EQ(f, 0.5f);
    // A pointer that is not null and is never followed: an empty map slot counts as a successful
    // read and has to overwrite it with null.
    Texmap* map = reinterpret_cast<Texmap*>(&f);
    EXPECT_TRUE(GetParameterByName(block_.get(), u"map", 0, map, valid));
    EXPECT_EQ(map, nullptr);

    // Unknown names, wrong kinds and missing blocks leave the value alone.
    int untouched = 42;
    EXPECT_FALSE(GetParameterByName(block_.get(), u"nothing", 0, untouched, valid));
    EXPECT_FALSE(GetParameterByName(block_.get(), u"s", 0, untouched, valid));
    EXPECT_FALSE(GetParameterByName(nullptr, u"i", 0, untouched, valid));
    EXPECT_EQ(untouched, 42);
}

// The input is added to both nodes even when the parameter is missing, which counts as false. The
// suppress flag forces false although the parameter is on.
TEST_F(Block, BooleanSettingInputs) {
    const std::tuple<const MCHAR*, bool, const char*> cases[] = {{u"i", false, "true"},
                                                                 {u"i", true, "false"},
                                                                 {u"zero", false, "false"},
                                                                 {u"missing", false, "false"}};
    for (auto [param, suppress, text] : cases) {
        MaterialX::DocumentPtr doc = MaterialX::createDocument();
        MaterialX::NodePtr def = doc->addNode("nodedef", "D", "settings");
        MaterialX::NodePtr node = doc->addNode("settings", "S", "settings");
        // The return value is the setting itself, not a sign of success, so it is compared with
        // the first letter of the expected text.
        EXPECT_EQ(AddBooleanSettingInput(block_.get(), "flag", param, def, node, suppress), text[0] == 't');
        EXPECT_EQ(node->getInput("flag")->getValueString(), text);
        EXPECT_EQ(node->getInput("flag")->getType(), "boolean");
        EXPECT_EQ(def->getInput("flag")->getType(), "boolean");
        // The definition declares the name and type of the input; the value belongs to the node
        // alone.
        EXPECT_FALSE(def->getInput("flag")->hasValue());
    }
}

namespace {

TEST(ChannelMaps, ASlotFedOneChannelGivesTheMapThatChannelGives) {
    RefHolder<Mtl> material(CreateHostMaterial(u"physical"));
    IParamBlock2* block = material->GetParamBlock(0);
    RefHolder<TypedChannelsTestMap> source(new TypedChannelsTestMap);
    Texmap* wood = CreateHostMap(u"bitmap");
    source->SetChannelValue(7, FPValue::RefTarg(wood)); // the texture-map channel
    auto* adapter = new TexmapChannelAdapter;
    ASSERT_TRUE(adapter->SetOutputToInput(0, source.get(), 7));
    // The refused channel leaves the earlier connection in place, as the lookup of wood below
    // shows.
    EXPECT_FALSE(adapter->SetOutputToInput(0, source.get(), 6)); // a material channel
    // The name leads to an index and the index to the id, which is what SetValue takes.
    ASSERT_TRUE(block->SetValue(block->GetDesc()->IndextoID(block->GetDesc()->NameToIndex(u"base_color_map")), 0,
                                static_cast<Texmap*>(adapter)));
    EXPECT_EQ(ParameterMap(block, u"base_color_map", 0), wood);

    // An adapter of an adapter is followed; adapters that read each other in a circle give no map.
    RefHolder<TexmapChannelAdapter> outer(new TexmapChannelAdapter);
    source->SetChannelValue(7, FPValue::RefTarg(outer.get()));
    // The outer adapter has no input yet, so the search stops there and returns the adapter
    // itself.
    EXPECT_EQ(ResolveChannelMap(adapter, 0), outer.get());
    // Closes the circle: outer now reads channel 7 of source, and that channel holds outer. The
    // search has to end with null instead of running on.
    ASSERT_TRUE(outer->SetOutputToInput(0, source.get(), 7));
    EXPECT_EQ(ResolveChannelMap(outer.get(), 0), nullptr);
    // An empty channel value gives no map either, although the slot still holds the adapter.
    source->SetChannelValue(7, FPValue());
    EXPECT_EQ(ParameterMap(block, u"base_color_map", 0), nullptr);
}

} // namespace
