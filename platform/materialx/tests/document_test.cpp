/*
 * Checks naming, connections, validation, value lookup, version upgrade and import on small
 * documents built in memory. Tests share no state, but steps within a test build on each other, so
 * moving an added node can change the names or results expected later. Several tests loop over a
 * table of inputs and expected results, and print the input or message when a row fails.
 */
#include <MaterialXCore/Document.h>
#include <MaterialXCore/Material.h>
#include <MaterialXFormat/XmlIo.h>

#include <functional>

#include <gtest/gtest.h>

namespace mx = MaterialX;

// Replacement works byte by byte: the two UTF-8 bytes of an accented letter give two underscores
// and the three of the euro sign give three. Colons and underscores are kept.
TEST(Names, InvalidCharactersBecomeUnderscores) {
    const std::pair<std::string, std::string> cases[] = {
        {"Wood", "Wood"},   {"my wood", "my_wood"},   {"a:b_c9", "a:b_c9"},
        {"x-y.z", "x_y_z"}, {"caf\xC3\xA9", "caf__"}, {" ", "_"},
        {"", ""},           {"\xE2\x82\xAC", "___"},  {"tab\there", "tab_here"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(mx::createValidName(in), out) << in;
        // A name is valid exactly when createValidName leaves it alone. The empty string therefore
        // passes, and code that needs a name must test for emptiness itself.
        EXPECT_EQ(mx::isValidName(in), in == out) << in;
    }
}

// A name without a trailing number gets 2, as the unnumbered one counts as the first. Leading
// zeros are lost: "a09" becomes "a10" and "a00" becomes "a1". The long run of nines is too large
// for a signed 64-bit integer, yet must still carry correctly.
TEST(Names, IncrementCountsTheTrailingNumber) {
    const std::pair<std::string, std::string> cases[] = {
        {"Map", "Map2"}, {"Map2", "Map3"}, {"node1", "node2"},
        {"a9", "a10"},   {"a09", "a10"},   {"a00", "a1"},
        {"7", "8"},      {"", "2"},        {"x99999999999999999999", "x100000000000000000000"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(mx::incrementName(in), out) << in;
}

TEST(Document, UnnamedNodesAndClashingNamesGetFreshNames) {
    mx::DocumentPtr doc = mx::createDocument();
    EXPECT_EQ(doc->addNode("heighttonormal", "", "vector3")->getName(), "node1");
    EXPECT_EQ(doc->addNode("normalmap", "", "vector3")->getName(), "node2");
    // createValidChildName only proposes a name and reserves nothing. "Map" is free here, and
    // becomes taken when the node is added.
    doc->addNode("tiledimage", doc->createValidChildName("Map"), "color3");
    EXPECT_EQ(doc->createValidChildName("Map"), "Map2");
    doc->addNode("tiledimage", "Map2", "float");
    EXPECT_EQ(doc->createValidChildName("Map"), "Map3");
    // The name is cleaned first and then tested for clashes.
    EXPECT_EQ(doc->createValidChildName("my map"), "my_map");
    // Occupies a number ahead of the counter. The next unnamed node takes the free "node3", and
    // the one after it must step over "node4" to reach "node5".
    doc->addNode("x", "node4");
    EXPECT_EQ(doc->addNode("x")->getName(), "node3");
    EXPECT_EQ(doc->addNode("x")->getName(), "node5");

    try {
        doc->addNode("tiledimage", "Map");
        FAIL() << "duplicate accepted";
    } catch (const mx::Exception& e) {
        // The exact text is compared, so rewording this exception breaks the test.
        EXPECT_STREQ(e.what(), "Child name is not unique: Map");
    }
    // Renaming obeys the same uniqueness rule as adding. The refused rename leaves the node as it
    // was, since the next line still finds it as "node1".
    EXPECT_THROW(doc->getNode("node1")->setName("node2"), mx::Exception);
    doc->getNode("node1")->setName("renamed");
    EXPECT_TRUE(doc->getNode("renamed"));
    // The old name must vanish from the parent's lookup, or it could never be used again.
    EXPECT_FALSE(doc->getChild("node1"));
    EXPECT_THROW(doc->addNode(""), mx::Exception);
}

TEST(Document, NodeConnectionsFollowNodeNames) {
    mx::DocumentPtr doc = mx::createDocument();
    mx::NodePtr mat = doc->addNode("surfacematerial", "Wood", mx::MATERIAL_TYPE_STRING);
    mx::NodePtr shader = doc->addNode("standard_surface", "Wood_surface", mx::SURFACE_SHADER_TYPE_STRING);
    mx::NodePtr tex = doc->addNode("tiledimage", "Map", "color3");

    // Connecting through the node creates the input and gives it the type of the connected node.
    mx::InputPtr in = mat->setConnectedNode("surfaceshader", shader);
    EXPECT_EQ(in->getType(), "surfaceshader");
    EXPECT_EQ(in->getNodeName(), "Wood_surface");
    EXPECT_EQ(mat->getConnectedNode("surfaceshader"), shader);

    // A plain input connection keeps the input's own type.
    mx::InputPtr base = shader->addInput("base", "float");
    // The types differ on purpose: tex is color3 and the input float. Connecting through the input
    // stores only the node name, and it is left to validate() to report the mismatch.
    base->setConnectedNode(tex);
    EXPECT_EQ(base->getType(), "float");
    EXPECT_EQ(base->getConnectedNode(), tex);
    // Passing null removes the node name altogether.
    base->setConnectedNode(nullptr);
    EXPECT_FALSE(base->hasNodeName());
    EXPECT_FALSE(base->getConnectedNode());

    EXPECT_EQ(doc->getNodesOfType("material"), std::vector<mx::NodePtr>{mat});
    EXPECT_EQ(mx::getShaderNodes(mat), std::vector<mx::NodePtr>{shader});
    // The second argument filters by shader type; the only shader attached is a surface shader.
    EXPECT_TRUE(mx::getShaderNodes(mat, "displacementshader").empty());
    // A null material gives an empty list, so callers need no check of their own.
    EXPECT_TRUE(mx::getShaderNodes(nullptr).empty());
}

TEST(Document, ShaderNodesAreFoundThroughGraphOutputsAndInterfaces) {
    mx::DocumentPtr doc = mx::createDocument();
    mx::NodeGraphPtr graph = doc->addNodeGraph("g");
    mx::NodePtr shader = graph->addNode("standard_surface", "s", mx::SURFACE_SHADER_TYPE_STRING);
    mx::OutputPtr out = graph->addOutput("out", mx::SURFACE_SHADER_TYPE_STRING);
    out->setConnectedNode(shader);
    mx::NodePtr mat = doc->addNode("surfacematerial", "M", mx::MATERIAL_TYPE_STRING);
    mx::InputPtr in = mat->addInput("surfaceshader", mx::SURFACE_SHADER_TYPE_STRING);
    // The input names only the graph and no output. The search then goes from graph "g" to its
    // output "out" and on to the node "s".
    in->setNodeGraphString("g");
    EXPECT_EQ(mx::getShaderNodes(mat), std::vector<mx::NodePtr>{shader});

    // Inside a graph, an input may reach the graph's own input by interface name.
    mx::NodePtr tex = doc->addNode("image", "img", "color3");
    mx::InputPtr graphIn = graph->addInput("tex", "color3");
    // The image node lives in the document and not in the graph, so a graph input's connection is
    // looked up beside the graph.
    graphIn->setConnectedNode(tex);
    mx::InputPtr inner = shader->addInput("base_color", "color3");
    inner->setInterfaceName("tex");
    // Resolved in two steps: the interface name leads to the graph input "tex", whose own
    // connection leads to the image.
    EXPECT_EQ(inner->getConnectedNode(), tex);
    // A graph input naming itself by interface name is no loop: it keeps its own connection.
    graphIn->setInterfaceName("tex");
    EXPECT_EQ(graphIn->getConnectedNode(), tex);
    EXPECT_EQ(inner->getConnectedNode(), tex);
}

TEST(Document, ValidationReportsEveryProblem) {
    mx::DocumentPtr doc = mx::createDocument();
    mx::NodePtr shader = doc->addNode("standard_surface", "S", mx::SURFACE_SHADER_TYPE_STRING);
    shader->addInput("base", "float")->setValueString("0.5");
    shader->addInput("base_color", "color3")->setValueString("1, 1, 1");
    shader->addInput("coat", "float")->setValueString("");
    std::string message;
    EXPECT_TRUE(doc->validate(&message));
    EXPECT_EQ(message, "");

    // Four numbers are not a float, so the text fails to parse for the declared type.
    shader->addInput("metalness", "float")->setValueString("1, 2, 3, 4");
    shader->addInput("normal", "vector3")->setNodeName("missing");
    // Adding a node does not check the characters of its name; only validate() reports the space.
    doc->addNode("image", "bad name", "float");
    doc->addNode("image", "untyped")->removeAttribute("type");
    EXPECT_FALSE(doc->validate(&message));
    // Messages are searched for one by one, so this test does not depend on the order in which
    // problems are reported.
    EXPECT_NE(message.find("Invalid value: <input name=\"metalness\" type=\"float\" value=\"1, 2, 3, 4\">"),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("Invalid port connection: <input name=\"normal\""), std::string::npos) << message;
    EXPECT_NE(message.find("Invalid element name: <image name=\"bad name\""), std::string::npos) << message;
    EXPECT_NE(message.find("Node element is missing a type: <image name=\"untyped\">"), std::string::npos)
        << message;
    // Each problem ends in a newline, so four newlines mean the four problems above and no others.
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 4);
    // The message pointer is optional.
    EXPECT_FALSE(doc->validate());
}

TEST(Document, ValidationFollowsTheLibrarysRules) {
    // A row holds the one message its document must produce, without the final newline, and a
    // function that fills an empty document.
    struct Case {
        const char* message; // empty: valid
        std::function<void(const mx::DocumentPtr&)> build;
    };
    const Case cases[] = {
        {"Nodedef should not have a type but an explicit output: <nodedef name=\"ND_s\" type=\"settings\">",
         [](const mx::DocumentPtr& doc) { doc->addNodeDef("ND_s", "")->setType("settings"); }},
        {"", [](const mx::DocumentPtr& doc) { doc->addNodeDef("ND_s", "settings")->addInput("a", "float"); }},
        {"Mismatched types in port connection: <input name=\"roughness\" type=\"float\" nodename=\"Map\">",
         [](const mx::DocumentPtr& doc) {
             // A color3 node feeds a float input, and that difference is the whole error.
             mx::NodePtr map = doc->addNode("tiledimage", "Map", "color3");
             map->addInput("file", "filename")->setValueString("a.png");
             mx::NodePtr shader = doc->addNode("standard_surface", "S", "surfaceshader");
             shader->addInput("roughness", "float")->setNodeName("Map");
         }},
        {"Node input binds no value or connection: <input name=\"in\" type=\"vector3\">",
         [](const mx::DocumentPtr& doc) {
             // An input on a node needs a value or a connection. The same bare input on a nodedef
             // is accepted in the second row, because there it is a declaration.
             doc->addNode("normalmap", "N", "vector3")->addInput("in", "vector3");
         }},
        {"Node interface error: Input 'in' doesn't match declaration: <normalmap name=\"N\" "
         "type=\"vector3\">",
         [](const mx::DocumentPtr& doc) {
             mx::NodeDefPtr def = doc->addNodeDef("ND_normalmap", "vector3", "normalmap");
             def->addInput("in", "vector3");
             mx::NodePtr colour = doc->addNode("constant", "C", "color3");
             // The value keeps this input from being reported as unbound, which would add a second
             // message.
             colour->addInput("value", "color3")->setValueString("1, 1, 1");
             // The new input takes the type color3 from its source, so the connection itself
             // agrees. The conflict is with the declaration, which asks for vector3.
             doc->addNode("normalmap", "N", "vector3")->setConnectedNode("in", colour);
         }},
        {"Node interface doesn't support this output type: <normalmap name=\"N\" type=\"float\">",
         [](const mx::DocumentPtr& doc) {
             doc->addNodeDef("ND_normalmap", "vector3", "normalmap");
             // The category has a definition, but only with a vector3 output, so a float node
             // matches none.
             doc->addNode("normalmap", "N", "float");
         }},
        {"Input element in a functional nodegraph has no effect: <input name=\"x\" type=\"float\">",
         [](const mx::DocumentPtr& doc) {
             doc->addNodeDef("ND_g", "float", "g");
             mx::NodeGraphPtr graph = doc->addNodeGraph("NG_g");
             // Tying the graph to a nodedef makes it functional: the nodedef then supplies the
             // interface, and the input added next is reported.
             graph->setNodeDefString("ND_g");
             graph->addInput("x", "float");
         }},
        // Looks and their assignments are elements of their own, not nodes.
        {"",
         [](const mx::DocumentPtr& doc) {
             mx::readFromXmlString(doc, R"(<materialx version="1.38">
  <surfacematerial name="Wood" type="material" />
  <look name="L"><materialassign name="ma" material="Wood" geom="/a" /></look>
</materialx>)");
         }},
    };
    for (const Case& c : cases) {
        mx::DocumentPtr doc = mx::createDocument();
        c.build(doc);
        std::string message;
        EXPECT_EQ(doc->validate(&message), c.message[0] == '\0') << message;
        // The full text is compared, so a row also fails when its document raises a further
        // problem.
        EXPECT_EQ(message, c.message[0] ? std::string(c.message) + "\n" : "");
    }
}

TEST(Document, InputValuesFallBackToTheDeclaration) {
    mx::DocumentPtr doc = mx::createDocument();
    mx::NodeDefPtr def = doc->addNodeDef("ND_tiledimage_color3", "color3", "tiledimage");
    // Declares the input on the definition, with its type taken from the C++ value.
    def->setInputValue("uvtiling", mx::Vector2(1, 1));
    mx::NodePtr node = doc->addNode("tiledimage", "Map", "color3");
    // The definition is found through the node's category and type, without the node naming it.
    EXPECT_EQ(node->getNodeDef(), def);
    EXPECT_EQ(node->getInputValue("uvtiling")->asA<mx::Vector2>(), mx::Vector2(1, 1));
    // A value set on the node hides the declared one and leaves the definition untouched.
    node->setInputValue("uvtiling", mx::Vector2(2, 3));
    EXPECT_EQ(node->getInputValue("uvtiling")->asA<mx::Vector2>(), mx::Vector2(2, 3));
    EXPECT_FALSE(node->getInputValue("absent"));
    // An input the definition does not declare makes it no match.
    node->addInput("extra", "float");
    EXPECT_FALSE(node->getNodeDef());
    // With the last argument true, the undeclared input is tolerated and the definition matches
    // again.
    EXPECT_EQ(node->getNodeDef("", true), def);
}

TEST(Document, VersionsAndUpgrade) {
    mx::DocumentPtr doc = mx::createDocument();
    EXPECT_EQ(doc->getVersionString(), "1.38");
    doc->removeAttribute("version");
    // Without a version attribute, the document counts as the current version.
    EXPECT_EQ(doc->getVersionIntegers(), std::make_pair(1, 38));
    // Malformed versions read as 0.0 instead of throwing: a single part, letters, three parts, an
    // empty side of the dot, or a number too large for an int.
    for (const char* bad : {"1", "1.x", "a.b", "1.2.3", ".38", "1.", "99999999999.1"}) {
        doc->setVersionString(bad);
        EXPECT_EQ(doc->getVersionIntegers(), std::make_pair(0, 0)) << bad;
    }

    // 1.37 parameters become inputs, in place.
    doc->setVersionIntegers(1, 37);
    mx::NodePtr node = doc->addNode("image", "img", "color3");
    node->addInput("a", "float");
    // Created by category, since "parameter" is the older element that the upgrade has to convert.
    node->addChildOfCategory("parameter", "file")->setAttribute("value", "x.png");
    node->addInput("b", "float");
    doc->upgradeVersion();
    EXPECT_EQ(doc->getVersionString(), "1.38");
    ASSERT_TRUE(node->getInput("file"));
    EXPECT_EQ(node->getInput("file")->getValueString(), "x.png");
    // The converted input stays between "a" at 0 and "b" at 2; appending it at the end would give
    // 2.
    EXPECT_EQ(node->getChildIndex("file"), 1);

    // The upgrade leaves these versions alone: another major number on either side, and a minor
    // number newer than the current one.
    for (auto [major, minor] : {std::make_pair(2, 37), std::make_pair(0, 5), std::make_pair(1, 39)}) {
        doc->setVersionIntegers(major, minor);
        doc->upgradeVersion();
        EXPECT_EQ(doc->getVersionIntegers(), std::make_pair(major, minor));
    }
}

TEST(Document, ImportKeepsExistingElementsAndRecordsTheSource) {
    mx::DocumentPtr lib = mx::createDocument();
    lib->setSourceUri("/libs/a.mtlx");
    lib->addNodeDef("ND_x", "float", "x")->addInput("in", "float");
    lib->addNode("image", "shared", "float");
    mx::DocumentPtr doc = mx::createDocument();
    // Same name as the library's node but another type, so a replacement would be noticed.
    mx::NodePtr own = doc->addNode("image", "shared", "color3");
    doc->importLibrary(lib);
    EXPECT_EQ(doc->getNode("shared"), own);
    ASSERT_TRUE(doc->getNodeDef("ND_x"));
    // Imported elements remember their file. The writer depends on this to turn them back into
    // include lines.
    EXPECT_EQ(doc->getNodeDef("ND_x")->getSourceUri(), "/libs/a.mtlx");
    EXPECT_TRUE(doc->getNodeDef("ND_x")->getInput("in"));
    // The document's own node adds no entry, so only the library's file is listed.
    EXPECT_EQ(doc->getReferencedSourceUris(), mx::StringSet{"/libs/a.mtlx"});
    // A nodedef holds its type in an output, as the validation rules demand, so this also shows
    // that the output was imported.
    EXPECT_EQ(doc->getNodeDef("ND_x")->getType(), "float");
}
