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
#include <mutex>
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

    // What a send from a client thread came to.
    enum class SendResult { Sent, Refused, Closed };
    struct SendOutcome {
        SendResult result = SendResult::Sent;
        bool firstRefusal = false; // the first refusal since the queue last ran empty
        size_t unsent = 0;         // bytes waiting when refused
    };
    // One frame: the 8 header bytes, then size payload bytes. When nothing waits before it and it
    // answers the peer or follows a pause, it is written at once on the calling thread, and only
    // what the socket does not take is copied. Otherwise a copy joins the queue that the I/O thread
    // writes, so a burst of frames travels in few writes. Refused while the queue holds more than
    // LinkSettings::maxUnsentBytes.
    SendOutcome send(const std::array<uint8_t, wire::kHeaderSize>& header, const void* payload, size_t size);

    // Closes the socket; with notify, tells the link's client that the link stopped.
    void stop(bool notify);

private:
    using Outgoing = wire::PendingFrame;
    // First in, first out. Appending leaves every queued entry where it is, so a write under way
    // keeps pointing at the right bytes while client threads add frames.
    class OutgoingQueue {
    public:
        bool empty() const { return m_entries.empty(); }
        size_t size() const { return m_entries.size(); }
        const Outgoing& front() const { return m_entries.front(); }
        auto begin() const { return m_entries.begin(); }
        auto end() const { return m_entries.end(); }
        void push(Outgoing outgoing) { m_entries.push_back(std::move(outgoing)); }
        void pop(size_t count) {
            m_entries.erase(m_entries.begin(), m_entries.begin() + static_cast<std::ptrdiff_t>(count));
        }

    private:
        std::deque<Outgoing> m_entries;
    };
    // Shared by client threads, which write directly while it is empty, and the I/O thread.
    struct SendQueue {
        std::mutex mutex;
        int fd = -1; // the socket's, from the handshake until the socket is closed
        OutgoingQueue frames;
        size_t unsent = 0;    // bytes queued, and reserved by senders still copying
        bool writing = false; // the I/O thread owns the queue: a write is under way or posted
        bool refusing = false;
        std::chrono::steady_clock::time_point lastSend{};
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
    // Why a local peer's claimed process id is not believed, or null when it holds.
    const char* refuseClaim(int32_t processId);

    // True for the errors that mean the connection has ended; the link is stopped then.
    bool handleConnectionStopped(const ErrorCode& error);
    // Ends the link after a failure that is logged with its prefix, unless it only means the end.
    void failed(const char* prefix, const ErrorCode& error);
    // Stops the link while this is its connection; else just closes this connection.
    void stopLink();
    void closeSocket();
    // "Link N to "name"" for the client's log.
    std::string describe() const;
    // Tells the client when the peer ended the connection while frames were still unsent.
    void reportUndelivered();

    // Frames can be written from the calling thread from now on.
    void openForSending();
    void writeQueued();
    void handleQueuedWritten(const ErrorCode& error, size_t bytesSent, size_t count);

    void readNextBytes();
    // intoDecoder: the read went to the decoder's space (staging or body), else to the read-ahead;
    // room is how much the read was given.
    void handleBytesRead(const ErrorCode& error, size_t bytesReceived, bool intoDecoder, size_t room);
    // Logs why the stream cannot be read on and stops the link; false.
    bool unreadable(const std::string& why);
    void onEvent(int32_t event) override;
    void onUnknownEvent(int32_t event) override;
    void onMessage(int32_t type, std::shared_ptr<wire::ByteBlock> body) override;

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
    bool _undeliveredReported = false;
    SendQueue _send;
    // Set when a frame arrived: a send after it answers the peer and is written at once.
    std::atomic<bool> _heard{false};
    std::unique_ptr<boost::asio::streambuf> _handshakeBuffer; // while the handshake is read
    // Where an idle connection's next read lands; after a read that filled its room, reads go on
    // into the decoder's staging space, taken only for that.
    std::array<uint8_t, 256> _readAhead{};
    bool _readingOn = false;
    wire::FrameDecoder _decoder;
};

} // namespace Corvane
