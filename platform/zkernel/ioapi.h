#pragma once
// Chunked scene streams: what objects write when the scene is saved and read when it is loaded. A chunk
// is an id and its bytes; chunks nest. The stand-in keeps the stream in memory: a 16-bit id and a 32-bit
// length (header included) before each chunk's bytes, little-endian.

#include "platform/win/wintypes.h"
#include "platform/zkernel/zkernel_export.h"

#include <cstddef>
#include <cstdint>
#include <vector>

enum IOResult : int { IO_OK = 0, IO_END = 1, IO_ERROR = 2 };

class ZKERNEL_EXPORT ISave {
public:
    virtual ~ISave();
    virtual void BeginChunk(USHORT id) = 0;
    virtual void EndChunk() = 0;
    virtual IOResult Write(const void* buf, ULONG nbytes, ULONG* nwrit) = 0;
    // The version of the host the scene is saved for, so that objects can write an older form; 0 is the
    // running host's own.
    virtual DWORD SavingVersion() { return 0; }
};

class ZKERNEL_EXPORT ILoad {
public:
    virtual ~ILoad();
    // Enters the next chunk of the current level: IO_END when the level has no further chunk, IO_ERROR
    // when the stream breaks off inside a chunk's header or its length overruns the level.
    virtual IOResult OpenChunk() = 0;
    virtual USHORT CurChunkID() = 0;
    // The bytes of the open chunk, without its header.
    virtual ULONG CurChunkLength() = 0;
    // Reads from the open chunk; IO_ERROR (and nothing read) when fewer bytes are left in it.
    virtual IOResult Read(void* buf, ULONG nbytes, ULONG* nread) = 0;
    // Leaves the open chunk, skipping what was not read.
    virtual IOResult CloseChunk() = 0;
};

namespace ZarnSDK {

class ZKERNEL_EXPORT MemorySave : public ISave {
public:
    void BeginChunk(USHORT id) override;
    void EndChunk() override;
    IOResult Write(const void* buf, ULONG nbytes, ULONG* nwrit) override;
    DWORD SavingVersion() override { return version_; }
    void SetSavingVersion(DWORD version) { version_ = version; }
    // The stream once every chunk is ended.
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
    std::vector<std::size_t> open_; // header positions of the chunks begun
    DWORD version_ = 0;
};

class ZKERNEL_EXPORT MemoryLoad : public ILoad {
public:
    explicit MemoryLoad(std::vector<std::uint8_t> bytes);
    IOResult OpenChunk() override;
    USHORT CurChunkID() override;
    ULONG CurChunkLength() override;
    IOResult Read(void* buf, ULONG nbytes, ULONG* nread) override;
    IOResult CloseChunk() override;

private:
    struct Open {
        USHORT id;
        std::size_t start; // first byte after the header
        std::size_t end;
    };
    std::size_t LevelEnd() const { return open_.empty() ? bytes_.size() : open_.back().end; }

    std::vector<std::uint8_t> bytes_;
    std::size_t pos_ = 0;
    std::vector<Open> open_;
};

} // namespace ZarnSDK
