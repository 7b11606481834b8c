// Records encoded into blocks and decoded again: golden bytes, sizes, round trips.

#include "export/records/block_encoding.h"
#include "export/records/shipped_scene.h"
#include "export/records/tests/sample_records.h"

#include <gtest/gtest.h>

#include <utility>

using namespace FRW;
using namespace records_test;

namespace {

// Checks both directions against the file: the record must encode to its bytes, and the bytes must
// decode to an equal record. A round trip alone would miss a layout change made to encoder and
// decoder alike.
template <class Record>
void ExpectGolden(const Record& record, const std::string& file) {
    SCOPED_TRACE(file);
    std::vector<std::byte> golden = ReadHexBlock(file);
    // A golden file that cannot be opened reads as an empty block; stopping here also keeps
    // subspan(4) below within bounds.
    ASSERT_GT(golden.size(), 4u);
    EXPECT_EQ(Encode(record), golden);
    EXPECT_EQ(BlockSize(record), golden.size());
    EXPECT_EQ(Record(Payload(golden).subspan(4)), record);
}

template <class Record>
void ExpectRoundTrip(const Record& record) {
    std::vector<std::byte> block = Encode(record);
    EXPECT_EQ(Record(Payload(block).subspan(4)), record);
}

// Counts UTF-16 units without terminators, because the fixed part of each size formula already
// holds the terminator of every single string.
std::uint64_t Chars(std::initializer_list<const WString*> strings) {
    std::uint64_t n = 0;
    for (const WString* s : strings)
        n += s->size();
    return n;
}

// Strings in a list bring their own terminator: {"Red", "Blue"} takes 8 + 10 = 18 bytes. The
// list's count belongs to the fixed part.
std::uint64_t ListBytes(const std::vector<WString>& list) {
    std::uint64_t n = 0;
    for (const WString& s : list)
        n += 2 * s.size() + 2;
    return n;
}

} // namespace

TEST(RecordBlocks, EncodeToTheGoldenBytesAndDecodeBack) {
    ExpectGolden(SampleNode(), "node_block.hex");
    ExpectGolden(SampleMesh(), "mesh_block.hex");
    ExpectGolden(SampleMaterial(), "material_block.hex");
    ExpectGolden(SampleTextureMap(), "texture_map_block.hex");
    ExpectGolden(SampleFileInfo(), "file_info_block.hex");
    // Only the encoding of these two is compared here; the next test decodes them by way of
    // AcceptBlock.
    EXPECT_EQ(Encode(SampleSolidBody()), ReadHexBlock("solid_body_block.hex"));
    EXPECT_EQ(Encode(SampleSettings()), ReadHexBlock("export_settings_block.hex"));
    std::vector<std::byte> end(kEndBlockSize);
    // The encoder returns the position after its last byte, so this shows that it fills exactly
    // kEndBlockSize.
    EXPECT_EQ(EncodeEndBlock(end.data()), end.data() + end.size());
    EXPECT_EQ(end, ReadHexBlock("end_block.hex"));
}

TEST(RecordBlocks, SettingsAndSolidBodiesDecodeIntoTheScene) {
    ShippedScene scene(u"1");
    std::vector<ShippedSolidBody> loaded;
    auto loader = [&](const ShippedSolidBody& b) {
        // Kept as a copy, since the body handed to the loader is a local of the block's decoding.
        loaded.push_back(b);
        return std::shared_ptr<IwBrep>();
    };
    EXPECT_FALSE(AcceptBlock(scene, ReadHexBlock("export_settings_block.hex"), loader));
    EXPECT_FALSE(AcceptBlock(scene, ReadHexBlock("solid_body_block.hex"), loader));
    EXPECT_TRUE(AcceptBlock(scene, ReadHexBlock("end_block.hex"), loader));
    EXPECT_EQ(scene.settings, SampleSettings());
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0], SampleSolidBody());
    // The loader returned null for the body, which is not counted as a problem.
    EXPECT_TRUE(scene.problems.empty());
}

TEST(RecordBlocks, EmptyRecordsHaveTheFixedSizesAndKeepTheirDefaults) {
    EXPECT_EQ(BlockSize(ZarnNodeData()), 81u);
    // Made up of the type code (4), the name's terminator (2), seven counts of 8 bytes and 5 bytes
    // for faceCount and doubleSided: 4 + 2 + 56 + 5 = 67.
    EXPECT_EQ(BlockSize(ZarnMeshData()), 67u);
    EXPECT_EQ(BlockSize(ZarnMaterialData()), 114u);
    EXPECT_EQ(BlockSize(QVXTextureMapData()), 61u);
    EXPECT_EQ(BlockSize(ZarnFileInfoData()), 26u);
    // The type code and the terminators of two empty strings: 4 + 2 + 2.
    EXPECT_EQ(BlockSize(ShippedSolidBody()), 8u);
    EXPECT_EQ(BlockSize(ShippedExportSettings()), 16u);

    ZarnNodeData node(Payload(Encode(ZarnNodeData())).subspan(4));
    EXPECT_TRUE(node.transform.IsIdentity());
    EXPECT_TRUE(node.childNames.empty());
    QVXTextureMapData map(Payload(Encode(QVXTextureMapData())).subspan(4));
    // These defaults are not zero, so a decoder that left the fields out or cleared them would
    // show up here.
    EXPECT_EQ(map.tilingU, 1.0);
    EXPECT_EQ(map.tilingV, 1.0);
    EXPECT_EQ(map.wrapU, kWrapTile);
    EXPECT_EQ(map.wrapV, kWrapTile);
    ExpectRoundTrip(ZarnMeshData());
    ExpectRoundTrip(ZarnMaterialData());
    ExpectRoundTrip(ZarnFileInfoData());
}

TEST(RecordBlocks, SizesFollowTheFormulas) {
    ZarnNodeData n = SampleNode();
    n.reservedName = u"label";
    // An empty name in a list still costs the two bytes of its terminator.
    n.childNames.push_back(u"");
    EXPECT_EQ(BlockSize(n), 81 + 2 * Chars({&n.name, &n.reservedName, &n.objectKey, &n.parentName}) +
                                ListBytes(n.childNames) + ListBytes(n.materialNames));
    ExpectRoundTrip(n);

    ZarnMeshData m = SampleMesh();
    m.name = u"a longer mesh name";
    m.materialFaceGroups.push_back({{0, 1, 2, 3}, 9});
    std::uint64_t channels = 0, groups = 0;
    // Each channel holds two counted arrays: 8-byte texture vertices and 4-byte indices. For the
    // sample that is 52 + 36 = 88 bytes.
    for (size_t c = 0; c < m.mapChannels.size(); ++c)
        channels += 8 + 8 * m.mapVertices[c].size() + 8 + 4 * m.mapFaceIndices[c].size();
    // A group is an 8-byte count, 4 bytes per face and 2 more bytes, so the group added above
    // takes 10 + 16 = 26 and all three take 14 + 10 + 26 = 50.
    for (const MaterialFaceGroup& g : m.materialFaceGroups)
        groups += 10 + 4 * g.faces.size();
    // With the values above: 67 + 36 for the name + 48 for four points + 32 for eight 4-byte
    // numbers + 88 + 50 = 321.
    EXPECT_EQ(BlockSize(m),
              67 + 2 * m.name.size() + 12 * (m.vertices.size() + m.normals.size()) +
                  4 * (m.mapChannels.size() + m.faceVertexIndices.size() + m.faceNormalIndices.size()) +
                  channels + groups);
    ExpectRoundTrip(m);

    ZarnMaterialData mat = SampleMaterial();
    mat.materialDocumentPath = u"/tmp/docs/Red.mtlx";
    EXPECT_EQ(BlockSize(mat),
              114 + 2 * Chars({&mat.name, &mat.descriptiveName, &mat.diffuseMap, &mat.ambientMap,
                               &mat.bumpMap, &mat.opacityMap, &mat.selfIllumMap, &mat.specularLevelMap,
                               &mat.materialDocumentPath}));
    ExpectRoundTrip(mat);

    QVXTextureMapData t = SampleTextureMap();
    // For the sample: 61 + 2 * (7 + 16 + 16) = 139.
    EXPECT_EQ(BlockSize(t), 61 + 2 * Chars({&t.name, &t.descriptiveName, &t.imagePath}));
    ShippedSolidBody b = SampleSolidBody();
    EXPECT_EQ(BlockSize(b), 8 + 2 * Chars({&b.path, &b.key}));
}

TEST(RecordBlocks, ValueAreasAndFlagsTravelAsTheyStand) {
    // Spares and fourth colour values hold whatever the record holds; flags stay apart from values.
    ZarnMaterialData m = SampleMaterial();
    // Every byte differs, so a swapped or shortened copy of the field would not compare equal.
    m.spare0 = 0x0102030405060708ull;
    m.spare1 = 0xA5A5A5A5u;
    m.spare2 = 1;
    m.diffuseColor[3] = -1;
    ExpectRoundTrip(m);

    QVXTextureMapData t = SampleTextureMap();
    t.hasOffset = 1;
    t.hasRotation = 1;
    t.rotation = -3.25;
    t.wrapU = kWrapNone;
    ExpectRoundTrip(t);

    ZarnNodeData n = SampleNode();
    n.isInstance = 1;
    n.visibility = 2;
    ExpectRoundTrip(n);
}

TEST(RecordBlocks, StringsShipUpToTheirFirstNul) {
    ZarnNodeData n;
    // The explicit length is needed: without it the literal would end at its inner NUL and the
    // test would have nothing to cut.
    n.name = WString(u"ab\0cd", 5);
    n.childNames = {WString(u"x\0y", 3)};
    // Two units of "ab" take 4 bytes; the list entry takes 2 for "x" and 2 for its terminator, 89
    // in all. The size has to count the cut strings, or it would not match what the encoder
    // writes.
    EXPECT_EQ(BlockSize(n), 81u + 2 * 2 + 2 * 1 + 2);
    ZarnNodeData back(Payload(Encode(n)).subspan(4));
    EXPECT_EQ(back.name, u"ab");
    EXPECT_EQ(back.childNames, std::vector<WString>{u"x"});
}

// Normal and texture indices that repeat the vertex indices are kept once; any that differ, even
// in the last index, are kept as they came. Changing a shared list leaves the others alone.
TEST(RecordBlocks, IndexListsThatRepeatTheVertexIndicesShareOneArray) {
    struct Case {
        const char* name;
        IndexList normals;
        IndexList uvs;
        bool normalsShared, uvsShared;
    };
    const IndexList vertices = {0, 1, 2, 2, 1, 0};
    // The shorter list is a prefix of the vertex indices and the empty one agrees with them
    // trivially, so sharing must depend on the length as well as on the items.
    const Case cases[] = {
        {"both repeat", vertices, vertices, true, true},
        {"first differs", {1, 1, 2, 2, 1, 0}, vertices, false, true},
        {"last differs", vertices, {0, 1, 2, 2, 1, 1}, true, false},
        {"shorter", {0, 1, 2}, {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZarnMeshData m = SampleMesh();
        m.vertices.resize(3);
        // The lists are filled from separate vectors, so any sharing found after decoding was set
        // up by the decoder and not carried over from the source.
        m.faceVertexIndices = std::vector<std::uint32_t>(vertices.begin(), vertices.end());
        m.faceNormalIndices = std::vector<std::uint32_t>(c.normals.begin(), c.normals.end());
        m.mapFaceIndices[0] = std::vector<std::uint32_t>(c.uvs.begin(), c.uvs.end());
        ZarnMeshData decoded(Payload(Encode(m)).subspan(4));
        // Equality goes by the items: the decoded mesh equals its source even where only the
        // decoded one shares arrays.
        EXPECT_EQ(decoded, m);
        EXPECT_EQ(decoded.faceNormalIndices.SharesItemsWith(decoded.faceVertexIndices), c.normalsShared);
        EXPECT_EQ(decoded.mapFaceIndices[0].SharesItemsWith(decoded.faceVertexIndices), c.uvsShared);
        // The sample's second channel has the indices {0, 0, 0}, which never match.
        EXPECT_FALSE(decoded.mapFaceIndices[1].SharesItemsWith(decoded.faceVertexIndices));

        // Both ways of changing a list, writing an item and appending, must first give it an array
        // of its own.
        decoded.faceNormalIndices[0] = 7;
        decoded.mapFaceIndices[0].push_back(5);
        EXPECT_EQ(decoded.faceVertexIndices, vertices);
        EXPECT_EQ(decoded.faceNormalIndices[0], 7u);
        EXPECT_EQ(decoded.mapFaceIndices[0].size(), c.uvs.size() + 1);
    }
}

// An insert at a place read from a shared array lands at that place of the list's own copy.
TEST(RecordBlocks, InsertIntoASharedIndexListLeavesItsSharerAlone) {
    const IndexList first = {0, 1, 2};
    IndexList second = first;
    // as_const picks the const begin(), so the position still refers to the shared array when
    // insert is called and has to be carried over to the copy: index 1 there is index 1 here.
    second.insert(std::as_const(second).begin() + 1, {7, 8});
    EXPECT_EQ(first, (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(second, (std::vector<std::uint32_t>{0, 7, 8, 1, 2}));
    IndexList third = first;
    // The end position is the edge case: it refers to no item, yet must still become the end of
    // the copy.
    third.insert(std::as_const(third).end(), {9});
    EXPECT_EQ(third, (std::vector<std::uint32_t>{0, 1, 2, 9}));
}
