// Shipping a 10M-triangle mesh record (a 560 MB block) through the channel (encode into a block,
// post, receive, decode into a new record) against a plain memcpy of the same number of bytes, warm
// and into memory just allocated, which is what the decoded record costs at least.

#include "bench/ratio_reporter.h"
#include "export/records/block_sender.h"
#include "export/records/shipped_scene.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <unistd.h>

namespace {

constexpr std::uint32_t kTriangles = 10'000'000;
constexpr std::uint32_t kVertices = kTriangles / 2;

const FRW::ZarnMeshData& Mesh() {
    static const FRW::ZarnMeshData mesh = [] {
        FRW::ZarnMeshData m;
        m.name = u"Ten million";
        m.faceCount = kTriangles;
        m.vertices.resize(kVertices);
        m.normals.resize(kVertices);
        for (std::uint32_t i = 0; i < kVertices; ++i) {
            m.vertices[i] = Point3(float(i % 1000), float(i / 1000), 0.5f);
            m.normals[i] = Point3(0, 0, 1);
        }
        m.faceVertexIndices.resize(3ull * kTriangles);
        for (std::uint64_t i = 0; i < m.faceVertexIndices.size(); ++i)
            m.faceVertexIndices[i] = static_cast<std::uint32_t>((i * 7) % kVertices);
        m.faceNormalIndices = m.faceVertexIndices;
        m.mapChannels = {1};
        m.mapVertices.resize(1);
        m.mapVertices[0].resize(kVertices, FRW::UVPair{0.25f, 0.75f});
        m.mapFaceIndices = {m.faceVertexIndices};
        m.materialFaceGroups.resize(2);
        for (std::uint32_t f = 0; f < kTriangles; ++f)
            m.materialFaceGroups[f % 2].faces.push_back(f);
        m.materialFaceGroups[1].materialId = 1;
        return m;
    }();
    return mesh;
}

// Encodes the mesh into a block, posts it, takes it at the other end and decodes a new record as
// the converter does.
bool ShipOnce(const FRW::ZarnMeshData& mesh, FerrowHandle writer, FerrowHandle reader,
              benchmark::State& state) {
    FRW::SendResult sent = FRW::SendMeshBlock(mesh, writer);
    if (!sent) {
        state.SkipWithError(sent.error.c_str());
        return false;
    }
    std::uint64_t size = 0;
    const void* block = nullptr;
    std::uint32_t index = ReceiveMemoryBlockPre(reader, &size, &block);
    FRW::ZarnMeshData received;
    FRW::ReadChannelMesh(FRW::Payload(static_cast<const std::byte*>(block), size).subspan(4), received);
    ReceiveMemoryBlockPost(reader, index);
    benchmark::DoNotOptimize(received.faceVertexIndices.data());
    return true;
}

struct Channel {
    std::u16string name = MakeChannelName(static_cast<std::uint32_t>(getpid()));
    FerrowHandle writer = CreateCommunicationChannel(name, 7, static_cast<std::uint32_t>(getpid()));
    FerrowHandle reader = OpenCommunicationChannel(name, static_cast<std::uint32_t>(getpid()));
    ~Channel() {
        CloseCommuChannel(reader);
        CloseCommuChannel(writer);
    }
};

// One mesh per channel, as in an export with one big mesh: every page is new.
void BM_ShipMeshThroughNewChannel(benchmark::State& state) {
    const FRW::ZarnMeshData& mesh = Mesh();
    for (auto _ : state) {
        Channel channel;
        if (!ShipOnce(mesh, channel.writer, channel.reader, state))
            break;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * FRW::BlockSize(mesh)));
}

// Mesh after mesh through one channel, which keeps the pages at its start.
void BM_ShipMeshThroughChannel(benchmark::State& state) {
    const FRW::ZarnMeshData& mesh = Mesh();
    Channel channel;
    for (auto _ : state)
        if (!ShipOnce(mesh, channel.writer, channel.reader, state))
            break;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * FRW::BlockSize(mesh)));
}

void BM_MemcpySameBytes(benchmark::State& state) {
    std::uint64_t bytes = FRW::BlockSize(Mesh());
    std::vector<std::byte> from(bytes, std::byte{1}), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// The same copy into memory just allocated, as the decoded record's must be: the page faults
// that every fresh copy pays.
void BM_MemcpyIntoNewMemory(benchmark::State& state) {
    std::uint64_t bytes = FRW::BlockSize(Mesh());
    std::vector<std::byte> from(bytes, std::byte{1});
    for (auto _ : state) {
        auto to = std::make_unique_for_overwrite<std::byte[]>(bytes);
        std::memcpy(to.get(), from.data(), bytes);
        benchmark::DoNotOptimize(to.get());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

BENCHMARK(BM_ShipMeshThroughNewChannel)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ShipMeshThroughChannel)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_MemcpyIntoNewMemory)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

// Each against a memcpy of the block's bytes.
int main(int argc, char** argv) {
    return bench::RunWithRatios(
        argc, argv,
        {{"BM_ShipMeshThroughNewChannel", "BM_MemcpySameBytes"},
         {"BM_ShipMeshThroughChannel", "BM_MemcpySameBytes"},
         {"BM_MemcpyIntoNewMemory", "BM_MemcpySameBytes"},
         {"BM_ShipMeshThroughNewChannel", "BM_MemcpyIntoNewMemory", bench::AtMost(1.5)},
         {"BM_ShipMeshThroughChannel", "BM_MemcpyIntoNewMemory"}});
}
