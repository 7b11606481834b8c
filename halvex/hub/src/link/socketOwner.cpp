/*
 * Decides whether a given process really holds the socket a local peer connected from.
 * checkSocketOwner reads the process's user ids, finds the socket's row in the kernel's TCP
 * tables, compares the users and last scans the process's open descriptors for the socket's inode.
 * Endpoints from Asio and from the table text are both turned into ProcEndpoint, so that they can
 * be compared byte by byte. A step that finds nothing makes the answer NotHolder.
 */
#include "halvex/hub/src/link/socketOwner.h"

#include <dirent.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

namespace Corvane {

namespace {

using boost::asio::ip::tcp;

// An address and port as /proc/net/tcp{,6} write them: each 32-bit word of the address in hex in
// the machine's byte order, then the port in hex.
struct ProcEndpoint {
    std::array<uint8_t, 16> address{};
    // 4 for IPv4 or 16 for IPv6, and part of the comparison, so an IPv4 address never equals its
    // v4-mapped IPv6 form.
    size_t addressSize = 0;
    uint16_t port = 0;
    bool operator==(const ProcEndpoint& other) const {
        return addressSize == other.addressSize && port == other.port &&
               std::memcmp(address.data(), other.address.data(), addressSize) == 0;
    }
};

std::optional<ProcEndpoint> parseProcEndpoint(std::string_view text) {
    const size_t colon = text.find(':');
    // Eight hex digits make the 4 bytes of an IPv4 address, 32 the 16 bytes of an IPv6 one.
    if (colon == std::string_view::npos || (colon != 8 && colon != 32))
        return std::nullopt;
    ProcEndpoint endpoint;
    endpoint.addressSize = colon / 2;
    for (size_t word = 0; word < colon / 8; ++word) {
        uint32_t value = 0;
        const char* first = text.data() + word * 8;
        if (std::from_chars(first, first + 8, value, 16).ptr != first + 8)
            return std::nullopt;
        std::memcpy(endpoint.address.data() + word * 4, &value, 4);
    }
    const std::string_view port = text.substr(colon + 1);
    if (std::from_chars(port.data(), port.data() + port.size(), endpoint.port, 16).ptr !=
        port.data() + port.size())
        return std::nullopt;
    return endpoint;
}

// Asio gives the bytes in network order, the same order parseProcEndpoint ends up with. An IPv6
// scope id is not carried over, so it plays no part in the match.
ProcEndpoint toProcEndpoint(const boost::asio::ip::address& address, uint16_t port) {
    ProcEndpoint endpoint;
    endpoint.port = port;
    if (address.is_v4()) {
        const auto bytes = address.to_v4().to_bytes();
        std::memcpy(endpoint.address.data(), bytes.data(), bytes.size());
        endpoint.addressSize = bytes.size();
    } else {
        const auto bytes = address.to_v6().to_bytes();
        std::memcpy(endpoint.address.data(), bytes.data(), bytes.size());
        endpoint.addressSize = bytes.size();
    }
    return endpoint;
}

struct SocketEntry {
    uid_t uid = 0;
    unsigned long inode = 0;
};

// The socket whose own end is `local` and whose other end is `remote`, from one of the tables.
std::optional<SocketEntry> findSocket(const char* table, const ProcEndpoint& local,
                                      const ProcEndpoint& remote) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line); // the column titles
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, localText, remoteText, state, queues, timer, retransmits;
        SocketEntry entry;
        // The two queue sizes are joined by a colon in each row, as are the two timer values, so
        // each pair reads as one token. That makes the user id the eighth token and the inode the
        // tenth.
        if (!(fields >> slot >> localText >> remoteText >> state >> queues >> timer >> retransmits >>
              entry.uid))
            continue;
        std::string timeout;
        if (!(fields >> timeout >> entry.inode))
            continue;
        const std::optional<ProcEndpoint> ownEnd = parseProcEndpoint(localText);
        const std::optional<ProcEndpoint> otherEnd = parseProcEndpoint(remoteText);
        // A connection within this machine has a row for each end, with the addresses swapped.
        // Matching both ends in this order picks the peer's socket and not our own.
        if (ownEnd && otherEnd && *ownEnd == local && *otherEnd == remote)
            return entry;
    }
    return std::nullopt;
}

// An IPv6 peer reaching an IPv4 listener cannot happen, but an IPv4 socket reaching a listener on
// every interface shows as a v4-mapped address here and as plain IPv4 in /proc/net/tcp.
std::optional<SocketEntry> findConnectingSocket(const tcp::endpoint& peerEnd, const tcp::endpoint& ourEnd) {
    const boost::asio::ip::address peer = peerEnd.address(), ours = ourEnd.address();
    if (peer.is_v4())
        return findSocket("/proc/net/tcp", toProcEndpoint(peer, peerEnd.port()),
                          toProcEndpoint(ours, ourEnd.port()));
    // Tried first even for a v4-mapped peer, since an IPv6 socket can itself connect to an IPv4
    // address and is then listed here.
    if (auto found = findSocket("/proc/net/tcp6", toProcEndpoint(peer, peerEnd.port()),
                                toProcEndpoint(ours, ourEnd.port())))
        return found;
    // The is_v6 test must come before to_v6, which throws for an IPv4 address.
    if (!peer.to_v6().is_v4_mapped() || !ours.is_v6() || !ours.to_v6().is_v4_mapped())
        return std::nullopt;
    using boost::asio::ip::make_address_v4;
    using boost::asio::ip::v4_mapped;
    return findSocket("/proc/net/tcp",
                      toProcEndpoint(make_address_v4(v4_mapped, peer.to_v6()), peerEnd.port()),
                      toProcEndpoint(make_address_v4(v4_mapped, ours.to_v6()), ourEnd.port()));
}

// The real and effective user ids from /proc/<pid>/status; the owner of /proc/<pid> would not do,
// since a process that changed its user shows as root's there.
std::optional<std::pair<uid_t, uid_t>> processUsers(int32_t processId) {
    std::ifstream in("/proc/" + std::to_string(processId) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("Uid:", 0) != 0)
            continue;
        // The line goes on with the saved and file-system ids; only the first two numbers are
        // used.
        std::istringstream fields(line.substr(4));
        uid_t real, effective;
        if (fields >> real >> effective)
            return std::pair{real, effective};
        return std::nullopt;
    }
    return std::nullopt;
}

bool holdsSocket(int32_t processId, unsigned long inode) {
    const std::string folder = "/proc/" + std::to_string(processId) + "/fd";
    // Opening fails when the process has ended or its descriptors may not be listed; both count as
    // not holding the socket.
    std::unique_ptr<DIR, int (*)(DIR*)> descriptors(::opendir(folder.c_str()), &::closedir);
    if (!descriptors)
        return false;
    const std::string wanted = "socket:[" + std::to_string(inode) + "]";
    // Long enough for "socket:[", an inode of up to 20 digits and "]". A longer target is cut to
    // 64 bytes and so cannot have the wanted length.
    char target[64];
    while (const dirent* entry = ::readdir(descriptors.get())) {
        if (entry->d_name[0] == '.')
            continue;
        const ssize_t length = ::readlinkat(::dirfd(descriptors.get()), entry->d_name, target, sizeof target);
        // readlinkat adds no NUL and returns -1 for a descriptor closed meanwhile. Testing the
        // length first rules that out before the text is compared.
        if (length == static_cast<ssize_t>(wanted.size()) &&
            wanted.compare(0, wanted.size(), target, length) == 0)
            return true;
    }
    return false;
}

} // namespace

// The users are compared before the descriptors are scanned, so OtherUser wins over NotHolder once
// the socket is found. Holder does not mean sole holder: a child that inherited the descriptor
// passes as well.
SocketOwner checkSocketOwner(int32_t processId, const tcp::endpoint& peerEnd, const tcp::endpoint& ourEnd) {
    // Zero and negative ids, such as the registry's markers and temporary ids, name no process.
    if (processId <= 0)
        return SocketOwner::NotHolder;
    const std::optional<std::pair<uid_t, uid_t>> users = processUsers(processId);
    if (!users)
        return SocketOwner::NotHolder;
    const std::optional<SocketEntry> socket = findConnectingSocket(peerEnd, ourEnd);
    // An orphaned socket (its last holder closed it) shows inode 0.
    if (!socket || socket->inode == 0)
        return SocketOwner::NotHolder;
    const uid_t ours = ::geteuid();
    // Both ids must match: a set-user-id program started by our user has our real id but another
    // effective one, and is refused.
    if (users->first != ours || users->second != ours || socket->uid != ours)
        return SocketOwner::OtherUser;
    return holdsSocket(processId, socket->inode) ? SocketOwner::Holder : SocketOwner::NotHolder;
}

} // namespace Corvane
