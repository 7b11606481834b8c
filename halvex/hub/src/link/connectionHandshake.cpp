// The accepting side of a connection: reading and checking the peer's handshake.

#include "halvex/hub/src/link/connection.h"
#include "halvex/hub/src/link/errorText.h"
#include "halvex/hub/src/link/linkSettings.h"
#include "halvex/hub/src/link/socketOwner.h"
#include "halvex/hub/src/logging/lgLog.h"
#include "halvex/hub/src/logging/traceScope.h"

#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>

namespace Corvane {

namespace {

const LgTraceLevel* const kLinkLevel = registerTraceLevel("AppLink", __FILE__);

} // namespace

// Two operations race from here: the timer and the read up to the newline. The read's handler
// holds a shared_ptr and so keeps the connection alive, while the timer's holds only a weak_ptr,
// so a pending time limit does not prolong a connection that is otherwise finished.
void AppLink::Connection::waitForHandshake() {
    TraceScope scope(kLinkLevel, "Corvane::AppLink::Connection::waitForHandshake");
    ErrorCode ignored;
    _socket->set_option(boost::asio::ip::tcp::no_delay(true), ignored); // frames are batched here already
    // A peer that never finishes its handshake must not hold a connection forever.
    _startTimer.expires_after(std::chrono::milliseconds(LinkSettings::handshakeTimeLimitMs.load()));
    _startTimer.async_wait([weak = weak_from_this()](const ErrorCode& error) {
        const std::shared_ptr<Connection> self = weak.lock();
        // Accepted just as the time ran out: the cancel came after the wait had completed.
        if (error || !self || self->_isStarted)
            return;
        // Set before the socket closes: closing ends the pending read with an error, and the flag
        // lets readHandshake or checkHandshakeEnd report the time limit instead of that error.
        self->_handshakeExpired = true;
        self->closeSocket();
    });
    // The buffer's maximum size bounds the line: once it is full without a newline,
    // async_read_until ends with not_found, which readHandshake reports as a missing end of line.
    _handshakeBuffer = std::make_unique<boost::asio::streambuf>(wire::kMaxHandshakeLine);
    boost::asio::async_read_until(*_socket, *_handshakeBuffer, '\n',
                                  [self = shared_from_this()](const ErrorCode& error, size_t lineLength) {
                                      self->readHandshake(error, lineLength);
                                  });
}

// The callers return straight after this and start no further read, so a failed handshake never
// reaches acceptHandshake and the connection gets no link.
void AppLink::Connection::handshakeFailed(const std::string& text) {
    LgLog::log(LgLog::Error, text);
    _startTimer.cancel();
    closeSocket(); // nothing is sent back: the peer sees its connection end
}

void AppLink::Connection::readHandshake(const ErrorCode& error, size_t lineLength) {
    TraceScope scope(kLinkLevel, "Corvane::AppLink::Connection::readHandshake");
    if (error) {
        if (_handshakeExpired)
            handshakeFailed("Handshake aborted.  Details: no complete handshake within " +
                            std::to_string(LinkSettings::handshakeTimeLimitMs.load()) + " ms.");
        else if (error == boost::asio::error::not_found)
            handshakeFailed("Handshake aborted.  Details: no end of line within the first " +
                            std::to_string(wire::kMaxHandshakeLine) + " bytes.");
        else
            handshakeFailed("Handshake aborted.  Details: " + errorText(error));
        return;
    }
    traceLine(kLinkLevel, "receivedBuffer->size(): ", _handshakeBuffer->size());
    const auto begin = boost::asio::buffers_begin(_handshakeBuffer->data());
    // lineLength counts the newline, so it is at least 1 here: with lineLength 20, 19 characters
    // are copied and 20 are consumed. The read may have taken in more than the line; what stays in
    // the buffer is the NUL and possibly the first frames.
    const std::string line(begin, begin + static_cast<std::ptrdiff_t>(lineLength - 1));
    _handshakeBuffer->consume(lineLength);
    const wire::Handshake handshake = wire::splitHandshakeLine(line);
    if (handshake.appName)
        _remoteAppName = *handshake.appName;
    traceLine(kLinkLevel, "Protocol version: ", handshake.protocolId);
    traceLine(kLinkLevel, "Remote app name:  ", _remoteAppName);

    // The pid is checked ahead of the protocol version, so a line with both wrong is reported as a
    // malformed pid.
    std::optional<int32_t> processId = wire::parseProcessId(handshake.processIdText);
    if (!processId)
        return handshakeFailed("Port number malformed in handshake: " + handshake.processIdText);
    traceLine(kLinkLevel, "Pid:              ", *processId);
    if (handshake.protocolId != getProtocolId())
        return handshakeFailed("Received connection for unsupported protocol version " +
                               handshake.protocolId + " from application \"" + _remoteAppName + "\".");
    // A pid sent from another computer names nothing on this one, so it is replaced by the invalid
    // id. Only a local claim can be compared with a running process and the socket it holds.
    if (isRemoteSideOnNetwork()) {
        traceLine(kLinkLevel, "Receiving connection from a remote computer.");
        processId = AppProcess::getInvalidProcessId();
    } else if (!AppProcess::isProcessRunning(*processId)) { // never true for the markers 0 and -2
        return handshakeFailed("Received connection from unknown pid " + std::to_string(*processId) +
                               " for application \"" + _remoteAppName + "\".");
    } else if (const char* refusal = refuseClaim(*processId)) {
        return handshakeFailed("Received connection claiming pid " + std::to_string(*processId) +
                               " for application \"" + _remoteAppName + "\", but " + refusal + ".");
    }
    // Whatever followed the line must begin with the NUL, so it can be checked without another
    // read. Waiting for a further byte here could stall a peer that has already sent everything.
    if (_handshakeBuffer->size() > 0)
        return checkHandshakeEnd(ErrorCode(), *processId);
    // The NUL came in a later segment: read exactly that byte, still within the time limit.
    boost::asio::async_read(*_socket, *_handshakeBuffer, boost::asio::transfer_exactly(1),
                            [self = shared_from_this(), id = *processId](const ErrorCode& ended, size_t) {
                                self->checkHandshakeEnd(ended, id);
                            });
}

void AppLink::Connection::checkHandshakeEnd(const ErrorCode& error, int32_t processId) {
    if (error) {
        handshakeFailed(_handshakeExpired
                            ? "Handshake aborted.  Details: no complete handshake within " +
                                  std::to_string(LinkSettings::handshakeTimeLimitMs.load()) + " ms."
                            : "Handshake aborted.  Details: " + errorText(error));
        return;
    }
    traceLine(kLinkLevel, "receivedBuffer->size(): ", _handshakeBuffer->size());
    const char* next = static_cast<const char*>(_handshakeBuffer->data().data());
    // The size is tested first, so next is not dereferenced when the buffer is empty.
    if (_handshakeBuffer->size() == 0 || *next != '\0')
        return handshakeFailed("Missing trailing null in handshake.");
    _handshakeBuffer->consume(1);
    acceptHandshake(processId);
}

// Turns a checked connection into a started one. Sending is opened before addConnection makes the
// connection known to its link, and _isStarted is set so that a time limit which had already run
// out finds it and leaves the socket open.
void AppLink::Connection::acceptHandshake(int32_t processId) {
    traceLine(kLinkLevel, "Found null at end of message.  ", _handshakeBuffer->size(), " bytes remaining.");
    _startTimer.cancel();
    openForSending();
    _isStarted = true;
    _appLink = AppLink::addConnection(shared_from_this(), processId);
    // Frames that came with the handshake are read first; then the line's buffer goes.
    const std::unique_ptr<boost::asio::streambuf> received = std::move(_handshakeBuffer);
    // remainder points into received, so that buffer has to outlive the decoding. As it was moved
    // out of the member, it is freed when this method returns.
    const boost::asio::const_buffer remainder = received->data();
    bool readable;
    try {
        // A false from the decoder is not final: unreadable() gets the error and its result
        // decides whether reading goes on. An exception is handled the same way, so it does not
        // escape into the I/O handler.
        readable = _decoder.consume(static_cast<const uint8_t*>(remainder.data()), remainder.size(), *this) ||
                   unreadable(_decoder.error());
    } catch (const std::exception& failure) {
        readable = unreadable(std::string("Receiving a message failed: ") + failure.what());
    }
    if (readable)
        readNextBytes();
}

// The handshake carries no credential: a local peer's claim holds only when the claimed process
// holds the socket it connected from, so no process can take over another's link.
const char* AppLink::Connection::refuseClaim(int32_t processId) {
    ErrorCode error;
    const Endpoint peerEnd = _socket->remote_endpoint(error);
    // The second lookup runs only if the first succeeded, since it would otherwise overwrite the
    // first error and hide that the peer is gone.
    const Endpoint ourEnd = error ? Endpoint() : _socket->local_endpoint(error);
    if (error)
        return "the connection is gone";
    switch (checkSocketOwner(processId, peerEnd, ourEnd)) {
    case SocketOwner::Holder:
        return nullptr;
    case SocketOwner::NotHolder:
        return "that process does not hold the connecting socket";
    case SocketOwner::OtherUser:
        return "that process belongs to another user";
    }
    // Reached for a result other than the three above: a claim that cannot be confirmed is
    // refused, not let through.
    return "it cannot be checked";
}

bool AppLink::Connection::isRemoteSideOnNetwork() {
    try {
        boost::asio::ip::address address = _socket->remote_endpoint().address();
        if (address.is_v6() && address.to_v6().is_v4_mapped())
            address = boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, address.to_v6());
        return !address.is_loopback();
    } catch (const std::exception& error) {
        LgLog::log(LgLog::Error,
                   std::string("Corvane::AppLink::Connection::isRemoteSideOnNetwork received exception: ") +
                       error.what());
    } catch (...) {
        LgLog::log(LgLog::Error,
                   "Corvane::AppLink::Connection::isRemoteSideOnNetwork received unknown exception.");
    }
    // If the address cannot be read, the peer counts as local, so its pid still has to pass the
    // process and socket checks.
    return false;
}

} // namespace Corvane
