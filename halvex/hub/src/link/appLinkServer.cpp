// The listening side: the acceptor, its accept loop and the port it publishes.

#include "halvex/hub/src/link/appLinkServer.h"

#include "halvex/hub/src/link/errorText.h"
#include "halvex/hub/src/link/linkSettings.h"
#include "halvex/hub/src/logging/lgLog.h"
#include "halvex/hub/src/logging/traceScope.h"
#include "halvex/hub/src/registry/childIdHolder.h"
#include "halvex/hub/src/registry/sharedMemory.h"

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/interprocess/mapped_region.hpp>

#include <cstring>
#include <mutex>

namespace Corvane {

namespace {

namespace bip = boost::interprocess;
using boost::asio::ip::tcp;

// Runs at most one listening server per process and tells other processes its port through a
// shared memory object named after the application and process id. Starting opens the acceptor,
// publishes the port and sets the first accept pending; after that each completion hands over its
// socket and arms the next accept. Pending handlers hold a reference to the server, so it outlives
// its removal from the static instance, which one mutex guards. A stop takes that instance away at
// once and posts the closing, while a loop that ends by itself cleans up and logs.
const LgTraceLevel* const kServerLevel = registerTraceLevel("AppLinkServer", __FILE__);

// Each step throws system_error on failure, and the unique_ptr then closes what was opened. The
// address-reuse option has to be set before bind, which is the call it affects.
std::unique_ptr<tcp::acceptor> openAcceptor(IoService& ioService, const tcp::endpoint& endpoint) {
    auto acceptor = std::make_unique<tcp::acceptor>(ioService);
    acceptor->open(endpoint.protocol());
    acceptor->set_option(tcp::acceptor::reuse_address(true));
    acceptor->bind(endpoint);
    acceptor->listen(boost::asio::socket_base::max_listen_connections);
    return acceptor;
}

// Port 0: loopback only, at a port the system picks. Any other port: every interface.
std::unique_ptr<tcp::acceptor> createAcceptor(IoService& ioService, uint16_t port) {
    TraceScope scope(kServerLevel, "Corvane::createAcceptor");
    traceLine(kServerLevel, "port: ", port);
    namespace ip = boost::asio::ip;
    // Whatever goes wrong with IPv6 leads to the IPv4 attempt, not just a missing protocol. A port
    // already in use is therefore tried twice, and the caller sees the second error.
    try {
        return openAcceptor(ioService, tcp::endpoint(port ? ip::address(ip::address_v6::any())
                                                          : ip::address(ip::address_v6::loopback()),
                                                     port));
    } catch (const boost::system::system_error& error) {
        traceLine(kServerLevel, "Could not create acceptor using IPv6.  Error: ", error.code(), ", ",
                  error.code().message());
        traceLine(kServerLevel, "Will retry using IPv4.");
    }
    try {
        return openAcceptor(ioService, tcp::endpoint(port ? ip::address(ip::address_v4::any())
                                                          : ip::address(ip::address_v4::loopback()),
                                                     port));
    } catch (const boost::system::system_error& error) {
        traceLine(kServerLevel, "Could not create acceptor using IPv4.  Error: ", error.code(), ", ",
                  error.code().message());
        traceLine(kServerLevel, "Rethrowing.");
        throw;
    }
}

// For traces only: a failed size query becomes the word "error" instead of an exception.
std::string sizeText(const SharedMemoryObject& object) {
    bip::offset_t size = 0;
    return object.get_size(size) ? std::to_string(size) : "error";
}

// Has to be owned by a shared_ptr, because the asynchronous handlers use shared_from_this. That
// does not work inside a constructor, so the constructor only opens the acceptor and publishPort
// arms the first accept.
class LinkServer : public std::enable_shared_from_this<LinkServer> {
public:
    LinkServer(AppLinkServer::ConnectionHandler handler, IoService& ioService, uint16_t port)
        : _connectionHandler(std::move(handler)), _acceptor(createAcceptor(ioService, port)),
          _retryTimer(ioService), _sharedMemoryName(makePortSharedMemoryName(
                                      AppProcess::getLocalAppName(), AppProcess::getLocalAppProcessId())) {}

    static bool start(AppLinkServer::ConnectionHandler handler, IoService& ioService, uint16_t port);
    static void stop();
    static bool isRunning() {
        std::lock_guard lock(s_mutex);
        return s_instance != nullptr;
    }

private:
    void publishPort();
    void asyncWaitForConnection();
    void handleAccept(const std::shared_ptr<tcp::socket>& socket, const boost::system::error_code& error);
    // After an error with the acceptor still open (out of descriptors or memory, a peer gone
    // before it was taken): accepting goes on after a pause.
    void retryAccept(const boost::system::error_code& error);
    // The acceptor was closed: unless a stop did that, the server is no longer running.
    void acceptLoopEnded(const boost::system::error_code& error);
    void stopAcceptor();

    AppLinkServer::ConnectionHandler _connectionHandler;
    std::unique_ptr<tcp::acceptor> _acceptor;
    boost::asio::steady_timer _retryTimer;
    bool _acceptFailing = false; // one log line per run of failed accepts
    std::string _sharedMemoryName;

    static std::mutex s_mutex; // start, stop and isRunning may come from any client thread
    // Null while no server runs; set at the end of a successful start, emptied by stop or by an
    // accept loop that ended by itself.
    static std::shared_ptr<LinkServer> s_instance;
};

std::mutex LinkServer::s_mutex;
std::shared_ptr<LinkServer> LinkServer::s_instance;

// With a server already running the answer is true and the new handler and port are not used.
// Otherwise true means listening as asked: any port for 0, exactly 5000 for 5000. Failures to open
// the acceptor or to publish the port come out as exceptions.
bool LinkServer::start(AppLinkServer::ConnectionHandler handler, IoService& ioService, uint16_t port) {
    TraceScope scope(kServerLevel, "Corvane::LinkServer::start");
    // Held to the end of the function: if the accept loop fails at once on the I/O thread,
    // acceptLoopEnded waits here and then finds s_instance already set.
    std::lock_guard lock(s_mutex);
    if (s_instance) {
        traceLine(kServerLevel, "Already started.");
        return true;
    }
    auto server = std::make_shared<LinkServer>(std::move(handler), ioService, port);
    traceLine(kServerLevel, "_instance->_sharedMemoryName: ", server->_sharedMemoryName);
    try {
        server->publishPort();
    } catch (...) {
        // An accept may already be pending when publishing fails, so the acceptor is closed on its
        // own executor. The captured reference keeps the server alive until then.
        boost::asio::post(server->_acceptor->get_executor(), [server] { server->stopAcceptor(); });
        throw;
    }
    s_instance = server;
    const uint16_t listening = server->_acceptor->local_endpoint().port();
    return port == 0 || listening == port;
}

// The port goes into the object at 4 bytes; the object is cut to 2 bytes, the size readers wait
// for, only once an accept is pending.
void LinkServer::publishPort() {
    // An object left under the same name would make the create_only below throw.
    if (!SharedMemoryObject::remove(_sharedMemoryName.c_str()))
        traceLine(kServerLevel,
                  "Shared memory did not already exist (normal), or could not be deleted (error).");
    SharedMemoryObject object(bip::create_only, _sharedMemoryName.c_str(), bip::read_write,
                              ownerOnlyPermissions());
    traceLine(kServerLevel, "sharedMem.get_mode(): ", object.get_mode());
    traceLine(kServerLevel, "Shared memory size after creation: ", sizeText(object));
    const uint16_t port = _acceptor->local_endpoint().port();
    try {
        // A new object has size 0 and cannot be mapped until it is given some length.
        object.truncate(4);
        {
            // The inner block ends the mapping before the object is cut to its final size.
            bip::mapped_region view(object, bip::read_write);
            // Low byte first, whatever the machine's own order: port 5000 is 0x1388 and is stored
            // as 0x88, 0x13.
            const uint8_t bytes[2] = {static_cast<uint8_t>(port & 0xff), static_cast<uint8_t>(port >> 8)};
            std::memcpy(view.get_address(), bytes, sizeof bytes);
            view.flush();
        }
        traceLine(kServerLevel, "Shared memory size after writing: ", sizeText(object));
        asyncWaitForConnection();
        object.truncate(2);
        traceLine(kServerLevel, "Shared memory size after truncating: ", sizeText(object));
    } catch (...) {
        // Leaves no half-written object for readers; start then closes the acceptor.
        SharedMemoryObject::remove(_sharedMemoryName.c_str());
        throw;
    }
}

void LinkServer::stop() {
    TraceScope scope(kServerLevel, "Corvane::LinkServer::stop");
    std::shared_ptr<LinkServer> stopping;
    {
        std::lock_guard lock(s_mutex);
        // Once the instance is moved out, a second stop finds null, and acceptLoopEnded sees that
        // this server is no longer the current one and stays silent.
        stopping = std::move(s_instance);
    }
    if (!stopping) {
        traceLine(kServerLevel, "Already stopped.");
        return;
    }
    traceLine(kServerLevel, "Removing shared memory ", stopping->_sharedMemoryName);
    // Removed on the calling thread, before the acceptor closes, so new readers stop finding the
    // port straight away.
    const bool removed = SharedMemoryObject::remove(stopping->_sharedMemoryName.c_str());
    traceLine(kServerLevel, "success: ", removed ? 1 : 0);
    // The posted call takes the last reference along, as a connection's start does.
    const boost::asio::any_io_executor executor = stopping->_acceptor->get_executor();
    // An acceptor must not be used from two threads at once, so closing it is left to its own
    // executor, where the accept handlers run.
    boost::asio::post(executor, [stopping = std::move(stopping)] { stopping->stopAcceptor(); });
}

void LinkServer::asyncWaitForConnection() {
    TraceScope scope(kServerLevel, "Corvane::LinkServer::asyncWaitForConnection");
    traceLine(kServerLevel, "Waiting to accept remote app connections.");
    // Each accept needs a fresh socket; the handler shares ownership of it, so it lives until the
    // accept completes.
    auto socket = std::make_shared<tcp::socket>(_acceptor->get_executor());
    _acceptor->async_accept(*socket,
                            [self = shared_from_this(), socket](const boost::system::error_code& error) {
                                self->handleAccept(socket, error);
                            });
}

void LinkServer::handleAccept(const std::shared_ptr<tcp::socket>& socket,
                              const boost::system::error_code& error) {
    TraceScope scope(kServerLevel, "Corvane::LinkServer::handleAccept");
    if (error) {
        traceLine(kServerLevel, "Error while waiting for connection: ", error, ", ", error.message());
        // An aborted accept or a closed acceptor ends the loop; with the acceptor still open, the
        // error is taken as passing and accepting is tried again.
        if (error == boost::asio::error::operation_aborted || !_acceptor->is_open())
            acceptLoopEnded(error);
        else
            retryAccept(error);
        return;
    }
    if (_acceptFailing) {
        traceLine(kServerLevel, "Accepting connections again.");
        // Cleared so that the next run of failures gets a log line of its own.
        _acceptFailing = false;
    }
    boost::system::error_code ignored;
    // The peer may have gone already; the overload with an error code does not throw for that.
    traceLine(kServerLevel, "Remote address: ", socket->remote_endpoint(ignored));
    // One peer that cannot be served must not stop the server for the others.
    try {
        _connectionHandler(socket);
    } catch (const std::exception& failure) {
        LgLog::log(LgLog::Error,
                   std::string("Corvane::LinkServer::handleAccept received exception: ") + failure.what());
    }
    // Armed only after the handler returns, so a handler that blocks would hold up all further
    // connections.
    asyncWaitForConnection();
}

void LinkServer::retryAccept(const boost::system::error_code& error) {
    if (!_acceptFailing)
        LgLog::log(LgLog::Error,
                   "The link server could not accept a connection and tries again: " + errorText(error));
    _acceptFailing = true;
    // Read at each failure, so a changed setting applies from the next pause. Without a pause, a
    // lasting shortage of descriptors would make the loop spin.
    _retryTimer.expires_after(std::chrono::milliseconds(LinkSettings::acceptRetryMs.load()));
    _retryTimer.async_wait([self = shared_from_this()](const boost::system::error_code& cancelled) {
        // Cancelling does not reach a wait that has already expired and is queued, so the acceptor
        // is checked as well.
        if (!cancelled && self->_acceptor->is_open())
            self->asyncWaitForConnection();
        else
            self->acceptLoopEnded(boost::asio::error::operation_aborted);
    });
}

void LinkServer::acceptLoopEnded(const boost::system::error_code& error) {
    {
        std::lock_guard lock(s_mutex);
        // After a stop the instance is null or a newer server, and neither may be reset here.
        if (s_instance.get() != this)
            return; // stopped: the stop said so already
        // Does not destroy this object, since the running handler still holds a reference.
        s_instance.reset();
    }
    // Reached only by the current server. A newer one in this process would use the same name, and
    // removing the object then would take away its port.
    SharedMemoryObject::remove(_sharedMemoryName.c_str());
    LgLog::log(LgLog::Error, "The link server stopped accepting connections: " + errorText(error));
}

void LinkServer::stopAcceptor() {
    TraceScope scope(kServerLevel, "Corvane::LinkServer::stopAcceptor");
    boost::system::error_code ignored;
    traceLine(kServerLevel, "Closing acceptor.");
    // Closing completes a pending accept with operation_aborted, which leads to acceptLoopEnded
    // and lets go of the handler's reference.
    _acceptor->close(ignored);
    traceLine(kServerLevel, "Cancelling acceptor.");
    _acceptor->cancel(ignored);
    // Ends a pause between retries, so the waiting handler gives up instead of arming another
    // accept.
    _retryTimer.cancel();
}

} // namespace

// The child's id is written for the parent only after a successful start, so the port object is
// already published by then. If start returns false or throws, nothing is written.
bool AppLinkServer::start(ConnectionHandler handler, IoService& ioService, uint16_t port) {
    TraceScope scope(kServerLevel, "Corvane::AppLinkServer::start");
    const bool started = LinkServer::start(std::move(handler), ioService, port);
    if (started)
        AppProcess::ChildIdHolder::writeIdForParent();
    return started;
}

void AppLinkServer::stop() {
    TraceScope scope(kServerLevel, "Corvane::AppLinkServer::stop");
    LinkServer::stop();
}

bool AppLinkServer::isRunning() {
    return LinkServer::isRunning();
}

} // namespace Corvane
