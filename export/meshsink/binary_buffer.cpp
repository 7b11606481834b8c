/*
 * Keeps an ordered list of blocks and produces their bytes only when WriteTo runs. The Append
 * methods fix each block's offset and size from the stream counts at that moment, while the data
 * is read much later, so streams must not change in between. WriteTo sends vertex and index blocks
 * through piecewise writers, which hold a small buffer instead of the whole mesh, and byte blocks
 * directly with their padding. Contents uses the same path with a sink that collects everything.
 */
#include "export/meshsink/binary_buffer.h"

#include <algorithm>
#include <cstring>

namespace QVX {

namespace {

// Interleaving happens in pieces of this size.
constexpr std::size_t kPiece = 1 << 20;

// Interleaves vertices [first, first + count) into `out`, with `Texcoords` floats of texture
// coordinates per vertex known to the compiler for the usual counts (-1: any).
template <int Texcoords>
void Interleave(const PrimitiveStreams& s, std::size_t first, std::size_t count, unsigned char* out) {
    // Stands in for every normal of a mesh that has none, so the record layout stays the same.
    static const float kUp[3] = {0, 0, 1};
    // For the fixed counts this is a constant, which lets the compiler unroll the copies below; -1
    // takes the count from the streams.
    const std::size_t texcoords = Texcoords >= 0 ? std::size_t(Texcoords) : s.TexcoordsPerVertex();
    const std::size_t stride = 24 + 4 * texcoords;
    const float* positions = s.positions.data() + first * 3;
    const float* normals = s.normals.empty() ? nullptr : s.normals.data() + first * 3;
    // Stays null without texture coordinates, and the copy in the loop is then skipped.
    const float* uvs = texcoords ? s.texcoords.data() + first * texcoords : nullptr;
    for (std::size_t v = 0; v < count; ++v, out += stride) {
        std::memcpy(out, positions + v * 3, 12);
        std::memcpy(out + 12, normals ? normals + v * 3 : kUp, 12);
        if (texcoords)
            std::memcpy(out + 24, uvs + v * texcoords, texcoords * 4);
    }
}

bool WriteVertexRecords(const PrimitiveStreams& s,
                        const std::function<bool(const void*, std::size_t)>& sink) {
    const std::size_t stride = BinaryBuffer::VertexStride(s);
    const std::size_t texcoords = s.TexcoordsPerVertex();
    // Pieces hold whole records: at a stride of 32 bytes that is 1048576 / 32 = 32768 vertices.
    // The minimum of 1 keeps the loop below moving should a record ever exceed the piece size.
    const std::size_t perPiece = std::max<std::size_t>(1, kPiece / stride);
    // Sized for the smaller of a piece and the mesh, then reused for each piece, so a sink must
    // use or copy the bytes before it returns.
    std::vector<unsigned char> piece(std::min(perPiece, s.VertexCount()) * stride);
    for (std::size_t first = 0; first < s.VertexCount(); first += perPiece) {
        const std::size_t count = std::min(perPiece, s.VertexCount() - first);
        // Vertices still in the mesh's arrays have their own interleaving, which also normalises
        // the normals; the streams' own vectors are not read for them.
        if (s.arrayVertices) {
            s.arrayVertices->Interleave(first, count, stride, piece.data());
            if (!sink(piece.data(), count * stride))
                return false;
            continue;
        }
        // The cases are floats per vertex: 0, 2 and 4 stand for no, one and two texture vertex
        // sets.
        switch (texcoords) {
        case 0:
            Interleave<0>(s, first, count, piece.data());
            break;
        case 2:
            Interleave<2>(s, first, count, piece.data());
            break;
        case 4:
            Interleave<4>(s, first, count, piece.data());
            break;
        default:
            Interleave<-1>(s, first, count, piece.data());
            break;
        }
        if (!sink(piece.data(), count * stride))
            return false;
    }
    return true;
}

bool WriteIndices(const PrimitiveStreams& s, const std::function<bool(const void*, std::size_t)>& sink) {
    const ArrayIndices* source = s.arrayIndices.get();
    // Indices held by the streams are already contiguous and go out in one call, however many
    // there are.
    if (!source)
        return sink(s.indices.data(), s.indices.size() * 4);
    // 1048576 / 4 = 262144 indices at a time.
    const std::size_t perPiece = kPiece / 4;
    std::vector<uint32_t> piece(std::min(perPiece, source->count));
    for (std::size_t first = 0; first < source->count; first += perPiece) {
        const std::size_t count = std::min(perPiece, source->count - first);
        source->Copy(first, count, piece.data());
        if (!sink(piece.data(), count * 4))
            return false;
    }
    return true;
}

} // namespace

// The offset is the size before the block is added. An empty block is not stored, so its offset is
// the one the next block gets too.
std::size_t BinaryBuffer::Append(std::variant<VertexBlock, IndexBlock, ByteBlock> block, std::size_t size) {
    const std::size_t offset = m_size;
    if (size > 0) {
        m_blocks.push_back(std::move(block));
        m_size += size;
    }
    return offset;
}

std::size_t BinaryBuffer::AppendVertexRecords(std::shared_ptr<const PrimitiveStreams> streams) {
    // Worked out before the pointer is moved into the block, after which `streams` is null.
    const std::size_t size = streams->VertexCount() * VertexStride(*streams);
    return Append(VertexBlock{std::move(streams)}, size);
}

std::size_t BinaryBuffer::AppendIndices(std::shared_ptr<const PrimitiveStreams> streams) {
    const std::size_t size = streams->IndexCount() * 4;
    return Append(IndexBlock{std::move(streams)}, size);
}

std::size_t BinaryBuffer::AppendBytes(std::shared_ptr<const std::string> bytes, std::size_t paddedSize) {
    // Null bytes add nothing and answer the current end.
    if (!bytes)
        return m_size;
    // A padded size below the real one is raised to it, so the zero count in WriteTo cannot wrap
    // around: 10 bytes padded to 12 get 2 zeros, 10 bytes padded to 8 get none.
    const std::size_t size = std::max(paddedSize, bytes->size());
    return Append(ByteBlock{std::move(bytes), size}, size);
}

bool BinaryBuffer::WriteTo(const std::function<bool(const void*, std::size_t)>& sink) const {
    for (const auto& block : m_blocks) {
        bool written = true;
        if (const auto* vertices = std::get_if<VertexBlock>(&block)) {
            written = WriteVertexRecords(*vertices->streams, sink);
        } else if (const auto* indices = std::get_if<IndexBlock>(&block)) {
            written = WriteIndices(*indices->streams, sink);
        } else {
            const auto& bytes = std::get<ByteBlock>(block);
            // The padding is a second call, made even when it is 0 bytes long, so a sink has to
            // accept an empty piece.
            written = sink(bytes.bytes->data(), bytes.bytes->size()) &&
                      sink(std::string(bytes.paddedSize - bytes.bytes->size(), '\0').data(),
                           bytes.paddedSize - bytes.bytes->size());
        }
        if (!written)
            return false;
    }
    return true;
}

std::string BinaryBuffer::Contents() const {
    std::string contents;
    contents.reserve(m_size);
    // This sink always answers true, so WriteTo's result carries no news here.
    WriteTo([&](const void* bytes, std::size_t size) {
        contents.append(static_cast<const char*>(bytes), size);
        return true;
    });
    return contents;
}

} // namespace QVX
