/*
 * Checks how the library loads definition files into a document and how it converts between units.
 * The first test and the distance test each get a fresh document from loadStandardLibraries, so no
 * state passes from one test to another. That document then supplies the node definitions looked
 * up by name or through a node, and the unit type from which a converter is built. The other two
 * tests use folders and unit definitions they make themselves, to show what happens with missing,
 * empty or unusable input.
 */
#include "temp_dir.h"

#include <MaterialXCore/Unit.h>
#include <MaterialXFormat/Util.h>

#include <gtest/gtest.h>

namespace mx = MaterialX;

namespace {

// The path comes from a macro set outside this file, so it is fixed when the test is built.
std::string librariesFolder() {
    return MATERIALX_TEST_LIBRARIES;
}

// Pass a set to learn which files were loaded; null skips that.
mx::DocumentPtr loadStandardLibraries(mx::StringSet* loaded = nullptr) {
    mx::DocumentPtr lib = mx::createDocument();
    mx::StringSet files =
        mx::loadLibraries({mx::FilePath(librariesFolder())}, mx::FileSearchPath(librariesFolder()), lib);
    if (loaded)
        *loaded = files;
    return lib;
}

} // namespace

TEST(Libraries, LoadEveryDefinitionFile) {
    mx::StringSet loaded;
    mx::DocumentPtr lib = loadStandardLibraries(&loaded);
    // The count is exact, so a further definition file loaded from the folder fails here until the
    // number is raised.
    EXPECT_EQ(loaded.size(), 3u);
    EXPECT_TRUE(lib->validate());
    for (const char* def :
         {"ND_standard_surface_surfaceshader", "ND_surfacematerial", "ND_tiledimage_color3", "ND_normalmap",
          "ND_heighttonormal_vector3", "ND_displacement_float", "ND_krvl_bitmap_float"})
        EXPECT_TRUE(lib->getNodeDef(def)) << def;
    EXPECT_TRUE(lib->getUnitTypeDef("distance"));

    // A node finds its definition and the definition's defaults once the libraries are in its document.
    mx::DocumentPtr doc = mx::createDocument();
    doc->importLibrary(lib);
    mx::NodePtr shader = doc->addNode("standard_surface", "S", "surfaceshader");
    // Only base is set on the node. Its 0.3 wins over the definition's 1.0, while specular_IOR and
    // base_color, which are not set, fall back to the definition.
    shader->addInput("base", "float")->setValueString("0.3");
    ASSERT_TRUE(shader->getNodeDef());
    EXPECT_EQ(shader->getNodeDef()->getName(), "ND_standard_surface_surfaceshader");
    EXPECT_EQ(shader->getInputValue("base")->asA<float>(), 0.3f);
    EXPECT_EQ(shader->getInputValue("specular_IOR")->asA<float>(), 1.5f);
    EXPECT_EQ(shader->getInputValue("base_color")->asA<mx::Color3>(), mx::Color3(0.8f, 0.8f, 0.8f));
    // The definition keeps its own 1.0, so setting the input on the node did not write through to
    // it.
    EXPECT_EQ(shader->getNodeDef()->getInputValue("base")->asA<float>(), 1.0f);
    // The node's type picks among definitions of one category: color3 leads to
    // ND_krvl_bitmap_color3, not to the float variant checked above.
    mx::NodePtr bitmap = doc->addNode("krvl:bitmap", "Map", "color3");
    ASSERT_TRUE(bitmap->getNodeDef());
    EXPECT_EQ(bitmap->getNodeDef()->getName(), "ND_krvl_bitmap_color3");
}

TEST(Libraries, FoldersThatHoldNothingLoadNothing) {
    TempDir dir;
    mx::DocumentPtr lib = mx::createDocument();
    // A missing folder, an empty one and a name containing the search path separator each give an
    // empty set instead of an exception.
    EXPECT_TRUE(mx::loadLibraries({mx::FilePath(dir.file("absent"))}, mx::FileSearchPath(), lib).empty());
    EXPECT_TRUE(mx::loadLibraries({mx::FilePath(dir.path().string())}, mx::FileSearchPath(), lib).empty());
    EXPECT_TRUE(mx::loadLibraries({mx::FilePath("a;b")}, mx::FileSearchPath("a;b"), lib).empty());
    // Lies two levels down, so finding it shows that subfolders are scanned. Of the three files
    // only this one counts: skip.mtlx is excluded by name and notes.txt is no .mtlx file.
    dir.write("x/y/one.mtlx", "<materialx><typedef name=\"t\"/></materialx>");
    dir.write("x/skip.mtlx", "<materialx><typedef name=\"s\"/></materialx>");
    dir.write("x/notes.txt", "not a library");
    // Without folders, the search path entries themselves are scanned.
    EXPECT_EQ(mx::loadLibraries({}, mx::FileSearchPath(dir.file("x")), lib, {"skip.mtlx"}).size(), 1u);
    EXPECT_TRUE(lib->getTypeDef("t"));
    EXPECT_FALSE(lib->getTypeDef("s"));
}

TEST(Units, DistancesConvertByTheirScales) {
    mx::DocumentPtr lib = loadStandardLibraries();
    mx::LinearUnitConverterPtr conv = mx::LinearUnitConverter::create(lib->getUnitTypeDef("distance"));
    EXPECT_EQ(conv->getUnitType(), "distance");
    EXPECT_EQ(conv->convert(mx::Vector2(1, 1), "meter", "centimeter"), mx::Vector2(100, 100));
    EXPECT_FLOAT_EQ(conv->convert(2.0f, "inch", "centimeter"), 5.08f);
    EXPECT_FLOAT_EQ(conv->convert(1.0f, "mile", "kilometer"), 1.609344f);
    EXPECT_FLOAT_EQ(conv->convert(mx::Vector3(1000, 0, 0), "millimeter", "meter")[0], 1.0f);
    // Equal source and destination units return the value unchanged, even for a unit without a
    // scale such as parsec.
    EXPECT_EQ(conv->convert(mx::Vector2(2, 2), "centimeter", "centimeter"), mx::Vector2(2, 2));
    EXPECT_EQ(conv->convert(7.0f, "parsec", "parsec"), 7.0f);

    struct Case {
        const char* from;
        const char* to;
        const char* message;
    };
    const Case cases[] = {
        {"", "centimeter", "Unrecognized source unit: "},
        {"parsec", "meter", "Unrecognized source unit: parsec"},
        {"meter", "cubit", "Unrecognized destination unit: cubit"},
    };
    for (const Case& c : cases) {
        try {
            conv->convert(mx::Vector2(1, 1), c.from, c.to);
            // Reached only when convert did not throw; it records the failure and lets the
            // remaining cases run.
            ADD_FAILURE() << c.from << " -> " << c.to;
        } catch (const mx::ExceptionTypeError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(Units, ConvertersWithoutUsableUnits) {
    // A null unit type still yields a converter, one without scales: equal units pass through,
    // different ones throw.
    mx::LinearUnitConverterPtr none = mx::LinearUnitConverter::create(nullptr);
    EXPECT_TRUE(none->getUnitScale().empty());
    EXPECT_EQ(none->convert(3.0f, "meter", "meter"), 3.0f);
    EXPECT_THROW(none->convert(3.0f, "meter", "centimeter"), mx::ExceptionTypeError);

    mx::DocumentPtr doc = mx::createDocument();
    doc->addUnitTypeDef("distance");
    mx::UnitDefPtr def = doc->addUnitDef("UD");
    def->setUnitType("distance");
    // Only a positive, finite number is kept as a scale, so of these six units just "good" reaches
    // the converter.
    const std::pair<const char*, const char*> units[] = {{"good", "2"},   {"zero", "0"},  {"negative", "-1"},
                                                         {"text", "abc"}, {"nan", "nan"}, {"none", ""}};
    for (auto [name, scale] : units)
        def->addUnit(name)->setAttribute("scale", scale);
    mx::LinearUnitConverterPtr conv = mx::LinearUnitConverter::create(doc->getUnitTypeDef("distance"));
    EXPECT_EQ(conv->getUnitScale().size(), 1u);
    EXPECT_EQ(conv->getUnitScale().count("good"), 1u);
}
