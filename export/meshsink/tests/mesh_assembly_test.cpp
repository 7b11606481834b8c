// glTF meshes from mesh records: materials per occurrence, reuse, buffer views, accessors and
// primitives, and the images placed beside a mesh's data.

#include "export/meshsink/consumer_impl.h"
#include "export/meshsink/tests/test_model.h"

#include <gtest/gtest.h>

using namespace meshsink_test;

namespace {

// A consumer's state with styles and materials as the material conversion would have left them.
struct Assembly {
    // A material for the style, textured or not, as the material conversion would have cached it.
    int AddMaterial(const UTF8String& styleId, bool textured) {
        // The returned index is the material's position in the model, so the first call gives 0
        // and the next 1. The tests rely on this when they expect plain numbers for primitives'
        // materials.
        tinygltf::Material material;
        // An index of 0 is enough to mark the material as textured, since tinygltf leaves it at -1
        // otherwise. The model gets no texture for it to point at.
        if (textured)
            material.pbrMetallicRoughness.baseColorTexture.index = 0;
        model().materials.push_back(material);
        const int index = int(model().materials.size()) - 1;
        // The style must be recorded as an object as well as entered in materialsByStyle. AddStyle
        // alone gives the other case, a known style that has no material.
        AddStyle(styleId);
        impl.document.materialsByStyle[styleId] = index;
        return index;
    }
    // RecordObject gets a raw pointer, so `styles` owns the object. Holding it by unique_ptr keeps
    // its address fixed while the vector grows.
    void AddStyle(const UTF8String& styleId) {
        styles.push_back(std::make_unique<Testing::SimpleStyle>(styleId, u""));
        impl.RecordObject(styles.back().get(), false);
    }
    // The square mesh "m" with the mesh style `style`.
    MeshRecord& ConsumeSquare(const UTF8String& style) {
        // This mesh is destroyed when ConsumeSquare returns, before a test builds anything, so the
        // builds have to work from the record.
        TestMesh mesh("m");
        MakeSquare(mesh);
        mesh.styles = {style};
        return Consume(mesh);
    }
    // The lookup uses at(), so a mesh for which no record was kept throws here rather than giving
    // a dangling reference. Records are held by pointer, which lets a test keep one reference
    // while it consumes further meshes and watch the record change during Build.
    MeshRecord& Consume(const TestMesh& mesh) {
        impl.ConsumePolygonMesh(&mesh);
        return *impl.document.meshRecords.at(mesh.Id());
    }
    // The occurrence is the path with the mesh's own id added, so Build("m", {"I1"}) passes {I1,
    // m}. The id is added without a uniqueness check, so `path` must not hold it already. The
    // result is the mesh's index in the model, or -1 when there is nothing to build.
    int Build(const UTF8String& meshId, const IdSet& path = {}) {
        IdSet occurrence = path;
        occurrence.AddWithoutUniquenessCheck(meshId);
        return impl.BuildGltfMesh(meshId, occurrence);
    }
    // Occurrences below instance `instance` get `style` with priority.
    void Override(const UTF8String& instance, const UTF8String& style) {
        // The key is the path down to the instance, without the mesh id. An override for "I2"
        // therefore reaches Build("m", {"I2"}), whose occurrence {I2, m} lies below it, and leaves
        // occurrences under "I1" alone.
        impl.occurrenceStyleOverrides[IdSet{instance}] = NetStylesInfo{0, IdSet{style}};
    }
    tinygltf::Model& model() { return impl.document.model; }
    // Follows mesh, primitive and attribute name to the accessor. Each step uses at(), and a
    // negative index turns into a huge std::size_t, so a missing attribute or mesh throws instead
    // of reading outside the model.
    const tinygltf::Accessor& Attribute(int mesh, std::size_t primitive, const std::string& name) {
        return model().accessors.at(
            std::size_t(model().meshes.at(std::size_t(mesh)).primitives.at(primitive).attributes.at(name)));
    }
    const tinygltf::Accessor& Indices(int mesh, std::size_t primitive) {
        return model().accessors.at(
            std::size_t(model().meshes.at(std::size_t(mesh)).primitives.at(primitive).indices));
    }

    // Has to stay above `impl`: members are initialised in the order of their declaration, and
    // impl's initialiser takes the options.
    GLTFConsumerOptions options;
    GLTFConsumerImpl impl{u"unused.gltf", options};
    std::vector<std::unique_ptr<Testing::SimpleStyle>> styles;
};

// Three triangles in three style groups; triangles 0 and 1 share vertices 0 and 2.
TestMesh GroupedMesh(const UTF8String& id) {
    TestMesh mesh(id, u"Grouped");
    // Five vertices for nine corners. A build per group needs nine vertex records, three for each
    // triangle, while a build of the whole mesh needs five, and the tests tell the two layouts
    // apart by these counts.
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}};
    mesh.normals = {{0, 0, 1}};
    mesh.Add({0, 1, 2}, {0, 0, 0});
    mesh.Add({0, 2, 3}, {0, 0, 0});
    mesh.Add({1, 4, 2}, {0, 0, 0});
    for (const char* style : {"S_a", "S_b", "S_c"})
        mesh.styleSets.AddWithUniquenessCheck({style});
    // Entry i names the style set of triangle i by its position in styleSets, so each triangle
    // lands in a group of its own.
    mesh.polygonStyle = {0, 1, 2};
    return mesh;
}

// The two paths differ but neither has an override, so both resolve to material 0. The second
// Build must then return the index of the existing mesh and add nothing.
TEST(MeshAssembly, OccurrencesWithTheSameMaterialsShareOneMesh) {
    Assembly a;
    a.AddMaterial("S", false);
    a.ConsumeSquare("S");
    EXPECT_EQ(a.Build("m", {"I1"}), 0);
    // Measured after the first build, so any later growth can only come from the second one.
    const std::size_t bytes = a.impl.document.buffer.Size();
    EXPECT_EQ(a.Build("m", {"I2"}), 0);
    EXPECT_EQ(a.model().meshes.size(), 1u);
    EXPECT_EQ(a.impl.document.buffer.Size(), bytes);
    EXPECT_EQ(a.model().meshes[0].primitives[0].material, 0);
}

// The override turns material 0 into material 1 for I2, which calls for a second mesh. That mesh
// may add accessors but no bytes and no buffer views.
TEST(MeshAssembly, PriorityStylesMakeAnotherMeshOverTheSameData) {
    Assembly a;
    a.AddMaterial("S", false);
    a.AddMaterial("T", false);
    const MeshRecord& record = a.ConsumeSquare("S");
    a.Override("I2", "T");
    EXPECT_EQ(a.Build("m", {"I1"}), 0);
    const std::size_t bytes = a.impl.document.buffer.Size();
    const std::size_t views = a.model().bufferViews.size();
    EXPECT_EQ(a.Build("m", {"I2"}), 1);
    EXPECT_EQ(a.impl.document.buffer.Size(), bytes); // no vertex or index data written again
    EXPECT_EQ(a.model().bufferViews.size(), views);
    EXPECT_EQ(a.model().meshes[1].primitives.size(), 1u);
    EXPECT_EQ(a.model().meshes[1].primitives[0].material, 1);
    EXPECT_EQ(a.Attribute(1, 0, "POSITION").bufferView, record.vertexView);
    // Rules out that the equality above holds merely because both views are still unset.
    EXPECT_NE(a.Attribute(1, 0, "POSITION").bufferView, -1);
    // A second mesh of the same record is expected to have accessors of its own over the shared
    // view. Meshes of different records with equal data share even the accessors, see
    // MeshesOfTheSameDataShareViewsAndAccessors.
    EXPECT_NE(a.model().meshes[1].primitives[0].attributes.at("POSITION"),
              a.model().meshes[0].primitives[0].attributes.at("POSITION"));
}

// A style without a material resolves to -1. That value has to count in the reuse key like any
// other, or I2 would be handed I1's mesh and show material 0.
TEST(MeshAssembly, TheReuseKeyHoldsTheMaterialWhateverItIs) {
    Assembly a;
    a.AddMaterial("S", false); // material 0
    a.AddStyle("X");           // a style without material
    TestMesh mesh("m");
    MakeSquare(mesh);
    a.Consume(mesh);
    a.Override("I1", "S");
    a.Override("I2", "X");
    EXPECT_EQ(a.Build("m", {"I1"}), 0);
    EXPECT_EQ(a.Build("m", {"I2"}), 1);
    EXPECT_EQ(a.model().meshes[1].primitives[0].material, -1);
}

TEST(MeshAssembly, StyleGroupsBecomePrimitivesOverOneInterleavedView) {
    Assembly a;
    // Materials are added in the order of the groups, which is why group i is expected to have
    // material i below.
    for (const char* style : {"S_a", "S_b", "S_c"})
        a.AddMaterial(style, false);
    const MeshRecord& record = a.Consume(GroupedMesh("g"));
    ASSERT_EQ(a.Build("g"), 0);
    const auto& primitives = a.model().meshes[0].primitives;
    ASSERT_EQ(primitives.size(), 3u);
    EXPECT_EQ(a.model().meshes[0].name, "Grouped");
    const tinygltf::BufferView& vertices = a.model().bufferViews.at(std::size_t(record.vertexView));
    // Three floats of position and three of normal, at four bytes each, make 24. There are no
    // texture coordinates.
    EXPECT_EQ(vertices.byteStride, 24u);
    EXPECT_EQ(vertices.target, TINYGLTF_TARGET_ARRAY_BUFFER);
    EXPECT_EQ(vertices.byteLength, 9u * 24u); // three vertices per group, each group its own copy
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(primitives[i].material, int(i));
        EXPECT_EQ(primitives[i].mode, TINYGLTF_MODE_TRIANGLES);
        // Group i starts after the three records of each group before it, so positions begin at 0,
        // 72 and 144 and the normals twelve bytes further on, at 12, 84 and 156.
        EXPECT_EQ(a.Attribute(0, i, "POSITION").byteOffset, i * 3 * 24);
        EXPECT_EQ(a.Attribute(0, i, "NORMAL").byteOffset, i * 3 * 24 + 12);
        EXPECT_EQ(a.Attribute(0, i, "POSITION").count, 3u);
        // Three four-byte indices per group put the groups at 0, 12 and 24 within one common index
        // view.
        EXPECT_EQ(a.Indices(0, i).byteOffset, i * 12);
        EXPECT_EQ(a.Indices(0, i).componentType, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT);
        EXPECT_EQ(a.Indices(0, i).bufferView, record.groupIndexView);
        // Only positions carry bounds.
        EXPECT_EQ(a.Attribute(0, i, "POSITION").minValues.size(), 3u);
        EXPECT_TRUE(a.Attribute(0, i, "NORMAL").minValues.empty());
        EXPECT_TRUE(a.Indices(0, i).maxValues.empty());
    }
    // The third group holds vertices 1, 4 and 2, that is (1,0,0), (2,0,0) and (1,1,0), whose
    // largest values are 2, 1 and 0.
    EXPECT_EQ(a.Attribute(0, 2, "POSITION").maxValues, (std::vector<double>{2, 1, 0}));
}

// One overriding style covers all three groups, so they merge into one primitive. The group data
// cannot serve for this, as each group numbers its own copies of the vertices, so the second build
// writes the whole streams into views of their own.
TEST(MeshAssembly, AGroupedMeshBuiltWholeGetsItsOwnVertexRecords) {
    Assembly a;
    a.AddMaterial("T", false);
    const MeshRecord& record = a.Consume(GroupedMesh("g"));
    a.Override("I2", "T");
    ASSERT_EQ(a.Build("g", {"I1"}), 0);
    ASSERT_EQ(a.Build("g", {"I2"}), 1);
    const auto& whole = a.model().meshes[1].primitives;
    ASSERT_EQ(whole.size(), 1u);
    // T is the one material added here, so it has index 0. The group styles have none.
    EXPECT_EQ(whole[0].material, 0);
    EXPECT_NE(record.wholeVertexView, -1);
    EXPECT_EQ(a.Attribute(1, 0, "POSITION").bufferView, record.wholeVertexView);
    EXPECT_EQ(a.Attribute(1, 0, "POSITION").count, 5u); // the whole streams hold each vertex once
    EXPECT_EQ(a.Indices(1, 0).bufferView, record.wholeIndexView);
    EXPECT_EQ(a.Indices(1, 0).count, 9u);
    EXPECT_EQ(a.model().bufferViews.at(std::size_t(record.wholeVertexView)).byteLength, 5u * 24u);
}

// With one group, the group and the whole mesh are the same data. The record keeps it in
// groupStreams, leaves wholeStreams empty, and Whole() answers with the group, so a build under an
// override finds its data already in the buffer.
TEST(MeshAssembly, ASingleStyleGroupIsKeptOnceAndServesWholeBuildsToo) {
    Assembly a;
    a.AddMaterial("S", false);
    a.AddMaterial("T", false);
    TestMesh mesh("m");
    MakeSquare(mesh);
    mesh.styleSets.AddWithUniquenessCheck({"S"});
    mesh.polygonStyle = {0, 0};
    const MeshRecord& record = a.Consume(mesh);
    ASSERT_EQ(record.groupStreams.size(), 1u);
    EXPECT_EQ(record.wholeStreams.VertexCount(), 0u);
    EXPECT_EQ(&record.Whole(), &record.groupStreams[0]);
    ASSERT_EQ(a.Build("m", {"I1"}), 0);
    EXPECT_EQ(a.model().meshes[0].primitives[0].material, 0);
    const std::size_t bytes = a.impl.document.buffer.Size();
    // Four vertex records of 24 bytes and six indices of four bytes: 96 + 24 = 120, with no
    // padding after them.
    EXPECT_EQ(bytes, 4u * 24 + 6 * 4);
    a.Override("I2", "T");
    ASSERT_EQ(a.Build("m", {"I2"}), 1);
    EXPECT_EQ(a.model().meshes[1].primitives[0].material, 1);
    EXPECT_EQ(a.impl.document.buffer.Size(), bytes);
    EXPECT_EQ(a.Attribute(1, 0, "POSITION").bufferView, record.vertexView);
    EXPECT_EQ(a.Indices(1, 0).bufferView, a.Indices(0, 0).bufferView);
}

// An object shown with other materials arrives as another polygon mesh with the same data: its data
// goes into the file once, and its meshes share the accessors; only their primitives' materials
// differ. A textured material adds texture coordinate accessors, shared in turn.
TEST(MeshAssembly, MeshesOfTheSameDataShareViewsAndAccessors) {
    Assembly a;
    a.AddMaterial("S", false);
    a.AddMaterial("T", false);
    a.AddMaterial("U", true);
    // Makes squares that differ in id and style and, when `offset` is not zero, in x. Each
    // corner's texture index equals its vertex index, so equal offsets give equal vertex data down
    // to the last float.
    const auto square = [&](const char* id, const char* style, float offset) -> const MeshRecord& {
        TestMesh mesh(id);
        MakeSquare(mesh);
        mesh.styles = {style};
        for (auto& v : mesh.vertices)
            v.x += offset;
        mesh.AddUvSet({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
        for (auto& polygon : mesh.polygons) {
            polygon.uvSetCount = 1;
            polygon.uvs.assign(polygon.vertices.begin(), polygon.vertices.end());
        }
        return a.Consume(mesh);
    };
    // The order matters: m1 comes first and keeps the data, and the two after it point to its
    // record through sameGeometry.
    const MeshRecord& first = square("m1", "S", 0);
    const MeshRecord& second = square("m2", "T", 0);
    const MeshRecord& textured = square("m3", "U", 0);
    ASSERT_EQ(a.Build("m1"), 0);
    const std::size_t bytes = a.impl.document.buffer.Size();
    const std::size_t views = a.model().bufferViews.size();
    ASSERT_EQ(a.Build("m2"), 1);
    ASSERT_EQ(a.Build("m3"), 2);
    // Even the textured mesh adds no bytes, because the texture coordinates are already part of
    // the vertex records that m1 wrote for its untextured material.
    EXPECT_EQ(a.impl.document.buffer.Size(), bytes);
    EXPECT_EQ(a.model().bufferViews.size(), views);
    EXPECT_EQ(second.sameGeometry.get(), &first);
    EXPECT_TRUE(second.wholeStreams.positions.empty());
    // Compares the whole map of attribute names to accessor indices, so the accessors themselves
    // are shared and not merely alike.
    EXPECT_EQ(a.model().meshes[1].primitives[0].attributes, a.model().meshes[0].primitives[0].attributes);
    EXPECT_EQ(a.model().meshes[1].primitives[0].indices, a.model().meshes[0].primitives[0].indices);
    EXPECT_EQ(a.model().meshes[1].primitives[0].material, 1);
    EXPECT_EQ(a.model().meshes[2].primitives[0].attributes.at("POSITION"),
              a.model().meshes[0].primitives[0].attributes.at("POSITION"));
    EXPECT_EQ(a.Attribute(2, 0, "TEXCOORD_0").byteOffset, 24u);
    EXPECT_EQ(textured.sameGeometry.get(), &first);

    // Other data, however alike in size, keeps its own.
    square("m4", "S", 0.5f);
    // m4 has the style of m1 and the same counts, but its x values are moved by 0.5, so it has to
    // be told apart by its contents.
    ASSERT_EQ(a.Build("m4"), 3);
    EXPECT_GT(a.impl.document.buffer.Size(), bytes);
    EXPECT_NE(a.Attribute(3, 0, "POSITION").bufferView, a.Attribute(0, 0, "POSITION").bufferView);
}

// The coordinates go into the vertex records whatever the material is; what depends on the texture
// is whether the primitive gets TEXCOORD accessors. Hence the first case has a stride of 32 but no
// such accessor.
TEST(MeshAssembly, TextureCoordinatesAreReadOnlyForTexturedMaterials) {
    struct Case {
        int uvSets;
        bool textured;
        std::size_t stride;
        std::vector<std::size_t> texcoordOffsets;
    };
    // The stride is 24 plus 8 for each set, giving 24, 32 and 40, with set n at offset 24 + 8n.
    // The last case has a texture but no coordinates and must simply go without the accessor.
    const Case cases[] = {
        {1, false, 32, {}}, {1, true, 32, {24}}, {2, true, 40, {24, 32}}, {0, true, 24, {}}};
    for (const Case& c : cases) {
        Assembly a;
        a.AddMaterial("S", c.textured);
        TestMesh mesh("m");
        MakeSquare(mesh);
        mesh.styles = {"S"};
        for (int s = 0; s < c.uvSets; ++s)
            mesh.AddUvSet({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
        for (auto& polygon : mesh.polygons) {
            // Texture indices run corner by corner with the sets side by side: for two sets,
            // corners 0, 1, 2 become {0, 0, 1, 1, 2, 2}. With no sets the list stays empty and the
            // count is 0.
            polygon.uvSetCount = uint32_t(c.uvSets);
            for (uint32_t corner : polygon.vertices)
                for (int s = 0; s < c.uvSets; ++s)
                    polygon.uvs.push_back(corner);
        }
        const MeshRecord& record = a.Consume(mesh);
        ASSERT_EQ(a.Build("m"), 0);
        EXPECT_EQ(a.model().bufferViews.at(std::size_t(record.vertexView)).byteStride, c.stride);
        const auto& attributes = a.model().meshes[0].primitives[0].attributes;
        // The 2 stands for POSITION and NORMAL, so an unexpected extra attribute fails the case
        // too.
        EXPECT_EQ(attributes.size(), 2 + c.texcoordOffsets.size());
        for (std::size_t set = 0; set < c.texcoordOffsets.size(); ++set) {
            const auto& accessor = a.Attribute(0, 0, "TEXCOORD_" + std::to_string(set));
            EXPECT_EQ(accessor.byteOffset, c.texcoordOffsets[set]);
            EXPECT_EQ(accessor.type, TINYGLTF_TYPE_VEC2);
        }
    }
}

TEST(MeshAssembly, PendingImagesArePlacedOncePaddedToWholeWords) {
    Assembly a;
    a.AddMaterial("S", false);
    a.AddMaterial("T", false);
    MeshRecord& record = a.ConsumeSquare("S");
    // The model's images carry the names of the pending entries below and stand in the same order,
    // which lets the checks refer to them as images 0, 1 and 2.
    for (const char* name : {"eight.png", "seven.png", "empty.png"}) {
        tinygltf::Image image;
        image.name = name;
        a.model().images.push_back(image);
    }
    auto shared = [](const char* text) { return std::make_shared<const std::string>(text); };
    // Has to be set before the first Build, which places the images and empties the list.
    record.pendingImages = {{"eight.png", shared("12345678"), 1},
                            {"seven.png", shared("1234567"), 1},
                            {"empty.png", shared(""), 1}};
    ASSERT_EQ(a.Build("m"), 0);
    EXPECT_TRUE(record.pendingImages.empty());
    const auto& views = a.model().bufferViews;
    const tinygltf::BufferView& eight = views.at(std::size_t(a.model().images[0].bufferView));
    const tinygltf::BufferView& seven = views.at(std::size_t(a.model().images[1].bufferView));
    EXPECT_EQ(a.model().images[2].bufferView, -1); // nothing to place
    EXPECT_EQ(eight.byteLength, 8u);
    EXPECT_EQ(seven.byteLength, 7u);
    // The padding is 4 - n % 4 bytes, so a length that is already a multiple of four still gets a
    // full word: 8 becomes 12, and 7 becomes 8. The views' byteLength leaves the padding out.
    EXPECT_EQ(seven.byteOffset, eight.byteOffset + 12); // eight bytes, then four zero bytes
    const std::string bytes = a.impl.document.buffer.Contents();
    EXPECT_EQ(bytes.size(), seven.byteOffset + 8); // seven bytes, then one zero byte
    // The explicit length of 20 is needed because the literal contains zero bytes, at which a
    // string built from the bare pointer would end.
    EXPECT_EQ(std::string(bytes.begin() + long(eight.byteOffset), bytes.end()), std::string("12345678\0\0\0\0"
                                                                                            "1234567\0",
                                                                                            20));
    EXPECT_EQ(views.size(), 4u); // vertices, indices and two images

    a.Override("I2", "T");
    // This makes a second mesh from the same record. Its image list is already empty, so the
    // buffer must not grow.
    ASSERT_EQ(a.Build("m", {"I2"}), 1);
    EXPECT_EQ(a.impl.document.buffer.Size(), bytes.size()); // placed once only
}

// The mesh does get a record, as Consume would throw otherwise, but one without indices. Build
// must notice this before it creates views or accessors, and it gives the same -1 as for an id
// that is not known at all.
TEST(MeshAssembly, AMeshWithoutTrianglesMakesNothing) {
    Assembly a;
    TestMesh mesh("m");
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh.Add({0, 1, 1}); // degenerate: dropped from an ungrouped mesh
    a.Consume(mesh);
    EXPECT_EQ(a.Build("m"), -1);
    EXPECT_EQ(a.Build("unknown"), -1);
    EXPECT_TRUE(a.model().bufferViews.empty());
    EXPECT_TRUE(a.model().accessors.empty());
    EXPECT_TRUE(a.impl.document.buffer.IsEmpty());
}

// Both meshes use material 0, and a material has room for one doubleSided value, so the later
// build overwrites what the earlier one set.
TEST(MeshAssembly, TheLastOccurrenceDecidesWhetherAMaterialIsDoubleSided) {
    for (bool singleSidedFirst : {true, false}) {
        Assembly a;
        a.AddMaterial("S", false);
        TestMesh one("one"), two("two");
        MakeSquare(one);
        MakeSquare(two);
        one.styles = two.styles = {"S"};
        one.singleSided = singleSidedFirst;
        two.singleSided = !singleSidedFirst;
        a.Consume(one);
        a.Consume(two);
        a.Build("one");
        a.Build("two");
        // When `one` is single-sided, `two` is not, and the expected value is true; with the roles
        // swapped it is false. Both cases thus equal singleSidedFirst.
        EXPECT_EQ(a.model().materials[0].doubleSided, singleSidedFirst);
    }
}

} // namespace
