/*
 * Writes and reads nested chunks in one byte vector, with a stack of open chunks on either side.
 * Saving appends a header whose length stays blank until EndChunk knows it; loading uses the open
 * chunk's end as the limit for reads and child chunks. Begun chunks must be ended, innermost
 * first, before the bytes are used.
 */
#include "platform/zkernel/ioapi.h"

#include <cstring>

ISave::~ISave() = default;
ILoad::~ILoad() = default;

namespace ZarnSDK {

namespace {
constexpr size_t kHeader = 6;

void Put(std::vector<std::uint8_t>& out, size_t at, std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i)
        out[at + static_cast<size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint64_t Get(const std::vector<std::uint8_t>& in, size_t at, int n) {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i)
        v |= std::uint64_t{in[at + static_cast<size_t>(i)]} << (8 * i);
    return v;
}
} // namespace

void MemorySave::BeginChunk(USHORT id) {
    open_.push_back(bytes_.size());
    bytes_.resize(bytes_.size() + kHeader);
    Put(bytes_, open_.back(), id, 2);
}

void MemorySave::EndChunk() {
    if (open_.empty())
        return;
    const size_t start = open_.back();
    open_.pop_back();
    // The length counts the header, so 4 content bytes store 10. A nested chunk's bytes count in
    // its parent's length too.
    Put(bytes_, start + 2, bytes_.size() - start, 4);
}

IOResult MemorySave::Write(const void* buf, ULONG nbytes, ULONG* nwrit) {
    const auto* p = static_cast<const std::uint8_t*>(buf);
    bytes_.insert(bytes_.end(), p, p + nbytes);
    if (nwrit)
        *nwrit = nbytes;
    return IO_OK;
}

MemoryLoad::MemoryLoad(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

IOResult MemoryLoad::OpenChunk() {
    const size_t end = LevelEnd();
    if (pos_ >= end)
        return IO_END;
    if (end - pos_ < kHeader)
        return IO_ERROR;
    const auto id = static_cast<USHORT>(Get(bytes_, pos_, 2));
    const size_t length = Get(bytes_, pos_ + 2, 4);
    // A length under 6 would end the chunk before its content starts; one past the level would let
    // reads run into the parent's later data.
    if (length < kHeader || length > end - pos_)
        return IO_ERROR;
    open_.push_back({id, pos_ + kHeader, pos_ + length});
    pos_ += kHeader;
    return IO_OK;
}

USHORT MemoryLoad::CurChunkID() {
    return open_.empty() ? 0 : open_.back().id;
}

ULONG MemoryLoad::CurChunkLength() {
    return open_.empty() ? 0 : static_cast<ULONG>(open_.back().end - open_.back().start);
}

IOResult MemoryLoad::Read(void* buf, ULONG nbytes, ULONG* nread) {
    if (nread)
        *nread = 0;
    // pos_ never passes the level's end, so this subtraction cannot wrap.
    if (nbytes > LevelEnd() - pos_)
        return IO_ERROR;
    if (nbytes > 0)
        std::memcpy(buf, bytes_.data() + pos_, nbytes);
    pos_ += nbytes;
    if (nread)
        *nread = nbytes;
    return IO_OK;
}

IOResult MemoryLoad::CloseChunk() {
    if (open_.empty())
        return IO_ERROR;
    pos_ = open_.back().end;
    open_.pop_back();
    return IO_OK;
}

} // namespace ZarnSDK
