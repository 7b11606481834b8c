// The receive loop of a started connection: each complete frame goes to the link's dispatchers.
// An idle connection waits with a small read-ahead of its own; only when bytes keep coming does
// it read on into staging space, which it gives back once the socket is drained.

#include "halvex/hub/src/link/connection.h"
#include "halvex/hub/src/link/dispatchers.h"
#include "halvex/hub/src/logging/lgLog.h"
#include "halvex/hub/src/logging/traceScope.h"

#include <sys/socket.h>

#include <cerrno>

namespace Corvane {

namespace {

const LgTraceLevel* const kLinkLevel = registerTraceLevel("AppLink", __FILE__);

const char* readFailurePrefix(wire::FrameDecoder::Phase phase) {
    using Phase = wire::FrameDecoder::Phase;
    return phase == Phase::Type        ? "Could not read message type.  Details: "
           : phase == Phase::EventCode ? "Could not read event type.  Details: "
                                       : "Receving message size failed.  Details: ";
}

} // namespace

void AppLink::Connection::readNextBytes() {
    const bool intoBody = _decoder.wantsBodyRead();
    const boost::asio::mutable_buffer space = intoBody ? _decoder.prepare() : boost::asio::buffer(_readAhead);
    _socket->async_read_some(space, [self = shared_from_this(), intoBody](const ErrorCode& error, size_t n) {
        self->handleBytesRead(error, n, intoBody);
    });
}

void AppLink::Connection::handleBytesRead(const ErrorCode& error, size_t bytesReceived, bool intoBody) {
    if (error) {
        failed(readFailurePrefix(_decoder.phase()), error);
        return;
    }
    traceLine(kLinkLevel, "bytesReceived: ", bytesReceived);
    try {
        const bool readable = intoBody ? _decoder.commit(bytesReceived, *this)
                                       : _decoder.consume(_readAhead.data(), bytesReceived, *this);
        if (!readable)
            return (void)unreadable(_decoder.error());
        if (!intoBody && bytesReceived == _readAhead.size() && !drainSocket())
            return;
    } catch (const std::exception& failure) { // a body that cannot be held, for one
        return (void)unreadable(std::string("Receiving a message failed: ") + failure.what());
    }
    if (!_stopped)
        readNextBytes();
}

bool AppLink::Connection::drainSocket() {
    const int fd = _socket->native_handle();
    for (;;) {
        const boost::asio::mutable_buffer space = _decoder.prepare();
        const ssize_t n = ::recv(fd, space.data(), space.size(), MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // The end of the stream, or an error, shows again on the next read, which reports it.
            _decoder.releaseStaging();
            return true;
        }
        if (!_decoder.commit(static_cast<size_t>(n), *this))
            return unreadable(_decoder.error());
        if (_stopped)
            return false;
        // A short read left the socket empty.
        if (static_cast<size_t>(n) < space.size() && !_decoder.wantsBodyRead()) {
            _decoder.releaseStaging();
            return true;
        }
    }
}

bool AppLink::Connection::unreadable(const std::string& why) {
    // Nothing tells where the next frame would start: the connection cannot be read on.
    LgLog::log(LgLog::Error, why);
    stopLink();
    return false;
}

void AppLink::Connection::onEvent(int32_t event) {
    _heard.store(true, std::memory_order_relaxed);
    traceLine(kLinkLevel, "Received event ", event);
    if (const std::shared_ptr<AppLink> link = _appLink.lock())
        link->getDispatchers().queueEvent(link->getId(), event);
}

void AppLink::Connection::onUnknownEvent(int32_t event) {
    LgLog::log(LgLog::Error, "Received unknown event: " + std::to_string(event));
}

void AppLink::Connection::onMessage(int32_t type, std::shared_ptr<wire::Bytes> body) {
    _heard.store(true, std::memory_order_relaxed);
    const std::shared_ptr<AppLink> link = _appLink.lock();
    if (!link)
        return;
    if (type == wire::kDataFrame)
        link->getDispatchers().queueMessage(link->getId(), std::move(body));
    else
        link->getDispatchers().queueFeedback(link->getId(), std::move(body));
}

} // namespace Corvane
