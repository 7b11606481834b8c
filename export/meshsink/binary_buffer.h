#pragma once
// The document's one binary buffer. Mesh data is not copied into it: a vertex or index block
// refers to the streams of its mesh record, which it keeps alive, and is interleaved straight into
// the file when the file is written. Other bytes, the embedded images, are kept here.

#include "export/meshsink/mesh_record.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace QVX {

class BinaryBuffer {
public:
    std::size_t Size() const { return m_size; }
    bool IsEmpty() const { return m_size == 0; }

    // Appends a block and answers its offset. Vertex records are 24 bytes of position and normal,
    // then u and v of each texture vertex set, as 32-bit floats; indices are 32-bit. Bytes are
    // followed by zeros up to `paddedSize`.
    std::size_t AppendVertexRecords(std::shared_ptr<const PrimitiveStreams> streams);
    std::size_t AppendIndices(std::shared_ptr<const PrimitiveStreams> streams);
    std::size_t AppendBytes(std::shared_ptr<const std::string> bytes, std::size_t paddedSize);

    // Hands every byte to `sink`, in order and in pieces; stops and answers false when the sink
    // does.
    bool WriteTo(const std::function<bool(const void* bytes, std::size_t size)>& sink) const;
    // The whole content at once.
    std::string Contents() const;

    // The size of one vertex record of the streams.
    static std::size_t VertexStride(const PrimitiveStreams& streams) {
        return 24 + 4 * streams.TexcoordsPerVertex();
    }

private:
    struct VertexBlock {
        std::shared_ptr<const PrimitiveStreams> streams;
    };
    struct IndexBlock {
        std::shared_ptr<const PrimitiveStreams> streams;
    };
    struct ByteBlock {
        std::shared_ptr<const std::string> bytes;
        std::size_t paddedSize;
    };
    std::size_t Append(std::variant<VertexBlock, IndexBlock, ByteBlock> block, std::size_t size);

    std::vector<std::variant<VertexBlock, IndexBlock, ByteBlock>> m_blocks;
    std::size_t m_size = 0;
};

} // namespace QVX
