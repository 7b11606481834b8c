// Frames on a started connection: the send queue, written one gathered write at a time, and the
// receive loop, which hands each complete frame to the link's dispatchers.

#include "halvex/hub/src/link/connection.h"
#include "halvex/hub/src/link/dispatchers.h"
#include "halvex/hub/src/logging/lgLog.h"
#include "halvex/hub/src/logging/traceScope.h"

#include <boost/asio/write.hpp>

namespace Corvane {

namespace {

const LgTraceLevel* const kLinkLevel = registerTraceLevel("AppLink", __FILE__);

// One write takes at most this many queued frames, or stops adding once this many bytes are in.
constexpr size_t kMaxFramesPerWrite = 64;
constexpr size_t kMaxBytesPerWrite = 1 << 20;

} // namespace

void AppLink::Connection::sendEvent(int32_t event) {
    TraceScope scope(kLinkLevel, "Corvane::AppLink::Connection::sendEvent");
    traceLine(kLinkLevel, "event: ", event);
    queuePending(Outgoing{wire::makeEventFrame(event), nullptr});
}

void AppLink::Connection::sendDataMessage(std::shared_ptr<const std::vector<uint8_t>> frame) {
    TraceScope scope(kLinkLevel, "Corvane::AppLink::Connection::sendDataMessage");
    traceLine(kLinkLevel, "message.getSize(): ", frame->size());
    queuePending(Outgoing{{}, std::move(frame)});
}

void AppLink::Connection::queuePending(Outgoing outgoing) {
    if (_stopped)
        return;
    _pendingMessages.push_back(std::move(outgoing));
    if (_messagesInFlight == 0)
        sendPendingMessages();
}

void AppLink::Connection::sendPendingMessages() {
    TraceScope scope(kLinkLevel, "Corvane::AppLink::Connection::sendPendingMessage");
    traceLine(kLinkLevel, "_pendingMessages.size(): ", _pendingMessages.size());
    if (_pendingMessages.empty()) {
        traceLine(kLinkLevel, "No pending message.");
        return;
    }
    _gathered.clear();
    size_t bytes = 0;
    for (const Outgoing& outgoing : _pendingMessages) {
        if (_gathered.size() == kMaxFramesPerWrite || bytes >= kMaxBytesPerWrite)
            break;
        _gathered.push_back(outgoing.bytes());
        bytes += _gathered.back().size();
    }
    _messagesInFlight = _gathered.size();
    boost::asio::async_write(
        *_socket, _gathered,
        [self = shared_from_this(), count = _messagesInFlight](const ErrorCode& error, size_t sent) {
            self->handleMessagesSent(error, sent, count);
        });
}

void AppLink::Connection::handleMessagesSent(const ErrorCode& error, size_t bytesSent, size_t count) {
    _messagesInFlight = 0;
    if (error) {
        // The stream position is lost: nothing more can be written on this connection.
        failed(_pendingMessages.front().frame ? "Failed sending custom/data message: "
                                              : "Failed sending event.  Details: ",
               error);
        return;
    }
    traceLine(kLinkLevel, "bytesSent: ", bytesSent);
    _pendingMessages.erase(_pendingMessages.begin(),
                           _pendingMessages.begin() + static_cast<std::ptrdiff_t>(count));
    sendPendingMessages();
}

void AppLink::Connection::readNextBytes() {
    _socket->async_read_some(
        _decoder.prepare(),
        [self = shared_from_this()](const ErrorCode& error, size_t n) { self->handleBytesRead(error, n); });
}

void AppLink::Connection::handleBytesRead(const ErrorCode& error, size_t bytesReceived) {
    if (error) {
        using Phase = wire::FrameDecoder::Phase;
        const Phase phase = _decoder.phase();
        failed(phase == Phase::Type        ? "Could not read message type.  Details: "
               : phase == Phase::EventCode ? "Could not read event type.  Details: "
                                           : "Receving message size failed.  Details: ",
               error);
        return;
    }
    traceLine(kLinkLevel, "bytesReceived: ", bytesReceived);
    if (decode([&] { return _decoder.commit(bytesReceived, *this); }))
        readNextBytes();
}

bool AppLink::Connection::decode(const std::function<bool()>& step) {
    std::string failure;
    try {
        if (step())
            return true;
        failure = _decoder.error();
    } catch (const std::exception& error) { // a body that cannot be held, for one
        failure = std::string("Receiving a message failed: ") + error.what();
    }
    // Nothing tells where the next frame would start: the connection cannot be read on.
    LgLog::log(LgLog::Error, failure);
    stopLink();
    return false;
}

void AppLink::Connection::onEvent(int32_t event) {
    traceLine(kLinkLevel, "Received event ", event);
    if (const std::shared_ptr<AppLink> link = _appLink.lock())
        link->getDispatchers().queueEvent(link->getId(), event);
}

void AppLink::Connection::onUnknownEvent(int32_t event) {
    LgLog::log(LgLog::Error, "Received unknown event: " + std::to_string(event));
}

void AppLink::Connection::onMessage(int32_t type, std::shared_ptr<wire::Bytes> body) {
    const std::shared_ptr<AppLink> link = _appLink.lock();
    if (!link)
        return;
    if (type == wire::kDataFrame)
        link->getDispatchers().queueMessage(link->getId(), std::move(body));
    else
        link->getDispatchers().queueFeedback(link->getId(), std::move(body));
}

} // namespace Corvane
