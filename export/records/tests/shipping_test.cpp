// One export's records through the channel: block order, the received scene, a real child
// process at the far end, and what reception does with odd streams.

#include "export/records/block_sender.h"
#include "export/records/shipped_scene.h"
#include "export/records/tests/sample_records.h"
#include "platform/ferrow/tests/child_process.h"

#include <gtest/gtest.h>

#include <thread>

using namespace FRW;
using namespace records_test;
using namespace std::chrono_literals;

class IwBrep { // stands for a body read from its file
public:
    explicit IwBrep(WString path) : path(std::move(path)) {}
    WString path;
};

namespace {

// Both ends of the channel live in this process in most tests, so its own id serves as the peer id
// on either side.
std::uint32_t Self() {
    return static_cast<std::uint32_t>(getpid());
}

// A default-constructed one still carries the sample settings; only its lists are empty.
struct Export {
    ShippedExportSettings settings = SampleSettings();
    ZarnNodeList nodes;
    std::vector<ShippedSolidBody> bodies;
    ZarnMeshList meshes;
    std::vector<ZarnMaterialData> materials;
    TextureLibrary textureMaps;
};

// The second entry of each pair covers another shape of record: an instance node, a mesh with a
// single vertex and nothing else, and a material that only names its document.
Export SampleExport() {
    Export e;
    e.nodes.push_back(std::make_shared<ZarnNodeData>(SampleNode()));
    auto instance = MakeZarnNodeData();
    instance->name = u"Box_1";
    instance->objectKey = u"Box_mesh";
    instance->isInstance = 1;
    e.nodes.push_back(instance);
    e.bodies = {SampleSolidBody(), {u"/tmp/x/QVX_interm_1.iwbrep", u"Body2"}};
    e.meshes.push_back(std::make_shared<ZarnMeshData>(SampleMesh()));
    auto plain = MakeZarnMeshData();
    plain->name = u"Plain";
    plain->vertices = {Point3(1, 2, 3)};
    e.meshes.push_back(plain);
    e.materials.push_back(SampleMaterial());
    ZarnMaterialData documented;
    documented.name = u"Doc";
    documented.materialDocumentPath = u"/tmp/docs/Doc.mtlx";
    e.materials.push_back(documented);
    e.textureMaps.emplace(u"Checker", SampleTextureMap());
    return e;
}

// ShipScene calls the lambda when the solid bodies are due, which is between the nodes and the
// meshes. The first body that fails stops the loop and its error becomes the result of the lambda.
SendResult Ship(FerrowHandle channel, const Export& e) {
    SendResult shipped = ShipScene(
        channel,
        [&] {
            for (const ShippedSolidBody& body : e.bodies)
                if (SendResult r = SendSolidBodyBlock(body, channel); !r)
                    return r;
            return SendResult{true, {}};
        },
        e.nodes, e.meshes, e.materials, e.textureMaps, e.settings);
    // The end block goes out only after a fully shipped scene. After a failure the caller gets
    // that failure's own error, not one from the end block.
    return shipped ? SendEndBlock(channel) : shipped;
}

// The type codes of every block until the channel ends.
std::vector<std::uint32_t> ReadTypes(FerrowHandle reader) {
    std::vector<std::uint32_t> types;
    for (;;) {
        std::uint64_t size = 0;
        const void* block = nullptr;
        std::uint32_t index = ReceiveMemoryBlockPre(reader, &size, &block);
        // Only this ends the loop. An end block is recorded like the others, so the function
        // returns once the channel itself has no more blocks.
        if (index == kFerrowNoBlock)
            return types;
        std::uint32_t type = 0;
        // The type code is the first four bytes of a block. It is copied out before
        // ReceiveMemoryBlockPost gives the block back.
        std::memcpy(&type, block, 4);
        types.push_back(type);
        ReceiveMemoryBlockPost(reader, index);
    }
}

// The reader is opened before anything is sent, and a second thread drains the channel while this
// one ships.
std::vector<std::uint32_t> ShipAndReadTypes(const Export& e) {
    std::u16string name = MakeChannelName(Self());
    FerrowHandle writer = CreateCommunicationChannel(name, 7, Self());
    FerrowHandle reader = OpenCommunicationChannel(name, Self(), 1s);
    std::vector<std::uint32_t> types;
    std::thread consumer([&] { types = ReadTypes(reader); });
    EXPECT_TRUE(Ship(writer, e).posted);
    // The writer must close before the join: ReadTypes reads on past the end block and returns
    // only when the channel ends. The join in turn makes it sound to read `types` here.
    CloseCommuChannel(writer);
    consumer.join();
    CloseCommuChannel(reader);
    return types;
}

// Notes each call in `calls` when one is given. The loader keeps the bare pointer, so the vector
// must outlive it, and it is filled on the receiving thread, so read it only after that thread is
// joined.
SolidBodyLoader Loader(std::vector<ShippedSolidBody>* calls = nullptr) {
    return [calls](const ShippedSolidBody& body) {
        if (calls)
            calls->push_back(body);
        return std::make_shared<IwBrep>(body.path);
    };
}

// Receives in a thread of this process while `send` writes to the channel, then closes it.
template <class Send>
ShippedScene ShipAndReceive(Send send, std::vector<ShippedSolidBody>* loaded = nullptr) {
    ShippedScene scene(MakeChannelName(Self()));
    // The channel exists before the receiver starts looking for its name, so the one second wait
    // is only a margin.
    FerrowHandle writer = CreateCommunicationChannel(scene.channelName, 7, Self());
    std::thread receiver([&] { ReceiveShippedScene(scene, Loader(loaded), 1s); });
    send(writer);
    CloseCommuChannel(writer);
    // Until the join the receiver thread owns `scene` and `loaded`; the tests look at both only
    // after this function returns.
    receiver.join();
    return scene;
}

// Comparing lists of shared_ptr would compare addresses. This copies the records out so that the
// comparison is by content; the entries must not be null.
template <class Record>
std::vector<Record> Values(const std::vector<std::shared_ptr<Record>>& list) {
    std::vector<Record> out;
    for (const auto& r : list)
        out.push_back(*r);
    return out;
}

// Posts the bytes as they stand, without the senders' checks, so a test can put a block of any
// type code on the channel. False means that no block was granted or the post failed.
bool SendRaw(FerrowHandle channel, const std::vector<std::byte>& bytes) {
    void* block = nullptr;
    std::uint32_t index = SendMemoryBlockPre(channel, static_cast<std::uint32_t>(bytes.size()), &block);
    if (index == kFerrowNoBlock)
        return false;
    std::memcpy(block, bytes.data(), bytes.size());
    return SendMemoryBlockPost(channel, index);
}

// Adds the encoded block of a record to the text that the child process is expected to print.
template <class Record>
void Append(std::string& bytes, const Record& r) {
    std::vector<std::byte> block = Encode(r);
    bytes.append(reinterpret_cast<const char*>(block.data()), block.size());
}

} // namespace

// Empty lists add no blocks of their own: the settings come from ShipScene and the end block from
// Ship.
TEST(Shipping, AnEmptyExportIsSettingsThenEnd) {
    EXPECT_EQ(ShipAndReadTypes(Export()), (std::vector<std::uint32_t>{kExportSettingsBlock, kEndBlock}));
}

// The sample gives 11 blocks: one for settings, two each for nodes, bodies, meshes and materials,
// one texture map and the end.
TEST(Shipping, BlocksGoInProtocolOrder) {
    EXPECT_EQ(ShipAndReadTypes(SampleExport()),
              (std::vector<std::uint32_t>{kExportSettingsBlock, kNodeBlock, kNodeBlock, kSolidBodyBlock,
                                          kSolidBodyBlock, kMeshBlock, kMeshBlock, kMaterialBlock,
                                          kMaterialBlock, kTextureMapBlock, kEndBlock}));
}

TEST(Shipping, ReceivedSceneHoldsWhatWasShipped) {
    Export e = SampleExport();
    ShippedScene scene = ShipAndReceive([&](FerrowHandle w) { EXPECT_TRUE(Ship(w, e).posted); });
    EXPECT_TRUE(scene.complete);
    EXPECT_TRUE(scene.problems.empty());
    EXPECT_EQ(scene.settings, e.settings);
    EXPECT_EQ(Values(scene.nodes), Values(e.nodes));
    EXPECT_EQ(Values(scene.meshes), Values(e.meshes));
    EXPECT_EQ(Values(scene.materials), e.materials);
    ASSERT_EQ(scene.textureMaps.size(), 1u);
    EXPECT_EQ(*scene.textureMaps[0], SampleTextureMap());
    ASSERT_EQ(scene.solidBodies.size(), 2u);
    // Bodies are looked up by their object key, and the loader's path shows which file each key
    // was loaded from.
    EXPECT_EQ(scene.solidBodies.at(u"Body2")->path, u"/tmp/x/QVX_interm_1.iwbrep");
    // Ship sends no file info block, so the scene keeps the default one.
    EXPECT_EQ(scene.fileInfo, ZarnFileInfoData());
}

// The receiver lets a mesh block's pages go as it copies the arrays out, piece by piece on
// several threads; what it keeps is whole, for a mesh after another in the pages the first one had
// too. Index lists equal to the vertex indices are shared, one that differs only at its end is not.
TEST(Shipping, LargeMeshesArriveWholeThoughTheirBlockIsLetGoWhileRead) {
    constexpr std::uint32_t kVertices = 750'000, kTriangles = 1'500'000;
    Export e;
    // The offset makes the two meshes differ in every vertex, so anything left over from the first
    // in reused pages would show in the comparison. At these sizes a float still holds the added
    // half exactly.
    for (const float offset : {0.0f, 0.5f}) {
        auto mesh = MakeZarnMeshData();
        mesh->name = u"Large";
        for (std::uint32_t i = 0; i < kVertices; ++i)
            mesh->vertices.emplace_back(float(i) + offset, float(i % 7), 1.0f);
        // The indices wrap so that they stay in range: triangle 749,999 is (749999, 0, 4), and
        // triangle 750,000 starts again at vertex 0.
        for (std::uint32_t i = 0; i < kTriangles; ++i)
            mesh->faceVertexIndices.insert(mesh->faceVertexIndices.end(),
                                           {i % kVertices, (i + 1) % kVertices, (i + 5) % kVertices});
        mesh->faceCount = kTriangles;
        mesh->faceNormalIndices = mesh->faceVertexIndices;
        // The three map lists have one entry each, matching the one channel; SendMeshBlock refuses
        // a mesh where these counts differ.
        mesh->mapChannels = {1};
        mesh->mapVertices = {{{0.5f, 0.5f}}};
        mesh->mapFaceIndices = {mesh->faceVertexIndices};
        e.meshes.push_back(mesh);
    }
    // The last index, number 4,499,999, was (1,499,999 + 5) % 750,000 = 4, so writing 0 makes a
    // real difference. A comparison that stopped short of the end would wrongly share the lists.
    e.meshes[1]->faceNormalIndices[3 * kTriangles - 1] = 0;
    ShippedScene scene = ShipAndReceive([&](FerrowHandle w) { EXPECT_TRUE(Ship(w, e).posted); });
    EXPECT_TRUE(scene.problems.empty());
    EXPECT_EQ(Values(scene.meshes), Values(e.meshes));
    ASSERT_EQ(scene.meshes.size(), 2u);
    for (const auto& mesh : scene.meshes)
        EXPECT_TRUE(mesh->mapFaceIndices[0].SharesItemsWith(mesh->faceVertexIndices));
    EXPECT_TRUE(scene.meshes[0]->faceNormalIndices.SharesItemsWith(scene.meshes[0]->faceVertexIndices));
    EXPECT_FALSE(scene.meshes[1]->faceNormalIndices.SharesItemsWith(scene.meshes[1]->faceVertexIndices));
}

TEST(Shipping, ChildProcessReceivesTheSameRecords) {
    Export e = SampleExport();
    std::u16string name = MakeChannelName(Self());
    // The child gets the name before the channel exists, because creating the channel takes the
    // child's process id. The name is narrowed character by character, which keeps it intact only
    // while it is ASCII.
    ferrow_test::ChildProcess child(
        {ZARN_BINARY_DIR "/bin/records_peer", std::string(name.begin(), name.end())});
    FerrowHandle writer = CreateCommunicationChannel(name, 7, static_cast<std::uint32_t>(child.pid()));
    ASSERT_NE(writer, 0u) << FerrowLastError();
    SendResult shipped = Ship(writer, e);
    EXPECT_TRUE(shipped.posted) << shipped.error;
    CloseCommuChannel(writer);

    // The child's output is compared as one run of bytes, so the records must be appended in the
    // order used here: by kind, and within a kind in shipping order.
    std::string expected;
    Append(expected, e.settings);
    for (const auto& n : e.nodes)
        Append(expected, *n);
    for (const auto& b : e.bodies)
        Append(expected, b);
    for (const auto& m : e.meshes)
        Append(expected, *m);
    for (const auto& m : e.materials)
        Append(expected, m);
    Append(expected, SampleTextureMap());
    // No file info was shipped, yet the child prints its scene's default record, so it belongs in
    // the expected bytes.
    Append(expected, ZarnFileInfoData());
    // Compared as a bool, so a mismatch prints this message instead of two long binary strings.
    EXPECT_TRUE(child.Output() == expected) << "the child's records differ from the shipped ones";
    EXPECT_EQ(child.Wait(), 0);
}

TEST(Shipping, ReceptionFollowsArrivalAndStopsAtTheEnd) {
    std::vector<ShippedSolidBody> loaded;
    ShippedScene scene = ShipAndReceive(
        [](FerrowHandle w) {
            EXPECT_TRUE(SendExportSettingsBlock({1, kFormatIges, 0}, w).posted);
            EXPECT_TRUE(SendNodeBlock(SampleNode(), w).posted);
            EXPECT_TRUE(SendExportSettingsBlock(SampleSettings(), w).posted); // a later one replaces
            EXPECT_TRUE(SendSolidBodyBlock({u"/tmp/a.iwbrep", u"K"}, w).posted);
            EXPECT_TRUE(SendSolidBodyBlock({u"/tmp/b.iwbrep", u"K"}, w).posted); // the first of a key stays
            // A type code followed by one byte of payload; on a little-endian machine the code
            // reads 0x12345678. The test expects such a block to be passed over without a problem
            // being noted.
            EXPECT_TRUE(SendRaw(
                w, {std::byte{0x78}, std::byte{0x56}, std::byte{0x34}, std::byte{0x12}, std::byte{1}}));
            // Sent raw because Ship has no step for file info; it must replace the default in the
            // scene.
            EXPECT_TRUE(SendRaw(w, Encode(SampleFileInfo())));
            EXPECT_TRUE(SendEndBlock(w).posted);
            // The result goes unchecked, as the receiver has no more interest in the channel once
            // it has read the end block.
            SendNodeBlock(SampleNode(), w); // after the end: never received
        },
        &loaded);
    EXPECT_TRUE(scene.complete);
    EXPECT_TRUE(scene.problems.empty());
    EXPECT_EQ(scene.settings, SampleSettings());
    EXPECT_EQ(scene.nodes.size(), 1u);
    // The loader runs for both bodies although they share a key; the clash is settled by keeping
    // the first, which leaves one entry in the map.
    EXPECT_EQ(loaded.size(), 2u);
    ASSERT_EQ(scene.solidBodies.size(), 1u);
    EXPECT_EQ(scene.solidBodies.at(u"K")->path, u"/tmp/a.iwbrep");
    EXPECT_EQ(scene.fileInfo, SampleFileInfo());
}

TEST(Shipping, ReceptionReportsAStreamThatEndsEarlyOrNeverStarts) {
    // The channel closes without an end block. What arrived before that stays in the scene, but
    // the scene is not complete.
    ShippedScene cut =
        ShipAndReceive([](FerrowHandle w) { EXPECT_TRUE(SendNodeBlock(SampleNode(), w).posted); });
    EXPECT_FALSE(cut.complete);
    EXPECT_EQ(cut.nodes.size(), 1u);
    ASSERT_EQ(cut.problems.size(), 1u);
    EXPECT_EQ(cut.problems[0], "the export channel ended before the end of the scene");

    // Nobody creates a channel of this name, so opening it gives up after the 100 ms.
    ShippedScene none(MakeChannelName(Self()));
    ReceiveShippedScene(none, Loader(), 100ms);
    EXPECT_FALSE(none.complete);
    ASSERT_FALSE(none.problems.empty());
    EXPECT_NE(none.problems[0].find("cannot open the export channel: the channel did not appear"),
              std::string::npos);
}

TEST(Shipping, RecordsThatCannotBeSentSayWhyAndPostNothing) {
    // Block sizes are 32 bits wide: 0xFFFFFFFF bytes still fit, which the empty text says, and one
    // byte more is refused.
    EXPECT_EQ(BlockSizeProblem(0xFFFFFFFFull, "mesh \"M\""), "");
    EXPECT_EQ(
        BlockSizeProblem(0x100000000ull, "mesh \"M\""),
        "mesh \"M\" is too large to export: its block would take 4294967296 bytes, a block holds at most "
        "4294967295");

    std::u16string name = MakeChannelName(Self());
    FerrowHandle writer = CreateCommunicationChannel(name, 7, Self());
    FerrowHandle reader = OpenCommunicationChannel(name, Self(), 1s);
    ZarnMeshData mesh = SampleMesh();
    // The sample has two map channels, so this leaves one face list against two, the counts that
    // the message quotes.
    mesh.mapFaceIndices.pop_back();
    SendResult r = SendMeshBlock(mesh, writer);
    EXPECT_FALSE(r.posted);
    EXPECT_EQ(r.error,
              "mesh \"Box_mesh\" cannot be exported: its map channel lists do not have one entry per map "
              "channel (2 channels, 2 texture vertex lists, 1 map face lists)");
    EXPECT_TRUE(SendEndBlock(writer).posted);
    CloseCommuChannel(writer);
    // The writer is closed already, yet the block posted before that is still read. The end block
    // being alone shows that the refused mesh put nothing on the channel.
    EXPECT_EQ(ReadTypes(reader), std::vector<std::uint32_t>{kEndBlock});
    CloseCommuChannel(reader);

    r = SendNodeBlock(SampleNode(), writer); // closed
    EXPECT_FALSE(r.posted);
    EXPECT_NE(r.error.find("the converter channel took no block for node \"B"), std::string::npos) << r.error;
}

// The counter is advanced by each call, from 0 to 2 here, and a separator is added only where the
// folder lacks one.
TEST(Shipping, SolidBodyFilesAreNumberedInShippingOrder) {
    std::uint32_t counter = 0;
    EXPECT_EQ(MakeSolidBodyFilePath(u"/tmp/export", counter), u"/tmp/export/QVX_interm_0.iwbrep");
    EXPECT_EQ(MakeSolidBodyFilePath(u"/tmp/export/", counter), u"/tmp/export/QVX_interm_1.iwbrep");
    EXPECT_EQ(counter, 2u);
}

// 0 stands for no usable id: text without leading digits, empty text and 99999999999, which
// overflows 32 bits, all give it. 4294967295 is the largest id that fits.
TEST(Shipping, ChannelPeerIdReadsTheLeadingDigits) {
    const std::pair<WString, std::uint32_t> cases[] = {{u"4242", 4242},     {u"4242-9f3a", 4242},
                                                       {u"abc", 0},         {u"", 0},
                                                       {u"99999999999", 0}, {u"4294967295", 0xFFFFFFFF}};
    for (const auto& [name, id] : cases)
        EXPECT_EQ(ChannelPeerId(name), id);
}
