#pragma once
// The two ends of a channel. Each owns its open shared-memory object and mapping; destroying an
// endpoint closes it.

#include "platform/ferrow/channel_layout.h"
#include "platform/ferrow/ferrow.h"
#include "platform/ferrow/segment.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace ferrow {

class Endpoint {
public:
    virtual ~Endpoint() = default;
};

class Writer : public Endpoint {
    struct Token {};

public:
    explicit Writer(Token) {}
    // The ring must hold the largest block; a ring of a few pages serves tests.
    static std::unique_ptr<Writer> Create(std::u16string_view name, std::uint32_t kind,
                                          std::uint32_t readerPid, std::chrono::milliseconds attachWait,
                                          std::uint64_t ringCapacity = kRingCapacity);
    ~Writer() override;

    std::uint32_t Pre(std::uint32_t size, void** block);
    bool Post(std::uint32_t index);
    bool PostSync(std::uint32_t index);

private:
    enum class Peer { Pending, Alive, Gone };
    Header& header() const { return reinterpret_cast<ControlArea*>(map_.data())->header; }
    Slot& slot(std::uint32_t index) const {
        return reinterpret_cast<ControlArea*>(map_.data())->slots[index];
    }
    Peer ReaderStatus() const;
    // Waits one slice for the reader to change something; false when it is gone.
    bool AwaitReader(std::uint32_t seen) const;
    void Reclaim();
    void ReleasePages(std::uint64_t from, std::uint64_t to);
    // Sets aside room in the ring; false when the ring has not enough room now.
    bool Reserve(std::uint32_t size, std::uint64_t& start);
    // Gives the block's range its pages, mapped; false with errno ENOSPC when the system has no
    // room for them, the pages it did get given back.
    bool Allocate(std::uint64_t offset, std::uint32_t size);
    void RemoveNameOnceAttached();

    std::string objectName_;
    FileHandle fd_;
    Mapping map_;
    std::uint32_t readerPid_ = 0;
    std::uint64_t capacity_ = 0;
    std::uint64_t keptPages_ = 0; // ring offsets below this keep their pages: the largest block's
    std::chrono::steady_clock::time_point attachDeadline_;
    std::chrono::milliseconds attachWait_{0};
    bool nameRemoved_ = false;
    // Ring positions grow without wrapping; the ring offset is a position modulo the capacity.
    std::uint64_t head_ = 0;
    std::uint64_t tail_ = 0;
    std::uint64_t released_ = 0; // pages below this position have been given back
    std::deque<std::uint32_t> allocationOrder_;
    std::vector<std::uint32_t> freeSlots_;
    std::vector<std::uint64_t> slotEnd_;
    std::uint32_t postCount_ = 0;
};

class Reader : public Endpoint {
    struct Token {};

public:
    explicit Reader(Token) {}
    static std::unique_ptr<Reader> Open(std::u16string_view name, std::uint32_t writerPid,
                                        std::chrono::milliseconds wait);
    ~Reader() override;

    std::uint32_t Pre(std::uint64_t* size, const void** block);
    void Post(std::uint32_t index);

private:
    Header& header() const { return reinterpret_cast<ControlArea*>(control_.data())->header; }
    ControlArea& control() const { return *reinterpret_cast<ControlArea*>(control_.data()); }
    bool WriterGone() const;
    void RemoveOrphanName() const;

    std::string objectName_;
    FileHandle fd_;
    Mapping control_;
    Mapping ring_;
    std::uint64_t capacity_ = 0;
    bool attached_ = false;
    std::uint32_t takeCount_ = 0;
    std::vector<bool> held_;
};

} // namespace ferrow
