// The walk from the root file: which objects become nodes, their names, matrices and children, and
// the turn of a Z-up model into glTF's Y-up frame. Models go through the framework's processor.

#include "export/meshsink/axis_conversion.h"
#include "export/meshsink/tests/test_model.h"

#include <gtest/gtest.h>

using namespace meshsink_test;
using Testing::SimpleFile;
using Testing::SimpleGeometricSet;
using Testing::SimpleInstance;
using Testing::SimplePart;

namespace {

namespace fs = std::filesystem;

// Elements are addressed as (row, column), so the offsets go into the fourth column. The other
// elements stay as the default constructor leaves them, and the tests count on that being the
// identity: (0, 0, 1) under Translation(1, 2, 3) has to be (1, 2, 4).
Matrix3d Translation(double x, double y, double z) {
    Matrix3d m;
    m.SetElement(0, 3, x);
    m.SetElement(1, 3, y);
    m.SetElement(2, 3, z);
    return m;
}

// A set shows the square by listing this id among its children. Listing one id under several sets
// gives several occurrences of a single mesh, which the instance test relies on.
TestMesh& AddSquare(TestProducer& producer, const UTF8String& id, const char16_t* label = u"") {
    TestMesh& mesh = producer.Add<TestMesh>(id, label);
    MakeSquare(mesh);
    return mesh;
}

TEST(ModelWalk, AnEmptyRootWritesOneSceneWithoutNodesOrBuffer) {
    TempFolder folder("empty_root");
    TestProducer producer;
    producer.Add<SimpleFile>("F", u"", kMeter);
    ASSERT_TRUE(Translate(producer, folder / "empty.gltf").ok);
    const tinygltf::Model model = LoadGltf(folder / "empty.gltf");
    ASSERT_EQ(model.scenes.size(), 1u);
    EXPECT_TRUE(model.scenes[0].nodes.empty());
    // tinygltf keeps -1 here when the file names no default scene.
    EXPECT_EQ(model.defaultScene, -1);
    EXPECT_TRUE(model.buffers.empty());
    EXPECT_FALSE(fs::exists(folder / "empty.bin"));
    ExpectValid(folder / "empty.gltf");
}

// The part holds four sets. G1 leads to a mesh directly and G2 leads to one through G3, so these
// three become nodes. G4 has no children and G5 has only an id that resolves to nothing, so both
// are dropped.
TEST(ModelWalk, SetsWithSomethingBelowThemBecomeNodesPartsAndFilesDoNot) {
    TempFolder folder("tree");
    TestProducer producer;
    auto& file = producer.Add<SimpleFile>("F", u"Scene", kMeter);
    file.children = {"P"};
    auto& part = producer.Add<SimplePart>("P", u"Part", kMeter);
    part.children = {"G1", "G2", "G4", "G5"};
    producer.Add<SimpleGeometricSet>("G1", u"One", kMeter).children = {"m1"};
    producer.Add<SimpleGeometricSet>("G2", u"", kMeter).children = {"G3"};
    producer.Add<SimpleGeometricSet>("G3", u"Three", kMeter).children = {"m2"};
    producer.Add<SimpleGeometricSet>("G4", u"Empty", kMeter);
    // No object is added under the id "unknown", so this set has a child entry but nothing to
    // show. It has to be treated like the set without children.
    producer.Add<SimpleGeometricSet>("G5", u"Nothing below", kMeter).children = {"unknown"};
    AddSquare(producer, "m1", u"Mesh One");
    AddSquare(producer, "m2", u"");

    ASSERT_TRUE(Translate(producer, folder / "tree.gltf").ok);
    const tinygltf::Model model = LoadGltf(folder / "tree.gltf");
    // The part and the file leave no level of their own, so the sets below them stand directly in
    // the scene, in the order the part lists them.
    ASSERT_EQ(model.scenes[0].nodes.size(), 2u);
    const tinygltf::Node& one = model.nodes[std::size_t(model.scenes[0].nodes[0])];
    const tinygltf::Node& two = model.nodes[std::size_t(model.scenes[0].nodes[1])];
    EXPECT_EQ(one.name, "One");
    // A set without a transform writes no matrix, which glTF reads as the identity.
    EXPECT_TRUE(one.matrix.empty());
    ASSERT_EQ(one.children.size(), 1u);
    const tinygltf::Node& meshOne = model.nodes[std::size_t(one.children[0])];
    // The set names what it shows, the mesh keeps its own name; the node between is unnamed, so that
    // no two nodes share a name for one thing.
    EXPECT_TRUE(meshOne.name.empty());
    EXPECT_EQ(meshOne.mesh, 0);
    EXPECT_TRUE(two.name.empty());
    ASSERT_EQ(two.children.size(), 1u);
    const tinygltf::Node& three = model.nodes[std::size_t(two.children[0])];
    EXPECT_EQ(three.name, "Three");
    ASSERT_EQ(three.children.size(), 1u);
    EXPECT_EQ(model.nodes[std::size_t(three.children[0])].mesh, 1);
    // The five are One with its mesh node, the unnamed set, and Three with its mesh node.
    EXPECT_EQ(model.nodes.size(), 5u); // no node for the part, the file or the empty sets
    EXPECT_EQ(model.meshes[0].name, "Mesh One");
    ExpectValid(folder / "tree.gltf");
}

// Four instances sit under the root: two place the same assembly, one places an id that does not
// exist, and one reaches its set through a second file and a part. Each gets a top node, in the
// order of the file's children.
TEST(ModelWalk, InstancesBecomeNodesWithTheirPlacementWhateverTheyPlace) {
    TempFolder folder("instances");
    TestProducer producer;
    auto& file = producer.Add<SimpleFile>("F", u"", kMeter);
    file.children = {"I1", "I2", "I3", "I4"};
    auto& i1 = producer.Add<SimpleInstance>("I1", u"First", kMeter);
    i1.placed = "A";
    i1.transform = Translation(5, 0, 0);
    // Unlike a set with nothing below it, an instance keeps its node even when the placed object
    // is not found; the node then has no children.
    producer.Add<SimpleInstance>("I2", u"Placing nothing", kMeter).placed = "missing";
    producer.Add<SimpleInstance>("I3", u"Through a file", kMeter).placed = "F2";
    producer.Add<SimpleInstance>("I4", u"Second", kMeter).placed = "A";
    // The assembly gets no node either: the child of the instance's node is the set itself.
    producer.Add<TestAssembly>("A").children = {"G"};
    producer.Add<SimpleGeometricSet>("G", u"Set", kMeter).children = {"m"};
    auto& inner = producer.Add<SimpleFile>("F2", u"", kMeter);
    // F2 is there to be reached through the instance I3. Clearing the flag leaves F as the one
    // root file the walk can start from.
    inner.root = false;
    inner.children = {"P2"};
    producer.Add<SimplePart>("P2", u"", kMeter).children = {"G2"};
    producer.Add<SimpleGeometricSet>("G2", u"Set two", kMeter).children = {"m"};
    AddSquare(producer, "m", u"Square");

    ASSERT_TRUE(Translate(producer, folder / "instances.glb").ok);
    const tinygltf::Model model = LoadGltf(folder / "instances.glb");
    const auto& top = model.scenes[0].nodes;
    ASSERT_EQ(top.size(), 4u);
    const tinygltf::Node& first = model.nodes[std::size_t(top[0])];
    EXPECT_EQ(first.name, "First");
    // Mapping the origin shows the translation alone. The numbers are small integers, so exact
    // comparison works.
    EXPECT_EQ(MapPoint(first, {0, 0, 0}), (std::array<double, 3>{5, 0, 0}));
    ASSERT_EQ(first.children.size(), 1u);
    EXPECT_EQ(model.nodes[std::size_t(first.children[0])].name, "Set");
    const tinygltf::Node& nothing = model.nodes[std::size_t(top[1])];
    EXPECT_EQ(nothing.name, "Placing nothing");
    EXPECT_TRUE(nothing.children.empty());
    const tinygltf::Node& throughFile = model.nodes[std::size_t(top[2])];
    ASSERT_EQ(throughFile.children.size(), 1u);
    EXPECT_EQ(model.nodes[std::size_t(throughFile.children[0])].name, "Set two");
    // Every occurrence of the square resolves to the same (no) material: one glTF mesh.
    ASSERT_EQ(model.meshes.size(), 1u);
    int meshNodes = 0;
    for (const auto& node : model.nodes)
        meshNodes += node.mesh == 0;
    // The square is reached through I1, I3 and I4. Each occurrence gets its own node, and all
    // three refer to mesh 0; nodes without a mesh hold -1 and add nothing to the count.
    EXPECT_EQ(meshNodes, 3);
    ExpectValid(folder / "instances.glb");
}

// A source point on +Z, seen through the written node tree.
TEST(ModelWalk, AZUpSourceTurnsYUpOnTheTopNodes) {
    struct Case {
        Vector front;
        std::array<double, 3> moved;  // (0, 0, 1) under a set translated by (1, 2, 3)
        std::array<double, 3> direct; // (0, 0, 1) under a set without transform
    };
    // Up goes to +Y and the front goes to +Z. The moved point is (1, 2, 4) in the source. With
    // front -Y, (x, y, z) becomes (x, z, -y), giving (1, 4, -2). With front +X it becomes (y, z,
    // x), giving (2, 4, 1), and with front -X it becomes (-y, z, -x), giving (-2, 4, -1). The
    // point on the up axis goes to (0, 1, 0) whatever the front is.
    const Case cases[] = {
        {{0, -1, 0}, {1, 4, -2}, {0, 1, 0}},
        {{1, 0, 0}, {2, 4, 1}, {0, 1, 0}},
        {{-1, 0, 0}, {-2, 4, -1}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        TempFolder folder("zup");
        TestProducer producer;
        producer.universe.up = Vector(0, 0, 1);
        producer.universe.front = c.front;
        producer.Add<SimpleFile>("F", u"", kMeter).children = {"P"};
        producer.Add<SimplePart>("P", u"", kMeter).children = {"G1", "G2"};
        auto& moved = producer.Add<SimpleGeometricSet>("G1", u"", kMeter);
        moved.children = {"m"};
        moved.transform = Translation(1, 2, 3);
        producer.Add<SimpleGeometricSet>("G2", u"", kMeter).children = {"m"};
        TestMesh& mesh = producer.Add<TestMesh>("m");
        mesh.vertices = {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}};
        mesh.Add({0, 1, 2});

        const RunResult run = Translate(producer, folder / "zup.gltf");
        ASSERT_TRUE(run.ok);
        // The mesh is given no normals, so this one warning is expected. Comparing the whole list
        // also shows that a supported turn posts nothing about the axes.
        EXPECT_EQ(run.warnings,
                  (std::vector<std::string>{"Warning: Vertex normals are calculated in glTFConsumer!"}));
        const tinygltf::Model model = LoadGltf(folder / "zup.gltf");
        const auto& top = model.scenes[0].nodes;
        // Both sets are top nodes because the part between them and the file leaves none, so each
        // of them has to carry the turn itself.
        ASSERT_EQ(top.size(), 2u);
        for (int i = 0; i < 2; ++i) {
            const tinygltf::Node& set = model.nodes[std::size_t(top[std::size_t(i)])];
            const tinygltf::Node& meshNode = model.nodes[std::size_t(set.children.at(0))];
            EXPECT_TRUE(meshNode.matrix.empty()); // only top nodes turn
            // The point goes from the inside out, first through the mesh node and then through the
            // set. The turn therefore comes after the set's own translation; applied before it,
            // the offset (1, 2, 3) would stay in source axes.
            const auto point = MapPoint(set, MapPoint(meshNode, {0, 0, 1}));
            const auto& expected = i == 0 ? c.moved : c.direct;
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_NEAR(point[axis], expected[axis], 1e-12) << c.front.x << c.front.y << " node " << i;
        }
        ExpectValid(folder / "zup.gltf");
    }
}

TEST(ModelWalk, OtherUpDirectionsStayWithAWarning) {
    struct Case {
        std::optional<Vector> up, front;
        const char16_t* warning; // null: no warning
    };
    // Y up needs no turn, and a universe without directions is left alone silently. Up along -Z or
    // X is not turned whatever the front. Z up is not turned when the front is +Y, whether given
    // or chosen as the perpendicular.
    const Case cases[] = {
        {Vector(0, 1, 0), Vector(0, 0, 1), nullptr},
        {std::nullopt, std::nullopt, nullptr},
        {Vector(0, 0, -1), Vector(0, -1, 0), kNotYOrZUpWarning},
        {Vector(1, 0, 0), Vector(0, -1, 0), kNotYOrZUpWarning},
        {Vector(0, 0, 1), Vector(0, 1, 0), kZUpFrontWarning},
        {Vector(0, 0, 1), std::nullopt, kZUpFrontWarning}, // the perpendicular taken is +Y
    };
    for (const Case& c : cases) {
        TempFolder folder("up");
        TestProducer producer;
        producer.universe.up = c.up;
        producer.universe.front = c.front;
        producer.Add<SimpleFile>("F", u"", kMeter).children = {"G"};
        auto& set = producer.Add<SimpleGeometricSet>("G", u"", kMeter);
        set.children = {"m"};
        set.transform = Translation(1, 2, 3);
        AddSquare(producer, "m");
        const RunResult run = Translate(producer, folder / "up.gltf");
        ASSERT_TRUE(run.ok);
        std::vector<std::string> expected;
        if (c.warning)
            expected.push_back(UTF16String(c.warning).ToUTF8Std());
        // For the silent cases the expected list stays empty, so any other warning, for example
        // about the square, would fail the test too.
        EXPECT_EQ(run.warnings, expected);
        const tinygltf::Model model = LoadGltf(folder / "up.gltf");
        // The set's origin must stay at (1, 2, 3). A turn as for front -Y would have moved it to
        // (1, 3, -2).
        EXPECT_EQ(MapPoint(model.nodes.at(std::size_t(model.scenes[0].nodes.at(0))), {0, 0, 0}),
                  (std::array<double, 3>{1, 2, 3}));
    }
}

TEST(ModelWalk, TheAxisTurnIsSilentWithoutAnEventManager) {
    tinygltf::Model model;
    model.nodes.emplace_back();
    // This call and the next take the two paths that would post a warning, up along -Z and Z up
    // with front +Y. With a null event manager they must still return and leave the node without a
    // matrix.
    ConvertUpAxis(model, {0}, UnitVector(0, 0, -1), UnitVector(), nullptr);
    ConvertUpAxis(model, {0}, UnitVector(0, 0, 1), UnitVector(0, 1, 0), nullptr);
    EXPECT_TRUE(model.nodes[0].matrix.empty());
    ConvertUpAxis(model, {0}, UnitVector(0, 0, 1), UnitVector(0, -1, 0), nullptr);
    // The values are column-major: X stays, Y goes to -Z and Z goes to +Y. The node had no matrix
    // before, so the result is the turn alone.
    EXPECT_EQ(model.nodes[0].matrix, (std::vector<double>{1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1}));
}

} // namespace
