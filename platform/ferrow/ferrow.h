#pragma once
// Named shared-memory block channel between one writer process and one reader process.
//
// The writer asks for a block of a given size, fills it in place and posts it; the reader takes
// blocks in posting order, reads them in place and hands each back. Blocks of any size up to the
// 32-bit limit. A channel lives in one POSIX shared-memory object, mode 0600, created exclusively
// and removed by the writer. Every wait is bounded by the peer's liveness: a peer that dies or
// never comes turns the wait into a failure instead of a hang.
//
// One thread per endpoint: the operations on one handle are not to be called concurrently.

#include "platform/ferrow/ferrow_export.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

using FerrowHandle = std::uint64_t;

// Block index meaning "no block": no space, no peer, or the channel has ended.
inline constexpr std::uint32_t kFerrowNoBlock = 0xFFFFFFFFu;

// How long the reader's open waits for the writer to create the channel, and how long a writer
// waits for a reader that has not attached yet.
inline constexpr std::chrono::milliseconds kFerrowAttachWait{30000};

// A channel name for a writer process: its process id in decimal, then a random part, so that
// the name cannot be guessed from the process id. Reading the name as a decimal number gives
// the process id back.
FERROW_EXPORT std::u16string MakeChannelName(std::uint32_t writerPid);

// Writer side. `kind` is recorded in the channel and has no effect; `readerPid` is the process
// that may attach (0: any process of the same user). Returns 0 on failure.
FERROW_EXPORT FerrowHandle
CreateCommunicationChannel(std::u16string_view name, std::uint32_t kind, std::uint32_t readerPid,
                           std::chrono::milliseconds attachWait = kFerrowAttachWait);
// Gives a writable block of exactly `size` bytes (1 or more) and its index, or kFerrowNoBlock.
// Waits for the reader to hand blocks back when the channel is full.
FERROW_EXPORT std::uint32_t SendMemoryBlockPre(FerrowHandle channel, std::uint32_t size, void** block);
// Hands a filled block to the reader. False for an index that is not an unposted block.
FERROW_EXPORT bool SendMemoryBlockPost(FerrowHandle channel, std::uint32_t index);
// As SendMemoryBlockPost, then waits until the reader has taken the block. False when the reader
// is gone, never attached in time, or has not taken the block within the channel's attach wait.
FERROW_EXPORT bool SendMemoryBlockPostSync(FerrowHandle channel, std::uint32_t index);

// Reader side. Waits up to `wait` for the channel to appear. `writerPid` is the process that must
// have created it (0: any process of the same user). Returns 0 on failure.
FERROW_EXPORT FerrowHandle OpenCommunicationChannel(std::u16string_view name, std::uint32_t writerPid,
                                                    std::chrono::milliseconds wait = kFerrowAttachWait);
// Waits for the next block in posting order and gives its index, size and bytes; the bytes stay
// readable until the block is handed back. kFerrowNoBlock once the writer has closed or died
// and every block it posted has been taken.
FERROW_EXPORT std::uint32_t ReceiveMemoryBlockPre(FerrowHandle channel, std::uint64_t* size,
                                                  const void** block);
FERROW_EXPORT void ReceiveMemoryBlockPost(FerrowHandle channel, std::uint32_t index);

// Either side. The writer's close keeps the posted blocks readable for a reader that has attached
// or attaches within its wait.
FERROW_EXPORT void CloseCommuChannel(FerrowHandle channel);

// Why the last failed operation of this thread failed.
FERROW_EXPORT std::string FerrowLastError();
