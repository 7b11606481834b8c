// The send side of a started connection. A frame that answers the peer, or comes after a pause, goes
// straight to the socket from the thread that sends it when nothing waits before it: a quiet or
// conversational link costs no hand-over to the I/O thread and no copy. What the socket does not
// take, and bursts of frames, wait in one queue that the I/O thread writes in order, a gathered
// write at a time, so the peer takes them in few reads.

#include "halvex/hub/src/link/connection.h"
#include "halvex/hub/src/link/linkSettings.h"
#include "halvex/hub/src/logging/lgLog.h"
#include "halvex/hub/src/logging/traceScope.h"

#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace Corvane {

namespace {

const LgTraceLevel* const kLinkLevel = registerTraceLevel("AppLink", __FILE__);

// One write takes at most this many queued frames, or stops adding once this many bytes are in.
constexpr size_t kMaxFramesPerWrite = 64;
constexpr size_t kMaxBytesPerWrite = 4 << 20;
// What one system call of such a write is offered; the socket takes what fits.
constexpr size_t kMaxBytesPerCall = 4 << 20;
// Sends closer together than this, with nothing heard from the peer between them, are a burst.
constexpr std::chrono::microseconds kBurstGap{200};
constexpr size_t kLargeFrame = 64 * 1024;

using Header = std::array<uint8_t, wire::kHeaderSize>;

// The number at index field of a /proc/sys line such as "4096 16384 4194304"; 0 if there is none.
long systemLimit(const char* path, int field) {
    std::ifstream in(path);
    long value = 0;
    for (int k = 0; k <= field && (in >> value); ++k) {
    }
    return in ? value : 0;
}

// What a link's send buffer is set to, or 0 to leave it to the kernel. The kernel grows a send buffer
// up to its TCP maximum by itself; where a socket may ask for more (the size asked is doubled for
// the kernel's own use), a larger buffer takes more of a large frame at once, so less of it waits
// copied in the queue. Asked for only where it is larger than what the kernel would grow to.
int sendBufferSize() {
    static const int bytes = [] {
        constexpr long kWanted = 4 << 20;
        const long most = systemLimit("/proc/sys/net/core/wmem_max", 0);
        const long grown = systemLimit("/proc/sys/net/ipv4/tcp_wmem", 2);
        const long asked = std::min(most, kWanted);
        return grown > 0 && 2 * asked > grown ? static_cast<int>(asked) : 0;
    }();
    return bytes;
}

// What the socket takes without waiting; 0 also when it fails, which the queued write then reports.
size_t writeNow(int fd, const Header& header, const void* payload, size_t size) {
    iovec parts[2] = {{const_cast<uint8_t*>(header.data()), header.size()},
                      {const_cast<void*>(payload), size}};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = size ? 2 : 1;
    for (;;) {
        const ssize_t n = ::sendmsg(fd, &message, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n >= 0)
            return static_cast<size_t>(n);
        if (errno != EINTR)
            return 0;
    }
}

} // namespace

void AppLink::Connection::openForSending() {
    ErrorCode ignored;
    _socket->non_blocking(true, ignored); // reads on an idle connection never wait
    if (const int bytes = sendBufferSize())
        _socket->set_option(boost::asio::socket_base::send_buffer_size(bytes), ignored);
    std::lock_guard lock(_send.mutex);
    _send.fd = _socket->native_handle();
}

AppLink::Connection::SendOutcome AppLink::Connection::send(const Header& header, const void* payload,
                                                           size_t size) {
    const size_t total = header.size() + size;
    std::unique_lock lock(_send.mutex);
    if (_send.fd < 0)
        return {SendResult::Closed};
    // One frame is always taken while nothing waits, however large; beyond that the bound holds.
    if (_send.unsent > 0 && _send.unsent + total > static_cast<size_t>(LinkSettings::maxUnsentBytes.load())) {
        const bool first = !_send.refusing;
        _send.refusing = true;
        return {SendResult::Refused, first, _send.unsent};
    }
    const auto now = std::chrono::steady_clock::now();
    const bool afterPause =
        _heard.exchange(false, std::memory_order_relaxed) || now - _send.lastSend > kBurstGap;
    _send.lastSend = now;
    // Straight to the socket only while nothing waits: no frame queued, none being copied by a
    // sender that came first, and the I/O thread not writing. A large frame gains nothing from
    // waiting for company, and what the socket takes at once need not be copied.
    if (!_send.writing && _send.unsent == 0 && (afterPause || total >= kLargeFrame)) {
        const size_t written = writeNow(_send.fd, header, payload, size);
        if (written == total)
            return {SendResult::Sent};
        Outgoing rest;
        try {
            rest = Outgoing::from(header, payload, size, written);
        } catch (...) {
            // Part of the frame is on the wire and the rest cannot be kept: the stream cannot go on.
            _send.fd = -1;
            lock.unlock();
            boost::asio::post(executor(), [self = shared_from_this()] { self->stopLink(); });
            throw;
        }
        _send.frames.push(std::move(rest));
        _send.unsent += total - written;
        _send.writing = true;
        lock.unlock();
        boost::asio::post(executor(), [self = shared_from_this()] { self->writeQueued(); });
        return {SendResult::Sent};
    }
    // Counted before the copy is made, outside the lock, so other senders see the bound at once.
    _send.unsent += total;
    lock.unlock();
    Outgoing frame;
    try {
        frame = Outgoing::from(header, payload, size, 0);
    } catch (...) {
        lock.lock();
        _send.unsent -= total;
        throw;
    }
    lock.lock();
    if (_send.fd < 0)
        return {SendResult::Closed};
    _send.frames.push(std::move(frame));
    if (_send.writing)
        return {SendResult::Sent};
    _send.writing = true;
    lock.unlock();
    boost::asio::post(executor(), [self = shared_from_this()] { self->writeQueued(); });
    return {SendResult::Sent};
}

void AppLink::Connection::writeQueued() {
    TraceScope scope(kLinkLevel, "Corvane::AppLink::Connection::sendPendingMessage");
    try {
        std::vector<boost::asio::const_buffer> gathered;
        gathered.reserve(2 * kMaxFramesPerWrite);
        size_t count = 0;
        {
            std::lock_guard lock(_send.mutex);
            traceLine(kLinkLevel, "_pendingMessages.size(): ", _send.frames.size());
            if (_send.fd < 0)
                return;
            if (_send.frames.empty()) {
                traceLine(kLinkLevel, "No pending message.");
                _send.writing = false;
                return;
            }
            size_t bytes = 0;
            for (const Outgoing& outgoing : _send.frames) {
                if (count == kMaxFramesPerWrite || bytes >= kMaxBytesPerWrite)
                    break;
                if (outgoing.headSize)
                    gathered.push_back(boost::asio::buffer(outgoing.head.data(), outgoing.headSize));
                if (!outgoing.body.empty())
                    gathered.push_back(boost::asio::buffer(outgoing.body.data(), outgoing.body.size()));
                bytes += outgoing.size();
                ++count;
            }
        }
        // Client threads only append to the queue meanwhile, which leaves these frames in place. Each
        // system call is offered all that is gathered, not the library's usual 64 KiB at a time.
        boost::asio::async_write(
            *_socket, gathered,
            [](const ErrorCode& error, size_t) -> size_t { return error ? 0 : kMaxBytesPerCall; },
            [self = shared_from_this(), count](const ErrorCode& error, size_t sent) {
                self->handleQueuedWritten(error, sent, count);
            });
    } catch (const std::exception& failure) {
        // With no write under way the queue would never move again: the link ends instead.
        LgLog::log(LgLog::Error, describe() + ": sending failed: " + failure.what());
        stopLink();
    }
}

void AppLink::Connection::handleQueuedWritten(const ErrorCode& error, size_t bytesSent, size_t count) {
    if (error) {
        int32_t type;
        {
            std::lock_guard lock(_send.mutex);
            type = _send.frames.empty() ? wire::kDataFrame : _send.frames.front().type;
        }
        // The stream position is lost: nothing more can be written on this connection.
        failed(type == wire::kEventFrame ? "Failed sending event.  Details: "
                                         : "Failed sending custom/data message: ",
               error);
        return;
    }
    traceLine(kLinkLevel, "bytesSent: ", bytesSent);
    {
        std::lock_guard lock(_send.mutex);
        _send.frames.pop(count);
        _send.unsent -= bytesSent;
        if (_send.unsent == 0)
            _send.refusing = false;
    }
    writeQueued();
}

void AppLink::Connection::reportUndelivered() {
    size_t unsent;
    {
        std::lock_guard lock(_send.mutex);
        unsent = _send.unsent;
    }
    if (unsent == 0 || _undeliveredReported)
        return;
    _undeliveredReported = true;
    LgLog::log(LgLog::Error, describe() + ": the peer went away while a message was being sent; " +
                                 std::to_string(unsent) + " bytes were not delivered.");
}

std::string AppLink::Connection::describe() const {
    const std::shared_ptr<AppLink> link = _appLink.lock();
    return (link ? "Link " + std::to_string(link->getId()) : std::string("Connection")) + " to \"" +
           _remoteAppName + "\"";
}

} // namespace Corvane
