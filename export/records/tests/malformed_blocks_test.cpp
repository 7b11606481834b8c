// Blocks that do not hold what their type says: each is refused with a message, leaves the scene
// as it was and is never read past (the asan build checks the last part).

#include "export/records/shipped_scene.h"
#include "export/records/tests/sample_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace FRW;
using namespace records_test;

namespace {

// The end block is left out on purpose: it is accepted with nothing but its type code, so the
// truncation and trailing-byte tests would not hold for it.
const char* const kGoldenBlocks[] = {
    "node_block.hex",      "mesh_block.hex",       "material_block.hex",       "texture_map_block.hex",
    "file_info_block.hex", "solid_body_block.hex", "export_settings_block.hex"};

// Field offsets within the golden blocks.
constexpr size_t kNodeChildCount = 84;
// The type code takes 4 bytes and the name "Box_mesh" 8 units of 2 bytes plus a terminator: 4 + 18
// = 22. These offsets move whenever SampleMesh changes.
constexpr size_t kMeshVertexCount = 22;
// From 22: the vertices take 8 + 3 * 12 = 44 bytes, the normals 20, the map channels 16, the two
// index lists 20 each, and faceCount with doubleSided 5, which gives 147.
constexpr size_t kMeshChannelCount = 147;
// The channel count takes 8 bytes, the first channel 8 + 24 + 8 + 12 = 52 and the second 8 + 8 + 8
// + 12 = 36: 147 + 96 = 243.
constexpr size_t kMeshGroupCount = 243;

struct Outcome {
    bool end = false;
    size_t records = 0;
    std::vector<std::string> problems;
};

// Settings and file info have no list to count, so they count as received once they differ from
// their defaults. A block holding only default values would therefore go unnoticed; the golden
// ones do not.
size_t Records(const ShippedScene& s) {
    return s.nodes.size() + s.meshes.size() + s.materials.size() + s.textureMaps.size() +
           s.solidBodies.size() + (s.settings == ShippedExportSettings() ? 0 : 1) +
           (s.fileInfo == ZarnFileInfoData() ? 0 : 1);
}

// Hands the block over in memory of exactly its size, so that a read past it is caught.
Outcome Accept(const std::vector<std::byte>& bytes) {
    ShippedScene scene(u"1");
    auto exact = std::make_unique<std::byte[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), exact.get());
    size_t bodies = 0;
    // The loader stores no body, so its calls are counted instead; a refused solid body must not
    // get as far as the loader.
    auto loader = [&](const ShippedSolidBody&) {
        ++bodies;
        return std::shared_ptr<IwBrep>();
    };
    Outcome out;
    out.end = AcceptBlock(scene, {exact.get(), bytes.size()}, loader);
    out.records = Records(scene) + bodies;
    out.problems = scene.problems;
    return out;
}

// Overwrites the eight bytes of a count, so offset + 8 must lie within the block.
std::vector<std::byte> Patched(const char* file, size_t offset, std::uint64_t value) {
    std::vector<std::byte> block = ReadHexBlock(file);
    std::memcpy(block.data() + offset, &value, sizeof value);
    return block;
}

std::vector<std::byte> Bytes(std::initializer_list<unsigned> values) {
    std::vector<std::byte> out;
    for (unsigned v : values)
        out.push_back(static_cast<std::byte>(v));
    return out;
}

} // namespace

// Cuts below 4 bytes fail for want of a type code, longer ones in the decoding of the payload.
// Both messages start with "rejected a", which is why one check serves for every size.
TEST(MalformedBlocks, EveryTruncationIsRefused) {
    for (const char* file : kGoldenBlocks) {
        std::vector<std::byte> block = ReadHexBlock(file);
        for (size_t size = 0; size < block.size(); ++size) {
            SCOPED_TRACE(std::string(file) + " cut to " + std::to_string(size));
            Outcome out = Accept({block.begin(), block.begin() + static_cast<long>(size)});
            EXPECT_FALSE(out.end);
            EXPECT_EQ(out.records, 0u);
            // Stops the test here on a mismatch, since the next line indexes the list.
            ASSERT_EQ(out.problems.size(), 1u);
            EXPECT_NE(out.problems[0].find("rejected a"), std::string::npos) << out.problems[0];
        }
    }
}

TEST(MalformedBlocks, BytesAfterTheLastFieldAreRefused) {
    for (const char* file : kGoldenBlocks) {
        std::vector<std::byte> block = ReadHexBlock(file);
        block.push_back(std::byte{0});
        Outcome out = Accept(block);
        EXPECT_EQ(out.records, 0u) << file;
        ASSERT_EQ(out.problems.size(), 1u) << file;
        EXPECT_NE(out.problems[0].find("1 bytes follow the last field"), std::string::npos)
            << out.problems[0];
    }
}

TEST(MalformedBlocks, BadCountsStringsAndTypesAreHandled) {
    const std::uint64_t kHuge = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        const char* what;
        std::vector<std::byte> block;
        const char* problem; // empty: accepted without a problem
        size_t records;
    };
    // The huge counts try the arithmetic of the bounds check. kHuge * 12 wraps around in 64 bits,
    // and kHuge / 10 groups of at least 10 bytes come to 5 below the maximum, so adding an offset
    // to that product would wrap. Unknown types are accepted without a problem and without a
    // record, whatever follows the code.
    const Case cases[] = {
        {"count past the end", Patched("mesh_block.hex", kMeshVertexCount, 1000),
         "count 1000 of vertices at byte 22", 0},
        {"huge vertex count", Patched("mesh_block.hex", kMeshVertexCount, kHuge), "of vertices at byte 22",
         0},
        {"huge string list", Patched("node_block.hex", kNodeChildCount, 1ull << 62),
         "of childNames at byte 84", 0},
        {"huge channel count", Patched("mesh_block.hex", kMeshChannelCount, 1ull << 40), "of channel count",
         0},
        {"channel count one too many", Patched("mesh_block.hex", kMeshChannelCount, 3),
         "rejected a mesh block", 0},
        {"huge group count", Patched("mesh_block.hex", kMeshGroupCount, kHuge / 10), "of materialFaceGroups",
         0},
        {"unterminated string", Bytes({0x0F, 0, 0x34, 0x12, 'A', 0, 'B', 0}),
         "string name at byte 4 has no terminator", 0},
        {"string cut inside a unit", Bytes({0x04, 0, 0x34, 0x12, 'A', 0, 0}), "has no terminator", 0},
        {"no type code", Bytes({0x0F, 0, 0x34}), "it has no type code", 0},
        {"short settings", Bytes({0x09, 0, 0x34, 0x12, 1, 0, 0, 0, 12, 0, 0, 0, 1, 0, 0}), "export settings",
         0},
        {"unknown type", Bytes({0x02, 0, 0x34, 0x12, 0xFF, 0xFF}), "", 0},
        {"unknown type, no payload", Bytes({0x78, 0x56, 0x34, 0x12}), "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome out = Accept(c.block);
        EXPECT_FALSE(out.end);
        EXPECT_EQ(out.records, c.records);
        // Needs its own branch: searching for an empty string succeeds in any message, so the
        // check below would prove nothing.
        if (*c.problem == '\0') {
            EXPECT_TRUE(out.problems.empty());
        } else {
            ASSERT_EQ(out.problems.size(), 1u);
            EXPECT_NE(out.problems[0].find(c.problem), std::string::npos) << out.problems[0];
        }
    }
}

// Bytes after the end code are ignored, unlike those after the last field of a record.
TEST(MalformedBlocks, EndBlockNeedsOnlyItsTypeCode) {
    EXPECT_TRUE(Accept(Bytes({0x0D, 0, 0x34, 0x12})).end);
    EXPECT_TRUE(Accept(Bytes({0x0D, 0, 0x34, 0x12, 9, 9, 9})).end);
}

TEST(MalformedBlocks, NumbersAreCarriedAsTheyStandForTheProducerToJudge) {
    ZarnMeshData mesh = SampleMesh();
    mesh.vertices[1].x = std::numeric_limits<float>::quiet_NaN();
    mesh.vertices[2].y = std::numeric_limits<float>::infinity();
    // The encoded vector is a temporary that lives until the end of this statement, long enough
    // for the constructor to copy from it. A Payload kept in a variable would be left pointing at
    // freed memory.
    ZarnMeshData back(Payload(Encode(mesh)).subspan(4));
    // NaN is unequal to itself, so comparing whole meshes could not show that it came through.
    EXPECT_TRUE(std::isnan(back.vertices[1].x));
    EXPECT_TRUE(std::isinf(back.vertices[2].y));
}
