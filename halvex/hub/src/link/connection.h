#pragma once
// One TCP connection between this process and a linked peer. The initiating side finds the peer's
// port, connects and writes the handshake; the accepting side reads and checks the handshake and
// joins the connection to a link. Then both sides exchange frames. Everything but the few flags
// that client threads read runs on the I/O thread.

#include "halvex/hub/src/link/appLink.h"
#include "halvex/hub/src/link/wireFormat.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/streambuf.hpp>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>

namespace Corvane {

class AppLink::Connection : public std::enable_shared_from_this<Connection>,
                            private wire::FrameDecoder::Sink {
public:
    using Socket = boost::asio::ip::tcp::socket;
    using Endpoint = boost::asio::ip::tcp::endpoint;
    using ErrorCode = boost::system::error_code;

    // Accepting side, over a socket the link server accepted.
    explicit Connection(std::shared_ptr<Socket> socket);
    // Initiating side, for a link.
    Connection(const std::shared_ptr<AppLink>& link, std::string remoteAppName);
    virtual ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool isStarted() const { return _isStarted.load(); }
    bool isInitiator() const { return _isInitiator; }
    // Set before the connection is handed to a link, then never changed.
    const std::string& remoteAppName() const { return _remoteAppName; }
    boost::asio::any_io_executor executor() { return _socket->get_executor(); }

    // Initiating side: start attempts until the deadline (none for a negative timeout).
    void start(int32_t timeoutMs);
    // Accepting side: reads the handshake, within a time limit and a size limit.
    void waitForHandshake();
    // The peer's address is not a loopback one (v4-mapped loopback counts as loopback).
    bool isRemoteSideOnNetwork();

    void sendEvent(int32_t event);
    void sendDataMessage(std::shared_ptr<const std::vector<uint8_t>> frame);
    // Closes the socket; with notify, tells the link's client that the link stopped.
    void stop(bool notify);

private:
    struct Outgoing {
        std::array<uint8_t, wire::kHeaderSize> event{};
        std::shared_ptr<const std::vector<uint8_t>> frame; // empty for an event
        boost::asio::const_buffer bytes() const {
            return frame ? boost::asio::buffer(*frame) : boost::asio::buffer(event);
        }
    };

    void scheduleStart(int32_t delayMs);
    void handleStartTimeout(const ErrorCode& error);
    void connectTo(const Endpoint& endpoint, const Endpoint& fallback);
    void handleConnectionToRemoteServer(const Endpoint& fallback, const ErrorCode& error);
    void handleHandshakeSent(const ErrorCode& error, size_t bytesSent);

    void readHandshake(const ErrorCode& error, size_t lineLength);
    void checkHandshakeEnd(const ErrorCode& error, int32_t processId);
    void acceptHandshake(int32_t processId);
    void handshakeFailed(const std::string& text);

    // True for the errors that mean the connection has ended; the link is stopped then.
    bool handleConnectionStopped(const ErrorCode& error);
    // Ends the link after a failure that is logged with its prefix, unless it only means the end.
    void failed(const char* prefix, const ErrorCode& error);
    // Stops the link while this is its connection; else just closes this connection.
    void stopLink();
    void closeSocket();

    void queuePending(Outgoing outgoing);
    void sendPendingMessages();
    void handleMessagesSent(const ErrorCode& error, size_t bytesSent, size_t count);

    void readNextBytes();
    void handleBytesRead(const ErrorCode& error, size_t bytesReceived);
    // Runs one decoding step; when the stream cannot be read on, logs why and stops the link.
    bool decode(const std::function<bool()>& step);
    void onEvent(int32_t event) override;
    void onUnknownEvent(int32_t event) override;
    void onMessage(int32_t type, std::shared_ptr<wire::Bytes> body) override;

    std::weak_ptr<AppLink> _appLink;
    const bool _isInitiator;
    std::atomic<bool> _isStarted{false};
    std::string _remoteAppName;
    std::shared_ptr<Socket> _socket;
    // Paces the start attempts; on the accepting side it bounds the handshake.
    boost::asio::steady_timer _startTimer;
    std::optional<std::chrono::steady_clock::time_point> _startDeadline;
    bool _stopped = false;
    bool _handshakeExpired = false;
    std::deque<Outgoing> _pendingMessages;
    size_t _messagesInFlight = 0;
    std::vector<boost::asio::const_buffer> _gathered;
    boost::asio::streambuf _handshakeBuffer{wire::kMaxHandshakeLine};
    wire::FrameDecoder _decoder;
};

} // namespace Corvane
