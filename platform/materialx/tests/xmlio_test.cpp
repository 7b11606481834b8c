/*
 * Tests reading and writing of XML documents, through files and through strings. woodDocument
 * builds a small material whose exact text is WOOD_XML, and the writing, reading and filtering
 * tests measure against that pair. The other tests write their own input into a TempDir and check
 * includes, malformed files, the search path and documents that cannot be written. Several failure
 * tests reuse one document over many failed reads, to show that a failed read leaves its content
 * unchanged.
 */
#include "temp_dir.h"

#include <MaterialXFormat/XmlIo.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace mx = MaterialX;

namespace {

// Must stay in step with WOOD_XML: the order in which nodes and inputs are added here is the order
// in which they appear there.
mx::DocumentPtr woodDocument() {
    mx::DocumentPtr doc = mx::createDocument();
    mx::NodePtr mat = doc->addNode("surfacematerial", "Wood", "material");
    mx::NodePtr shader = doc->addNode("standard_surface", "Wood_surface", "surfaceshader");
    mat->setConnectedNode("surfaceshader", shader);
    shader->addInput("base", "float")->setValueString("0.8");
    mx::NodePtr tex = doc->addNode("tiledimage", "Map", "color3");
    mx::InputPtr file = tex->addInput("file", "filename");
    file->setColorSpace("gamma22");
    // Holds characters with a meaning in XML. The writer escapes & and < but leaves > as it is,
    // and reading must bring back this very text.
    file->setValueString("wood & <grain>.png");
    shader->setConnectedNode("base_color", tex);
    return doc;
}

// Compared byte for byte, including the indentation, the blank before each closing slash and the
// final newline.
const char* const WOOD_XML = R"(<?xml version="1.0"?>
<materialx version="1.38">
  <surfacematerial name="Wood" type="material">
    <input name="surfaceshader" type="surfaceshader" nodename="Wood_surface" />
  </surfacematerial>
  <standard_surface name="Wood_surface" type="surfaceshader">
    <input name="base" type="float" value="0.8" />
    <input name="base_color" type="color3" nodename="Map" />
  </standard_surface>
  <tiledimage name="Map" type="color3">
    <input name="file" type="filename" colorspace="gamma22" value="wood &amp; &lt;grain>.png" />
  </tiledimage>
</materialx>
)";

// Exit status 0 means the file is well-formed XML. Where xmllint is not installed the shell
// returns another status, so the check fails there too.
bool xmllintAccepts(const std::string& path) {
    return std::system(("xmllint --noout '" + path + "' 2>/dev/null").c_str()) == 0;
}

} // namespace

TEST(XmlIo, WritesTheDocumentFormat) {
    TempDir dir;
    const std::string path = dir.file("Wood.mtlx");
    mx::writeToXmlFile(woodDocument(), path);
    EXPECT_EQ(readText(path), WOOD_XML);
    EXPECT_EQ(mx::writeToXmlString(woodDocument()), WOOD_XML);
    EXPECT_TRUE(xmllintAccepts(path));
}

TEST(XmlIo, ReadingGivesBackTheSameDocument) {
    TempDir dir;
    const std::string path = dir.file("Wood.mtlx");
    mx::writeToXmlFile(woodDocument(), path);
    mx::DocumentPtr doc = mx::createDocument();
    mx::readFromXmlFile(doc, path);
    EXPECT_EQ(mx::writeToXmlString(doc), WOOD_XML);
    // The document remembers the path it was read from, exactly as it was passed in.
    EXPECT_EQ(doc->getSourceUri(), path);
    EXPECT_TRUE(doc->validate());
    // Follows the connection from the shader's input to the texture node, which shows that
    // nodename is resolved after reading and not merely kept as text.
    mx::NodePtr tex = doc->getNode("Wood_surface")->getConnectedNode("base_color");
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->getInput("file")->getValue()->asA<std::string>(), "wood & <grain>.png");
    EXPECT_EQ(tex->getInput("file")->getColorSpace(), "gamma22");
}

TEST(XmlIo, ElementsOfUnknownCategoryAreNodesInGraphs) {
    mx::DocumentPtr doc = mx::createDocument();
    mx::readFromXmlString(doc, R"(<materialx version="1.38">
  <nodedef name="ND_s" type="gltf20_render_settings"><input name="a" type="boolean" /></nodedef>
  <gltf20_render_settings name="gltf20Settings" type="gltf20_render_settings">
    <input name="a" type="boolean" value="true" />
    <extra name="e" />
  </gltf20_render_settings>
  <!-- comment -->
</materialx>)");
    EXPECT_TRUE(doc->getNodeDef("ND_s"));
    mx::NodePtr settings = doc->getNode("gltf20Settings");
    ASSERT_TRUE(settings);
    EXPECT_TRUE(settings->getInputValue("a")->asA<bool>());
    // Below a node the rule differs from the top level: an unknown category there becomes a
    // generic element, not a node.
    EXPECT_TRUE(settings->getChild("e")->isA<mx::GenericElement>());
    EXPECT_EQ(doc->getNodesOfType("gltf20_render_settings").size(), 1u);
}

TEST(XmlIo, IncludesAreReadAndWrittenBack) {
    TempDir dir;
    // The name "clash" is used here with type float and in the main file with type color3, to show
    // which of the two wins.
    dir.write("lib/defs.mtlx", R"(<?xml version="1.0"?>
<materialx version="1.38">
  <nodedef name="ND_a" node="a"><output name="out" type="float" /></nodedef>
  <image name="clash" type="float" />
</materialx>)");
    const std::string main = dir.write("main.mtlx", R"(<?xml version="1.0"?>
<materialx version="1.38" xmlns:xi="http://www.w3.org/2001/XInclude">
  <xi:include href="lib/defs.mtlx" />
  <image name="own" type="float" />
  <image name="clash" type="color3" />
</materialx>)");
    mx::DocumentPtr doc = mx::createDocument();
    mx::readFromXmlFile(doc, main);
    ASSERT_TRUE(doc->getNodeDef("ND_a"));
    // An included element carries the path of the file it came from, not that of the main file.
    EXPECT_NE(doc->getNodeDef("ND_a")->getSourceUri().find("defs.mtlx"), std::string::npos);
    EXPECT_EQ(doc->getNode("clash")->getType(), "float"); // the included element came first
    EXPECT_TRUE(doc->getNode("own"));

    // By default the included content goes back out as an xi:include line, so ND_a itself must not
    // appear in the text.
    const std::string withIncludes = mx::writeToXmlString(doc);
    EXPECT_NE(withIncludes.find("  <xi:include href=\""), std::string::npos) << withIncludes;
    EXPECT_EQ(withIncludes.find("ND_a"), std::string::npos);
    EXPECT_NE(withIncludes.find("xmlns:xi=\"http://www.w3.org/2001/XInclude\""), std::string::npos);

    // With includes switched off for writing, the included elements are written in place and the
    // text stands on its own.
    mx::XmlWriteOptions inline_;
    inline_.writeXIncludeEnable = false;
    const std::string flat = mx::writeToXmlString(doc, &inline_);
    EXPECT_EQ(flat.find("xi:include"), std::string::npos);
    EXPECT_NE(flat.find("ND_a"), std::string::npos);

    // A null include function makes the reader pass over xi:include. ND_a is then absent, and
    // "clash" is the main file's own color3 node because no included one came before it.
    mx::XmlReadOptions noIncludes;
    noIncludes.readXIncludeFunction = nullptr;
    mx::DocumentPtr bare = mx::createDocument();
    mx::readFromXmlFile(bare, main, {}, &noIncludes);
    EXPECT_FALSE(bare->getNodeDef("ND_a"));
    EXPECT_EQ(bare->getNode("clash")->getType(), "color3");
}

TEST(XmlIo, IncludeCyclesAndMissingIncludesAreErrors) {
    TempDir dir;
    const std::string a = dir.write("a.mtlx", R"(<materialx><xi:include href="b.mtlx" /></materialx>)");
    // Names the first file as "./a.mtlx", so the cycle has to be recognised although the spelling
    // differs.
    dir.write("b.mtlx", R"(<materialx><xi:include href="./a.mtlx" /></materialx>)");
    mx::DocumentPtr doc = mx::createDocument();
    try {
        mx::readFromXmlFile(doc, a);
        FAIL() << "cycle accepted";
    } catch (const mx::ExceptionParseError& e) {
        EXPECT_STREQ(e.what(), "XInclude cycle detected.");
    }
    const std::string self =
        dir.write("self.mtlx", R"(<materialx><xi:include href="self.mtlx" /></materialx>)");
    EXPECT_THROW(mx::readFromXmlFile(doc, self), mx::ExceptionParseError);
    const std::string missing =
        dir.write("m.mtlx", R"(<materialx><xi:include href="nope.mtlx" /></materialx>)");
    EXPECT_THROW(mx::readFromXmlFile(doc, missing), mx::ExceptionFileMissing);
    // After three failed reads into the same document, nothing of the files that were partly
    // processed may remain.
    EXPECT_TRUE(doc->getChildren().empty());
}

TEST(XmlIo, MalformedFilesAreClearErrorsAndLeaveTheDocumentAlone) {
    TempDir dir;
    std::string deep = "<materialx>";
    // Builds 300 nested elements, more than the reader accepts.
    for (int i = 0; i < 300; ++i)
        deep += "<n name=\"n\">";
    for (int i = 0; i < 300; ++i)
        deep += "</n>";
    deep += "</materialx>";
    struct Case {
        const char* name;
        std::string text;
        // Only a part of the message, since some messages go on with the path of the test's
        // folder.
        const char* expect;
    };
    const Case cases[] = {
        {"truncated", "<?xml version=\"1.0\"?>\n<materialx version=\"1.38\">\n  <image name=\"a\" typ",
         "XML parse error in file: "},
        {"empty", "", "XML parse error in file: "},
        {"not xml", "\x01\x02 binary", "XML parse error in file: "},
        {"wrong root", "<material version=\"1.38\"/>", "No materialx root element in file: "},
        {"duplicate", "<materialx><image name=\"a\"/><image name=\"a\"/></materialx>",
         "Duplicate element name 'a'"},
        {"deep", deep, "Elements nested too deeply"},
        {"empty include", "<materialx><xi:include /></materialx>", "XInclude without a file name"},
    };
    mx::DocumentPtr doc = mx::createDocument();
    // This node is there before the failing reads and must be the only child after each of them.
    doc->addNode("image", "kept", "float");
    for (const Case& c : cases) {
        const std::string path = dir.write(std::string(c.name) + ".mtlx", c.text);
        try {
            // Only the parse error is caught, so an exception of another type ends the test as a
            // failure.
            mx::readFromXmlFile(doc, path);
            ADD_FAILURE() << c.name << " accepted";
        } catch (const mx::ExceptionParseError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expect), std::string::npos) << c.name << ": " << e.what();
        }
        ASSERT_EQ(doc->getChildren().size(), 1u) << c.name;
        EXPECT_TRUE(doc->getNode("kept")) << c.name;
    }
    try {
        mx::readFromXmlFile(doc, dir.file("absent.mtlx"));
        FAIL() << "missing file accepted";
    } catch (const mx::ExceptionFileMissing& e) {
        EXPECT_EQ(std::string(e.what()), "Failed to open file for reading: " + dir.file("absent.mtlx"));
    }
    // A folder given in place of a file counts as a missing file, not as a parse error.
    EXPECT_THROW(mx::readFromXmlFile(doc, dir.path().string()), mx::ExceptionFileMissing);
    EXPECT_THROW(mx::readFromXmlString(doc, "<materialx><a"), mx::ExceptionParseError);
}

TEST(XmlIo, FilesAreFoundThroughTheSearchPath) {
    TempDir dir;
    dir.write("sub/x.mtlx", "<materialx><image name=\"x\" type=\"float\"/></materialx>");
    mx::DocumentPtr doc = mx::createDocument();
    // The first entry of the search path does not exist and is passed over; the file is found
    // through the second.
    mx::readFromXmlFile(doc, "x.mtlx", mx::FileSearchPath("/nonexistent;" + dir.file("sub")));
    EXPECT_TRUE(doc->getNode("x"));
}

TEST(XmlIo, UnwritableDocumentsAreErrors) {
    TempDir dir;
    // Writing does not create missing folders.
    EXPECT_THROW(mx::writeToXmlFile(woodDocument(), dir.file("no/such/folder/x.mtlx")),
                 mx::ExceptionFileMissing);
    mx::DocumentPtr doc = mx::createDocument();
    // A blank cannot be part of an XML name, so neither this category nor the attribute name below
    // can be written, although the document itself accepts both.
    doc->addNode("bad category", "n", "float");
    EXPECT_THROW(mx::writeToXmlString(doc), mx::Exception);
    mx::DocumentPtr attr = mx::createDocument();
    attr->addNode("image", "n", "float")->setAttribute("a b", "1");
    EXPECT_THROW(mx::writeToXmlString(attr), mx::Exception);
}

TEST(XmlIo, PredicateLeavesElementsOut) {
    mx::XmlWriteOptions options;
    options.elementPredicate = [](mx::ConstElementPtr e) { return e->getName() != "Map"; };
    const std::string text = mx::writeToXmlString(woodDocument(), &options);
    // Looks for the category and not for "Map", because the shader's base_color input also
    // mentions that name.
    EXPECT_EQ(text.find("tiledimage"), std::string::npos);
    EXPECT_NE(text.find("standard_surface"), std::string::npos);
}
