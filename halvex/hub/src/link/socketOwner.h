#pragma once
// Who holds the other end of a connection from this machine. The handshake names a process id
// without proof; /proc tells which socket the peer connected from (/proc/net/tcp6 and
// /proc/net/tcp) and which processes hold that socket among their open descriptors.

#include <boost/asio/ip/tcp.hpp>

#include <cstdint>

namespace Corvane {

enum class SocketOwner {
    Holder,    // the process holds the connecting socket and runs as this process's user
    NotHolder, // it does not hold the socket, or the socket cannot be found any more
    OtherUser, // it, or the socket, belongs to another user
};

// peerEnd is the connecting side's address and port, ourEnd the address and port it reached.
SocketOwner checkSocketOwner(int32_t processId, const boost::asio::ip::tcp::endpoint& peerEnd,
                             const boost::asio::ip::tcp::endpoint& ourEnd);

} // namespace Corvane
