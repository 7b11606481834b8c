#pragma once
// The layout of a channel's shared-memory object, shared by both endpoints.
//
// [control area: header, post queue, block slots][data ring]
// The writer allocates blocks in the data ring in allocation order and reclaims them once the
// reader has handed them back; the post queue holds slot indices in posting order. The ring is
// large enough for the largest block; its pages are reserved when a block is allocated and
// released when it is reclaimed, so memory follows what is in flight, not the ring's size, except
// for the pages at the ring's start, which the largest block used and the next blocks use again.

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace ferrow {

inline constexpr std::uint64_t kMagic = 0x3157'4f52'5245'4646ull; // "FFERROW1"
inline constexpr std::uint32_t kVersion = 1;
inline constexpr std::uint32_t kSlotCount = 8192; // blocks in flight; a power of two
inline constexpr std::uint64_t kPageSize = 4096;
inline constexpr std::uint64_t kBlockAlign = 64;
// Room for one block of the largest size plus as much again in flight.
inline constexpr std::uint64_t kRingCapacity = 8ull << 30;
inline constexpr std::uint64_t kMinRingCapacity = 1ull << 20;
// Pages at the ring's start stay allocated once used, for the blocks that follow: the writer
// starts over there whenever the reader has handed everything back. At least this much, and as much
// as the largest block that began there, up to half the ring.
inline constexpr std::uint64_t kKeptRingPages = 256ull << 20;

// Byte ranges of the object that carry the endpoints' liveness locks.
inline constexpr off_t kWriterLockByte = 0;
inline constexpr off_t kReaderLockByte = 1;

enum SlotState : std::uint32_t { SlotFree = 0, SlotWriting, SlotPosted, SlotTaken, SlotReleased };
enum ReaderState : std::uint32_t { ReaderNone = 0, ReaderAttaching, ReaderAttached, ReaderClosed };

struct Slot {
    std::uint64_t offset; // within the data ring
    std::uint32_t size;
    std::uint32_t state; // SlotState, accessed atomically
};

struct alignas(64) Header {
    std::uint64_t magic; // stored last by the creator
    std::uint32_t version;
    std::uint32_t kind;
    std::uint32_t writerPid;
    std::uint32_t readerPidAllowed; // 0: any
    std::uint32_t slotCount;
    std::uint32_t reserved;
    std::uint64_t dataOffset;
    std::uint64_t dataCapacity;
    // Written by the writer, waited on by the reader.
    alignas(64) std::uint32_t toReader; // futex word, bumped on every post and on close
    std::uint32_t postCount;
    std::uint32_t writerClosed;
    // Written by the reader, waited on by the writer.
    alignas(64) std::uint32_t toWriter; // futex word, bumped on attach, take, hand-back and close
    std::uint32_t takeCount;
    std::uint32_t readerState;
    std::uint32_t readerPid;
};

struct ControlArea {
    Header header;
    std::uint32_t queue[kSlotCount];
    Slot slots[kSlotCount];
};

inline constexpr std::uint64_t kDataOffset = (sizeof(ControlArea) + kPageSize - 1) / kPageSize * kPageSize;

// Every shared word is accessed through atomic_ref, which the other process sees as well.
template <class T>
inline std::atomic_ref<T> Shared(T& word) {
    static_assert(std::atomic_ref<T>::is_always_lock_free);
    return std::atomic_ref<T>(word);
}

} // namespace ferrow
