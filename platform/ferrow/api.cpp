// The channel operations by handle: a table from handle to endpoint.

#include "platform/ferrow/endpoints.h"
#include "platform/ferrow/ferrow.h"

#include <mutex>
#include <random>
#include <unordered_map>

namespace {

// The mutex covers only the map and the counter. Find hands out a shared_ptr, so the endpoint's
// own work, which may wait for the peer, runs with the mutex free and holds up no other channel.
class HandleTable {
public:
    FerrowHandle Add(std::shared_ptr<ferrow::Endpoint> endpoint) {
        std::lock_guard lock(mutex_);
        // Handles count up from 1 and are not reused: 0 stays free to mean failure, and a closed
        // handle finds nothing rather than a newer channel.
        FerrowHandle handle = next_++;
        endpoints_.emplace(handle, std::move(endpoint));
        return handle;
    }
    template <class T>
    std::shared_ptr<T> Find(FerrowHandle handle) {
        std::lock_guard lock(mutex_);
        auto it = endpoints_.find(handle);
        // The cast also checks the side: a reader's handle given to a send operation yields null,
        // just as an unknown one does.
        auto endpoint = it == endpoints_.end() ? nullptr : std::dynamic_pointer_cast<T>(it->second);
        if (!endpoint)
            ferrow::SetError("not an open channel handle of that side");
        return endpoint;
    }
    // The endpoint closes when the last operation still using it returns.
    void Remove(FerrowHandle handle) {
        // Declared outside the locked scope so that, when this is the last reference, the
        // endpoint's destructor runs after the mutex is released.
        std::shared_ptr<ferrow::Endpoint> endpoint;
        {
            std::lock_guard lock(mutex_);
            auto it = endpoints_.find(handle);
            if (it == endpoints_.end())
                return;
            endpoint = std::move(it->second);
            endpoints_.erase(it);
        }
    }

private:
    std::mutex mutex_;
    std::unordered_map<FerrowHandle, std::shared_ptr<ferrow::Endpoint>> endpoints_;
    FerrowHandle next_ = 1;
};

HandleTable& Table() {
    static HandleTable table;
    return table;
}

} // namespace

// For process id 4242 the result is "4242-" followed by 32 hex digits.
std::u16string MakeChannelName(std::uint32_t writerPid) {
    std::u16string name;
    for (char c : std::to_string(writerPid))
        name += static_cast<char16_t>(c);
    name += u'-';
    // 128 bits from the system's entropy source.
    std::random_device entropy;
    static constexpr char16_t kHex[] = u"0123456789abcdef";
    // Four draws give eight digits each, lowest four bits first: 0x1234abcd is appended as
    // "dcba4321".
    for (int word = 0; word < 4; ++word)
        for (std::uint32_t bits = entropy(), digit = 0; digit < 8; ++digit, bits >>= 4)
            name += kHex[bits & 15];
    return name;
}

FerrowHandle CreateCommunicationChannel(std::u16string_view name, std::uint32_t kind, std::uint32_t readerPid,
                                        std::chrono::milliseconds attachWait) {
    std::shared_ptr<ferrow::Writer> writer = ferrow::Writer::Create(name, kind, readerPid, attachWait);
    return writer ? Table().Add(std::move(writer)) : 0;
}

std::uint32_t SendMemoryBlockPre(FerrowHandle channel, std::uint32_t size, void** block) {
    // Cleared before the lookup, so a bad handle too leaves the caller with a null pointer.
    if (block)
        *block = nullptr;
    auto writer = Table().Find<ferrow::Writer>(channel);
    return writer ? writer->Pre(size, block) : kFerrowNoBlock;
}

bool SendMemoryBlockPost(FerrowHandle channel, std::uint32_t index) {
    auto writer = Table().Find<ferrow::Writer>(channel);
    return writer && writer->Post(index);
}

bool SendMemoryBlockPostSync(FerrowHandle channel, std::uint32_t index) {
    auto writer = Table().Find<ferrow::Writer>(channel);
    return writer && writer->PostSync(index);
}

FerrowHandle OpenCommunicationChannel(std::u16string_view name, std::uint32_t writerPid,
                                      std::chrono::milliseconds wait) {
    std::shared_ptr<ferrow::Reader> reader = ferrow::Reader::Open(name, writerPid, wait);
    return reader ? Table().Add(std::move(reader)) : 0;
}

std::uint32_t ReceiveMemoryBlockPre(FerrowHandle channel, std::uint64_t* size, const void** block) {
    // Reader::Pre clears both as well, but is not reached when the handle is unknown.
    if (size)
        *size = 0;
    if (block)
        *block = nullptr;
    auto reader = Table().Find<ferrow::Reader>(channel);
    return reader ? reader->Pre(size, block) : kFerrowNoBlock;
}

void ReceiveMemoryBlockPost(FerrowHandle channel, std::uint32_t index) {
    if (auto reader = Table().Find<ferrow::Reader>(channel))
        reader->Post(index);
}

void CloseCommuChannel(FerrowHandle channel) {
    // A handle closed before or never given out is ignored, without an error being set.
    Table().Remove(channel);
}

std::string FerrowLastError() {
    return ferrow::LastError();
}
