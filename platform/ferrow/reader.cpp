/*
 * Takes blocks out of a channel that another process fills, reading them in place in shared
 * memory. Open finds the object by name, checks its owner, mode and header, and claims the single
 * reader place; Pre then follows the writer's post count through the queue and hands out pointers
 * into the ring, and Post gives a block back. Each change the writer may be waiting for is stored
 * first, then toWriter is bumped and woken. The slot states and counters in the header are shared
 * with the writer, while held_ and takeCount_ are this side's own record.
 */
#include "platform/ferrow/endpoints.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace ferrow {

namespace {
constexpr std::chrono::milliseconds kOpenPoll{10};
// The part of a block mapped when it is taken. A larger block is read a piece at a time by a
// reader that lets each piece go once it has its copy: mapped whole, all of it would count as
// the reader's memory beside that copy.
constexpr std::uint64_t kPrefaultedBlockStart = 16ull << 20;

// Whether the object is one this process may trust: ours and owner-only.
bool Trusted(int fd, std::uint64_t& size) {
    struct stat st {};
    if (fstat(fd, &st) != 0)
        return Fail(false, std::string("cannot inspect the channel: ") + std::strerror(errno));
    if (st.st_uid != geteuid())
        return Fail(false, "the channel belongs to another user");
    // Any group or other bit is enough to refuse: 0600 passes, 0640 does not.
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return Fail(false, "the channel is open to other users");
    size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

bool LayoutMatches(const Header& h, std::uint64_t objectSize) {
    // Open calls this only with objectSize above kDataOffset, so the subtraction cannot wrap. The
    // capacity must equal what the object really holds past the control area, which keeps the ring
    // mapping inside it.
    return h.version == kVersion && h.slotCount == kSlotCount && h.dataOffset == kDataOffset &&
           h.dataCapacity >= kMinRingCapacity && h.dataCapacity % kPageSize == 0 &&
           objectSize - kDataOffset == h.dataCapacity;
}
} // namespace

std::unique_ptr<Reader> Reader::Open(std::u16string_view name, std::uint32_t writerPid,
                                     std::chrono::milliseconds wait) {
    auto r = std::make_unique<Reader>(Token{});
    r->objectName_ = ObjectName(name);
    if (r->objectName_.empty())
        return nullptr;
    auto deadline = std::chrono::steady_clock::now() + wait;
    auto waitMore = [&] {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(kOpenPoll);
        return true;
    };

    // The writer creates, sizes, then publishes the header: wait for each step.
    std::uint64_t objectSize = 0;
    for (;;) {
        r->fd_ = FileHandle(shm_open(r->objectName_.c_str(), O_RDWR, 0));
        if (!r->fd_) {
            if (errno == ENOENT && waitMore())
                continue;
            return Fail(nullptr, errno == ENOENT
                                     ? "the channel did not appear in time"
                                     : std::string("cannot open the channel: ") + std::strerror(errno));
        }
        if (!Trusted(r->fd_.get(), objectSize))
            return nullptr;
        if (objectSize > kDataOffset)
            break;
        // Size 0 is an object created but not yet sized, worth waiting for; any other size up to
        // kDataOffset leaves no room for a ring.
        if (objectSize != 0)
            return Fail(nullptr, "the channel has an unknown layout");
        if (!waitMore())
            return Fail(nullptr, "the channel was not made ready in time");
    }
    r->control_ = Mapping(r->fd_.get(), 0, kDataOffset, true);
    if (!r->control_)
        return nullptr;
    Header& h = r->header();
    while (Shared(h.magic).load(std::memory_order_acquire) != kMagic) {
        // The magic is read again after the lock is found free: a writer may publish, post and
        // close between the two tests, and its blocks are still to be read.
        if (!ByteLocked(r->fd_.get(), kWriterLockByte) && Shared(h.magic).load() != kMagic) {
            r->RemoveOrphanName();
            return Fail(nullptr, "the channel's writer ended before the channel was ready");
        }
        if (!waitMore())
            return Fail(nullptr, "the channel was not made ready in time");
    }
    if (!LayoutMatches(h, objectSize))
        return Fail(nullptr, "the channel has an unknown layout");
    if (writerPid != 0 && h.writerPid != writerPid)
        return Fail(nullptr, "the channel was made by another process than the expected writer");
    if (h.readerPidAllowed != 0 && h.readerPidAllowed != static_cast<std::uint32_t>(getpid()))
        return Fail(nullptr, "the channel is meant for another process");

    std::uint32_t expected = ReaderNone;
    if (!Shared(h.readerState).compare_exchange_strong(expected, ReaderAttaching))
        return Fail(nullptr, "the channel already has a reader");
    // Set before the steps that can still fail, so that the destructor then tells the writer
    // ReaderClosed; a reader refused above must leave the first one's state alone.
    r->attached_ = true;
    // Taken before ReaderAttached is published, so a writer that sees that state finds the lock
    // held.
    if (!LockByte(r->fd_.get(), kReaderLockByte))
        return Fail(nullptr, "the channel already has a reader");
    r->capacity_ = h.dataCapacity;
    r->ring_ = Mapping(r->fd_.get(), kDataOffset, r->capacity_, false);
    if (!r->ring_)
        return nullptr;
    r->held_.assign(kSlotCount, false);
    r->takeCount_ = Shared(h.takeCount).load(std::memory_order_relaxed);
    Shared(h.readerPid).store(static_cast<std::uint32_t>(getpid()), std::memory_order_relaxed);
    Shared(h.readerState).store(ReaderAttached, std::memory_order_release);
    Shared(h.toWriter).fetch_add(1, std::memory_order_release);
    FutexWake(&h.toWriter);
    return r;
}

Reader::~Reader() {
    if (!control_)
        return;
    Header& h = header();
    if (attached_) {
        Shared(h.readerState).store(ReaderClosed, std::memory_order_release);
        Shared(h.toWriter).fetch_add(1, std::memory_order_release);
        FutexWake(&h.toWriter);
    }
    // A writer that died cannot remove its channel any more.
    if (WriterGone() && !Shared(h.writerClosed).load(std::memory_order_acquire))
        RemoveOrphanName();
}

bool Reader::WriterGone() const {
    return Shared(header().writerClosed).load(std::memory_order_acquire) != 0 ||
           !ByteLocked(fd_.get(), kWriterLockByte);
}

void Reader::RemoveOrphanName() const {
    // The name may belong to a newer channel by now, so it is removed only when it still leads to
    // the object held open here.
    FileHandle again(shm_open(objectName_.c_str(), O_RDONLY, 0));
    struct stat ours {
    }, named{};
    if (again && fstat(fd_.get(), &ours) == 0 && fstat(again.get(), &named) == 0 &&
        ours.st_ino == named.st_ino && ours.st_dev == named.st_dev)
        shm_unlink(objectName_.c_str());
}

std::uint32_t Reader::Pre(std::uint64_t* size, const void** block) {
    if (size)
        *size = 0;
    if (block)
        *block = nullptr;
    if (!size || !block)
        return Fail(kFerrowNoBlock, "no place for the block's size and bytes");
    ControlArea& c = control();
    Header& h = c.header;
    for (;;) {
        // Read before postCount: a post that comes after this changes the word, so FutexWait does
        // not sleep on the old value.
        std::uint32_t seen = Shared(h.toReader).load(std::memory_order_acquire);
        std::uint32_t posted = Shared(h.postCount).load(std::memory_order_acquire);
        if (posted != takeCount_) {
            // The unsigned difference survives wrapping: posted 2 and takeCount_ 0xFFFFFFFF give 3
            // waiting blocks.
            if (posted - takeCount_ > kSlotCount)
                return Fail(kFerrowNoBlock, "the channel's queue is corrupt");
            std::uint32_t index = Shared(c.queue[takeCount_ % kSlotCount]).load(std::memory_order_relaxed);
            if (index >= kSlotCount)
                return Fail(kFerrowNoBlock, "the channel's queue is corrupt");
            Slot& s = c.slots[index];
            std::uint64_t offset = s.offset;
            std::uint32_t length = s.size;
            // Compared by subtraction so that no sum can overflow: with capacity 1048576 and
            // offset 1048512 a length of 64 fits, 65 does not.
            if (Shared(s.state).load(std::memory_order_acquire) != SlotPosted || length == 0 ||
                offset > capacity_ || length > capacity_ - offset)
                return Fail(kFerrowNoBlock, "the channel's queue is corrupt");
            Shared(s.state).store(SlotTaken, std::memory_order_release);
            held_[index] = true;
            ++takeCount_;
            Shared(h.takeCount).store(takeCount_, std::memory_order_release);
            Shared(h.toWriter).fetch_add(1, std::memory_order_release);
            FutexWake(&h.toWriter);
            *size = length;
            *block = ring_.data() + offset;
            PrefaultForReading(*block, std::min<std::uint64_t>(length, kPrefaultedBlockStart));
            return index;
        }
        if (WriterGone()) {
            // A post that came just before the close or the end is still to be taken.
            if (Shared(h.postCount).load(std::memory_order_acquire) != takeCount_)
                continue;
            return Fail(kFerrowNoBlock, "no more blocks");
        }
        // The wait is cut into slices because a writer that dies wakes nobody; a later turn
        // notices it through WriterGone.
        FutexWait(&h.toReader, seen, kWaitSlice);
    }
}

void Reader::Post(std::uint32_t index) {
    // held_ lets a taken block be handed back once; a second call, or an index not taken, changes
    // no shared state.
    if (index >= kSlotCount || !held_[index]) {
        SetError("not a block taken from this channel");
        return;
    }
    held_[index] = false;
    ControlArea& c = control();
    // From here the writer may reuse the block's range, so the pointer from Pre is no longer
    // valid. Blocks may come back in any order.
    Shared(c.slots[index].state).store(SlotReleased, std::memory_order_release);
    Shared(c.header.toWriter).fetch_add(1, std::memory_order_release);
    FutexWake(&c.header.toWriter);
}

} // namespace ferrow
