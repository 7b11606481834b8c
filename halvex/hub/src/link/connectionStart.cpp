// A connection's life: making it, the initiating side's start attempts, connect and handshake,
// and its end.

#include "halvex/hub/src/link/appLinkServer.h"
#include "halvex/hub/src/link/connection.h"
#include "halvex/hub/src/link/dispatchers.h"
#include "halvex/hub/src/link/errorText.h"
#include "halvex/hub/src/link/ioService.h"
#include "halvex/hub/src/link/linkSettings.h"
#include "halvex/hub/src/logging/lgLog.h"
#include "halvex/hub/src/logging/traceScope.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/write.hpp>

namespace Corvane {

namespace {

const LgTraceLevel* const kLinkLevel = registerTraceLevel("AppLink", __FILE__);

} // namespace

// The accepting side has no link and no peer name yet; both come with the handshake. The timer
// takes the socket's executor, so _socket must be initialised before it, and members are
// initialised in the order of their declaration.
AppLink::Connection::Connection(std::shared_ptr<Socket> socket)
    : _isInitiator(false), _socket(std::move(socket)), _startTimer(_socket->get_executor()),
      _decoder(LinkSettings::maxReceivedMessageSize.load()) {
    TraceScope scope(kLinkLevel, "Connection::Connection( default )");
}

AppLink::Connection::Connection(const std::shared_ptr<AppLink>& link, std::string remoteAppName)
    : _appLink(link), _isInitiator(true), _remoteAppName(std::move(remoteAppName)),
      _socket(std::make_shared<Socket>(getIoService())), _startTimer(_socket->get_executor()),
      _decoder(LinkSettings::maxReceivedMessageSize.load()) {
    TraceScope scope(kLinkLevel, "Connection::Connection( appLink )");
}

// Closes a socket that no earlier stop or failure has closed. The error_code form of close is used
// because an exception must not leave a destructor.
AppLink::Connection::~Connection() {
    TraceScope scope(kLinkLevel, "Corvane::AppLink::Connection::~Connection");
    traceLine(kLinkLevel, "_remoteAppName: ", _remoteAppName);
    if (_socket->is_open()) {
        ErrorCode error;
        _socket->close(error);
        if (error)
            LgLog::log(LgLog::Error, "Socket close failed: " + errorText(error));
    }
}

// Begins the initiating side's attempts. A timeout of 5000 sets a deadline five seconds from now;
// a negative one sets none, so attempts repeat until one gets through or the link ends. The first
// attempt also goes through the timer, with no delay, and so runs in an I/O handler, not in the
// caller.
void AppLink::Connection::start(int32_t timeoutMs) {
    TraceScope scope(kLinkLevel, "Corvane::AppLink::Connection::start");
    traceLine(kLinkLevel, "Timeout: ", timeoutMs);
    const std::shared_ptr<AppLink> link = _appLink.lock();
    if (!link) {
        LgLog::log(LgLog::Error, "Attempted to start a deleted connection to " + _remoteAppName);
        return;
    }
    link->getDispatchers().queueEvent(link->getId(), HALVEX_STATE_CHANGED_LINK_EVENT);
    if (timeoutMs >= 0)
        _startDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    scheduleStart(0);
}

// The deadline is tested when an attempt is scheduled, not when it runs. With 100 ms left and a
// delay of 250 ms the attempt still takes place, and the next call here gives up and stops the
// link.
void AppLink::Connection::scheduleStart(int32_t delayMs) {
    if (!_startDeadline || std::chrono::steady_clock::now() <= *_startDeadline) {
        traceLine(kLinkLevel, "Will perform start in ", delayMs / 1000.0, " seconds.");
        // Setting a new expiry cancels a wait still pending on this timer, so at most one attempt
        // is waiting at a time.
        _startTimer.expires_after(std::chrono::milliseconds(delayMs));
        _startTimer.async_wait(
            [self = shared_from_this()](const ErrorCode& error) { self->handleStartTimeout(error); });
        return;
    }
    LgLog::log(LgLog::Error, "Startup timeout expired for " + _remoteAppName);
    stopLink();
}

void AppLink::Connection::handleStartTimeout(const ErrorCode& error) {
    TraceScope scope(kLinkLevel, "Corvane::AppLink::Connection::handleStartTimeout");
    // A cancel that comes after the timer has expired cannot change the handler's error code, so
    // _stopped is tested as well.
    if (error == boost::asio::error::operation_aborted || _stopped) {
        traceLine(kLinkLevel, "Stopped timer.  Connection done.");
        return;
    }
    const std::shared_ptr<AppLink> link = _appLink.lock();
    if (!link) {
        traceLine(kLinkLevel, "App link no more present while starting.");
        return;
    }
    // Without a pid the peer cannot be looked up yet. Going back through scheduleStart keeps this
    // wait under the start deadline.
    if (link->getRemoteAppProcessIdStatus() == ChildIdHolder::Pending) {
        traceLine(kLinkLevel, "Process is starting, waiting for its pid.");
        scheduleStart(LinkSettings::startRetryMs.load());
        return;
    }
    Endpoint first(boost::asio::ip::address_v4(), 0), second(boost::asio::ip::address_v4(), 0);
    const int found =
        AppLinkServer::getRemoteAppEndPointInfo(_remoteAppName, link->getRemoteAppProcessId(),
                                                link->remoteAddress(), link->remotePort(), first, second);
    switch (found) {
    case AppLinkServer::kFound:
        _startTimer.cancel();
        traceLine(kLinkLevel, "Connecting to server at ", first);
        connectTo(first, second);
        break;
    case AppLinkServer::kNotYet:
        scheduleStart(LinkSettings::startRetryMs.load());
        break;
    case AppLinkServer::kUnreachable:
        stopLink();
        break;
    default:
        LgLog::log(LgLog::Error, "Unknown return value from link server: " + std::to_string(found));
    }
}

void AppLink::Connection::connectTo(const Endpoint& endpoint, const Endpoint& fallback) {
    // async_connect opens a closed socket with the protocol of the endpoint it is given, so the
    // same _socket can serve an IPv6 attempt and then an IPv4 one.
    _socket->async_connect(endpoint, [self = shared_from_this(), fallback](const ErrorCode& error) {
        self->handleConnectionToRemoteServer(fallback, error);
    });
}

void AppLink::Connection::handleConnectionToRemoteServer(const Endpoint& fallback, const ErrorCode& error) {
    TraceScope scope(kLinkLevel, "Corvane::AppLink::Connection::handleConnectionToRemoteServer");
    // stop() closes the socket, which ends a pending connect with an error. Without this test that
    // error would lead to the fallback and reconnect a stopped connection.
    if (_stopped)
        return;
    if (!error) {
        ErrorCode ignored;
        _socket->set_option(boost::asio::ip::tcp::no_delay(true), ignored); // frames are batched here already
        traceLine(kLinkLevel, "Local address: ", _socket->local_endpoint(ignored));
        traceLine(kLinkLevel, "Remote address: ", _socket->remote_endpoint(ignored));
        // The handler shares ownership of the bytes, because async_write only refers to them and
        // they must last until it completes.
        auto handshake = std::make_shared<const wire::Bytes>(wire::makeHandshake(
            AppProcess::getLocalAppName(), static_cast<uint32_t>(AppProcess::getLocalAppProcessId())));
        traceLine(kLinkLevel, "Sending handshake: ", std::string(handshake->begin(), handshake->end() - 1));
        traceLine(kLinkLevel, "message.getSize(): ", handshake->size());
        boost::asio::async_write(*_socket, boost::asio::buffer(*handshake),
                                 [self = shared_from_this(), handshake](const ErrorCode& sent, size_t bytes) {
                                     self->handleHandshakeSent(sent, bytes);
                                 });
        return;
    }
    // Only a real IPv4 fallback: connecting to the unspecified address would reach this machine.
    const boost::asio::ip::address fallbackAddress = fallback.address();
    if (fallbackAddress.is_v4() && !fallbackAddress.is_unspecified() && fallback.port() != 0) {
        traceLine(kLinkLevel, "Failed connecting to remote server using IPv6 address.  Trying IPv4.");
        // The socket was opened for the first endpoint's protocol; closing it lets the next
        // connect open it for IPv4.
        closeSocket();
        // The empty fallback makes this the last attempt: if it fails too, the test above is false
        // and the error goes to failed().
        connectTo(fallback, Endpoint(boost::asio::ip::address_v4(), 0));
        return;
    }
    failed("Connection to remote server aborted.  Details: ", error);
}

// The link counts as started once the handshake is written, with no answer awaited. The accepting
// side sends none, so a refusal shows only later, as the connection ending.
void AppLink::Connection::handleHandshakeSent(const ErrorCode& error, size_t bytesSent) {
    TraceScope scope(kLinkLevel, "Corvane::AppLink::Connection::handleHandshakeSent");
    if (error) {
        failed("Connection to remote server aborted.  Details: ", error);
        return;
    }
    traceLine(kLinkLevel, "bytesSent: ", bytesSent);
    // Client threads get the descriptor only after the handshake is out; any earlier, a frame
    // could go ahead of it or into the middle of it.
    openForSending();
    _isStarted = true;
    if (const std::shared_ptr<AppLink> link = _appLink.lock()) {
        const HalvexLinkId id = link->getId();
        link->getDispatchers().queueEvent(id, HALVEX_STATE_CHANGED_LINK_EVENT);
        // The queued call carries the id, not the link, so it does not keep the link alive.
        queueOnClientThread([id] { AppLink::dispatchLinkStarted(id); });
    }
    readNextBytes();
}

// Returns true if the error is one of the five that mean the connection has ended, after stopping
// the link. Otherwise it returns false and does nothing, leaving the error to the caller.
bool AppLink::Connection::handleConnectionStopped(const ErrorCode& error) {
    namespace errors = boost::asio::error;
    if (error != errors::eof && error != errors::connection_reset && error != errors::operation_aborted &&
        error != errors::connection_aborted && error != errors::broken_pipe)
        return false;
    traceLine(kLinkLevel, "Connection with ", _remoteAppName, " stopped with error \"", error, "\", ",
              error.message());
    // operation_aborted comes from this side closing or cancelling, so only an end caused
    // elsewhere is reported as a loss of unsent bytes.
    if (error != errors::operation_aborted && !_stopped)
        reportUndelivered();
    stopLink();
    return true;
}

// An ordinary end of connection is only traced, anything else is logged as an error, and the link
// is stopped either way. A refused connect, for example, is not among the ordinary ends and is
// logged with the prefix.
void AppLink::Connection::failed(const char* prefix, const ErrorCode& error) {
    if (handleConnectionStopped(error))
        return;
    LgLog::log(LgLog::Error, prefix + errorText(error));
    stopLink();
}

// The link is asked first, as it has its own state to update. With no link, or if stopConnection
// returns false, just the socket is closed: _stopped stays as it was and no event is queued.
void AppLink::Connection::stopLink() {
    const std::shared_ptr<AppLink> link = _appLink.lock();
    if (!link || !link->stopConnection(*this))
        closeSocket();
}

void AppLink::Connection::closeSocket() {
    // Under the send lock, so no client thread writes to the descriptor while it goes.
    std::lock_guard lock(_send.mutex);
    // Cleared even if the socket is already closed, so that send() returns Closed from now on.
    _send.fd = -1;
    ErrorCode ignored;
    if (!_socket->is_open())
        return;
    _socket->shutdown(Socket::shutdown_both, ignored);
    // Operations still pending complete with operation_aborted, which handleConnectionStopped
    // takes as an end made on this side.
    _socket->close(ignored);
}

// _stopped is set before anything is cancelled, so handlers that run afterwards find it. A
// repeated call finds the socket closed and does no harm to it, but with notify it queues the
// event again.
void AppLink::Connection::stop(bool notify) {
    TraceScope scope(kLinkLevel, "Corvane::AppLink::Connection::stop");
    _stopped = true;
    _startTimer.cancel();
    closeSocket();
    if (!notify)
        return;
    if (const std::shared_ptr<AppLink> link = _appLink.lock()) {
        traceLine(kLinkLevel, "Sending STOPPED event to local process.");
        link->getDispatchers().queueEvent(link->getId(), HALVEX_STATE_CHANGED_LINK_EVENT);
    }
}

} // namespace Corvane
