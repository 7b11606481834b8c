#include "platform/ferrow/endpoints.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ferrow {

namespace {
constexpr std::uint64_t AlignUp(std::uint64_t v, std::uint64_t a) {
    return (v + a - 1) / a * a;
}
constexpr std::uint64_t AlignDown(std::uint64_t v, std::uint64_t a) {
    return v / a * a;
}
std::string Errno(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}
} // namespace

std::unique_ptr<Writer> Writer::Create(std::u16string_view name, std::uint32_t kind, std::uint32_t readerPid,
                                       std::chrono::milliseconds attachWait, std::uint64_t ringCapacity) {
    if (ringCapacity < kMinRingCapacity || ringCapacity % kPageSize != 0)
        return Fail(nullptr, "the ring must be whole pages of at least 1 MiB");
    // The object is a file: under a file-size limit (ulimit -f) the ring is what the limit leaves room for.
    if (struct rlimit limit{}; getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        const std::uint64_t room =
            limit.rlim_cur > kDataOffset ? AlignDown(limit.rlim_cur - kDataOffset, kPageSize) : 0;
        if (room < kMinRingCapacity)
            return Fail(nullptr,
                        "cannot size the channel: the file-size limit leaves less than 1 MiB for it");
        ringCapacity = std::min(ringCapacity, room);
    }
    auto w = std::make_unique<Writer>(Token{});
    w->capacity_ = ringCapacity;
    w->keptPages_ = std::min(kKeptRingPages, ringCapacity / 4 / kPageSize * kPageSize);
    w->objectName_ = ObjectName(name);
    if (w->objectName_.empty())
        return nullptr;
    w->fd_ = FileHandle(shm_open(w->objectName_.c_str(), O_RDWR | O_CREAT | O_EXCL, S_IRUSR | S_IWUSR));
    if (!w->fd_)
        return Fail(nullptr,
                    Errno(errno == EEXIST ? "channel name already in use" : "cannot create the channel"));
    // The object is ours from here on: a failure below removes it again.
    struct Unlinker {
        Writer* w;
        ~Unlinker() {
            if (w)
                shm_unlink(w->objectName_.c_str());
        }
    } unlinkOnFailure{w.get()};
    // Locked before it has a size: a reader that sees the size may take a missing lock for a dead writer.
    if (!LockByte(w->fd_.get(), kWriterLockByte))
        return Fail(nullptr, Errno("cannot lock the channel"));
    // The umask may have narrowed the mode; owner-only is what we want, no more and no less.
    if (fchmod(w->fd_.get(), S_IRUSR | S_IWUSR) != 0 ||
        ftruncate(w->fd_.get(), kDataOffset + ringCapacity) != 0)
        return Fail(nullptr, Errno("cannot size the channel"));
    w->map_ = Mapping(w->fd_.get(), 0, kDataOffset + ringCapacity, true);
    if (!w->map_)
        return nullptr;

    Header& h = w->header();
    h.version = kVersion;
    h.kind = kind;
    h.writerPid = static_cast<std::uint32_t>(getpid());
    h.readerPidAllowed = readerPid;
    h.slotCount = kSlotCount;
    h.dataOffset = kDataOffset;
    h.dataCapacity = ringCapacity;
    Shared(h.magic).store(kMagic, std::memory_order_release);

    w->readerPid_ = readerPid;
    w->attachWait_ = attachWait;
    w->attachDeadline_ = std::chrono::steady_clock::now() + attachWait;
    w->slotEnd_.assign(kSlotCount, 0);
    w->freeSlots_.reserve(kSlotCount);
    for (std::uint32_t i = kSlotCount; i-- > 0;)
        w->freeSlots_.push_back(i);
    unlinkOnFailure.w = nullptr;
    return w;
}

Writer::~Writer() {
    if (!map_)
        return; // never fully made: Create has removed the object
    Header& h = header();
    Shared(h.writerClosed).store(1, std::memory_order_release);
    Shared(h.toReader).fetch_add(1, std::memory_order_release);
    FutexWake(&h.toReader);
    // The name is how the reader finds the channel: keep it until the reader is in or cannot come.
    while (!nameRemoved_) {
        std::uint32_t seen = Shared(h.toWriter).load(std::memory_order_acquire);
        RemoveNameOnceAttached();
        if (nameRemoved_ || ReaderStatus() == Peer::Gone)
            break;
        FutexWait(&h.toWriter, seen, kWaitSlice);
    }
    if (!nameRemoved_)
        shm_unlink(objectName_.c_str());
}

Writer::Peer Writer::ReaderStatus() const {
    Header& h = header();
    std::uint32_t state = Shared(h.readerState).load(std::memory_order_acquire);
    if (state == ReaderClosed)
        return Peer::Gone;
    if (state == ReaderAttached)
        return ByteLocked(fd_.get(), kReaderLockByte) ? Peer::Alive : Peer::Gone;
    if (readerPid_ != 0 && !ProcessAlive(readerPid_))
        return Peer::Gone;
    return std::chrono::steady_clock::now() < attachDeadline_ ? Peer::Pending : Peer::Gone;
}

bool Writer::AwaitReader(std::uint32_t seen) const {
    if (ReaderStatus() == Peer::Gone)
        return Fail(false, "the reader has gone or never came");
    FutexWait(&header().toWriter, seen, kWaitSlice);
    return true;
}

void Writer::RemoveNameOnceAttached() {
    if (nameRemoved_)
        return;
    std::uint32_t state = Shared(header().readerState).load(std::memory_order_acquire);
    if (state == ReaderAttached || state == ReaderClosed) {
        shm_unlink(objectName_.c_str());
        nameRemoved_ = true;
    }
}

void Writer::Reclaim() {
    while (!allocationOrder_.empty()) {
        std::uint32_t index = allocationOrder_.front();
        if (Shared(slot(index).state).load(std::memory_order_acquire) != SlotReleased)
            break;
        allocationOrder_.pop_front();
        Shared(slot(index).state).store(SlotFree, std::memory_order_relaxed);
        freeSlots_.push_back(index);
        tail_ = slotEnd_[index];
    }
    if (allocationOrder_.empty())
        head_ = tail_ = AlignUp(head_, capacity_); // start over on the kept pages
    std::uint64_t upTo = AlignDown(tail_, kPageSize);
    if (upTo > released_) {
        ReleasePages(released_, upTo);
        released_ = upTo;
    }
}

void Writer::ReleasePages(std::uint64_t from, std::uint64_t to) {
    // Ring offsets [a, b), without the kept pages at the ring's start.
    auto punch = [&](std::uint64_t a, std::uint64_t b) {
        a = std::max(a, keptPages_);
        if (a < b)
            fallocate(fd_.get(), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE,
                      static_cast<off_t>(kDataOffset + a), static_cast<off_t>(b - a));
    };
    if (to - from >= capacity_) {
        punch(0, capacity_);
        return;
    }
    std::uint64_t a = from % capacity_;
    std::uint64_t b = to % capacity_;
    if (a < b) {
        punch(a, b);
    } else {
        punch(a, capacity_);
        punch(0, b);
    }
}

bool Writer::Reserve(std::uint32_t size, std::uint64_t& start) {
    if (freeSlots_.empty())
        return false;
    start = head_;
    std::uint64_t offset = head_ % capacity_;
    if (offset + size > capacity_)
        start += capacity_ - offset; // blocks never wrap: skip to the ring's start
    std::uint64_t end = AlignUp(start + size, kBlockAlign);
    // Counting from the tail's page keeps the page being given back clear of new blocks.
    return end - AlignDown(tail_, kPageSize) <= capacity_;
}

std::uint32_t Writer::Pre(std::uint32_t size, void** block) {
    if (block)
        *block = nullptr;
    if (!block)
        return Fail(kFerrowNoBlock, "no place for the block's address");
    if (size == 0)
        return Fail(kFerrowNoBlock, "a block needs a size of 1 byte or more");
    if (size > capacity_ - kPageSize)
        return Fail(kFerrowNoBlock, "the block is larger than the channel");
    RemoveNameOnceAttached();
    Header& h = header();
    for (;;) {
        std::uint32_t seen = Shared(h.toWriter).load(std::memory_order_acquire);
        if (ReaderStatus() == Peer::Gone)
            return Fail(kFerrowNoBlock, "the reader has gone or never came");
        Reclaim();
        std::uint64_t start = 0;
        if (Reserve(size, start)) {
            std::uint64_t offset = start % capacity_;
            if (Allocate(offset, size)) {
                std::uint32_t index = freeSlots_.back();
                freeSlots_.pop_back();
                Slot& s = slot(index);
                s.offset = offset;
                s.size = size;
                Shared(s.state).store(SlotWriting, std::memory_order_relaxed);
                head_ = AlignUp(start + size, kBlockAlign);
                slotEnd_[index] = head_;
                allocationOrder_.push_back(index);
                // The pages of the largest block at the ring's start stay for the blocks after it.
                if (offset == 0)
                    keptPages_ = std::max(keptPages_, std::min(capacity_ / 2, AlignUp(size, kPageSize)));
                *block = map_.data() + kDataOffset + offset;
                return index;
            }
            // Out of shared memory: only blocks the reader hands back can make room.
            if (errno != ENOSPC || allocationOrder_.empty())
                return Fail(kFerrowNoBlock, Errno("no shared memory for the block"));
        }
        if (!AwaitReader(seen))
            return kFerrowNoBlock;
    }
}

bool Writer::Allocate(std::uint64_t offset, std::uint32_t size) {
    if (PrefaultForWriting(map_.data() + kDataOffset + offset, size))
        return true;
    if (errno == ENOSYS)
        return fallocate(fd_.get(), 0, static_cast<off_t>(kDataOffset + offset), size) == 0;
    // Whatever pages it did get go back.
    const std::uint64_t from = AlignDown(offset, kPageSize), to = AlignUp(offset + size, kPageSize);
    fallocate(fd_.get(), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(kDataOffset + from),
              static_cast<off_t>(to - from));
    errno = ENOSPC;
    return false;
}

bool Writer::Post(std::uint32_t index) {
    if (index >= kSlotCount || Shared(slot(index).state).load(std::memory_order_relaxed) != SlotWriting)
        return Fail(false, "not a block waiting to be posted");
    ControlArea& c = *reinterpret_cast<ControlArea*>(map_.data());
    Header& h = c.header;
    Shared(c.queue[postCount_ % kSlotCount]).store(index, std::memory_order_relaxed);
    Shared(c.slots[index].state).store(SlotPosted, std::memory_order_relaxed);
    ++postCount_;
    Shared(h.postCount).store(postCount_, std::memory_order_release);
    Shared(h.toReader).fetch_add(1, std::memory_order_release);
    FutexWake(&h.toReader);
    RemoveNameOnceAttached();
    return true;
}

bool Writer::PostSync(std::uint32_t index) {
    if (!Post(index))
        return false;
    Header& h = header();
    // A reader that is there but does not take the block is as good as gone: it gets the attach wait,
    // counted from when it is seen attached.
    std::optional<std::chrono::steady_clock::time_point> deadline;
    for (;;) {
        std::uint32_t seen = Shared(h.toWriter).load(std::memory_order_acquire);
        if (Shared(slot(index).state).load(std::memory_order_acquire) != SlotPosted)
            return true;
        if (!AwaitReader(seen))
            return false;
        if (Shared(h.readerState).load(std::memory_order_acquire) == ReaderAttached) {
            const auto now = std::chrono::steady_clock::now();
            if (!deadline)
                deadline = now + attachWait_;
            else if (now >= *deadline)
                return Fail(false, "the reader did not take the block in time");
        }
    }
}

} // namespace ferrow
