#pragma once
// The link server of this process: a TCP listener that peers open links through, with its port
// published in named shared memory ("halvex-<application>-<process id>") for peers on this machine.

#include "halvex/hub/src/link/ioService.h"

#include <boost/asio/ip/tcp.hpp>

#include <functional>
#include <memory>
#include <string>

namespace Corvane {

class AppLinkServer {
public:
    using Socket = boost::asio::ip::tcp::socket;
    using ConnectionHandler = std::function<void(std::shared_ptr<Socket>)>;
    using Endpoint = boost::asio::ip::tcp::endpoint;

    enum LookupResult { kFound = 0, kNotYet = 1, kUnreachable = 2 };

    // Port 0 listens on loopback at a port the system picks; any other port on every interface.
    // Starting a running server changes nothing and answers true.
    static bool start(ConnectionHandler handler, IoService& ioService, uint16_t port);
    static void stop();
    static bool isRunning();

    // The endpoints of a peer's server: for a peer on this machine (empty address) its published
    // port on [::1] first and 127.0.0.1 second; else the given address and port first.
    static int getRemoteAppEndPointInfo(const std::string& appName, int32_t remoteAppProcessId,
                                        const std::string& address, uint16_t port, Endpoint& first,
                                        Endpoint& second);
};

std::string makePortSharedMemoryName(const std::string& appName, int32_t processId);

} // namespace Corvane
