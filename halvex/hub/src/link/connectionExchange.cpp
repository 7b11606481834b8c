// The receive loop of a started connection: each complete frame goes to the link's dispatchers.
// An idle connection waits with a small read-ahead of its own; only when bytes keep coming does
// it read on into staging space (or straight into a large body), which it gives back once the
// socket is drained. Every read goes through the I/O service, one bounded piece at a time.

#include "halvex/hub/src/link/connection.h"
#include "halvex/hub/src/link/dispatchers.h"
#include "halvex/hub/src/logging/lgLog.h"
#include "halvex/hub/src/logging/traceScope.h"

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
    if (!_readingOn && !_decoder.wantsBodyRead()) {
        // The last read emptied the socket: the next one waits in the read-ahead. A read, not a
        // wait for readable: the service arms a wait by changing the descriptor's registration,
        // and on a socket registered for writing that wakes the thread for nothing besides.
        _socket->async_read_some(boost::asio::buffer(_readAhead),
                                 [self = shared_from_this()](const ErrorCode& error, size_t n) {
                                     self->handleBytesRead(error, n, false, self->_readAhead.size());
                                 });
        return;
    }
    // Reading on, one piece of at most FrameDecoder::kMaxRead at a time: its completion waits its
    // turn behind what the other links have ready, so a peer that keeps sending cannot hold the
    // I/O thread.
    boost::asio::mutable_buffer space;
    try {
        space = _decoder.prepare();
    } catch (const std::exception& failure) {
        // A body that cannot grow: with no read pending the link would sit silent, so it ends.
        return (void)unreadable(std::string("Receiving a message failed: ") + failure.what());
    }
    _socket->async_read_some(
        space, [self = shared_from_this(), room = space.size()](const ErrorCode& error, size_t n) {
            self->handleBytesRead(error, n, true, room);
        });
}

void AppLink::Connection::handleBytesRead(const ErrorCode& error, size_t bytesReceived, bool intoDecoder,
                                          size_t room) {
    if (error) {
        failed(readFailurePrefix(_decoder.phase()), error);
        return;
    }
    traceLine(kLinkLevel, "bytesReceived: ", bytesReceived);
    try {
        const bool readable = intoDecoder ? _decoder.commit(bytesReceived, *this)
                                          : _decoder.consume(_readAhead.data(), bytesReceived, *this);
        if (!readable)
            return (void)unreadable(_decoder.error());
    } catch (const std::exception& failure) { // a body that cannot be held, for one
        return (void)unreadable(std::string("Receiving a message failed: ") + failure.what());
    }
    // A read that filled its room leaves more waiting, as a rule: the next one reads on into staging
    // space. One that did not has emptied the socket: the staging space goes back, and the next
    // read waits in the read-ahead.
    _readingOn = bytesReceived == room;
    if (!_readingOn)
        _decoder.releaseStaging();
    if (!_stopped)
        readNextBytes();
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

void AppLink::Connection::onMessage(int32_t type, std::shared_ptr<wire::ByteBlock> body) {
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
