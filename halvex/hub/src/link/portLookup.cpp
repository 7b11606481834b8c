// Finding a peer's link server: its published port, or the address and port it was given.

#include "halvex/hub/src/link/appLinkServer.h"
#include "halvex/hub/src/logging/lgLog.h"
#include "halvex/hub/src/logging/traceScope.h"
#include "halvex/hub/src/registry/appProcess.h"
#include "halvex/hub/src/registry/sharedMemory.h"

#include <boost/interprocess/mapped_region.hpp>

#include <optional>

namespace Corvane {

namespace {

namespace bip = boost::interprocess;

const LgTraceLevel* const kServerLevel = registerTraceLevel("AppLinkServer", __FILE__);

// The user a process runs as, or none when it has ended.
std::optional<uid_t> processOwner(int32_t processId) {
    struct stat status;
    if (::stat(("/proc/" + std::to_string(processId)).c_str(), &status) != 0)
        return std::nullopt;
    return status.st_uid;
}

// The published port of a peer on this machine, or the lookup result that says why there is none.
int readPublishedPort(const std::string& appName, int32_t processId, uint16_t& port) {
    const std::string sharedMemoryName = makePortSharedMemoryName(appName, processId);
    traceLine(kServerLevel, "sharedMemoryName: ", sharedMemoryName);
    std::optional<SharedMemoryObject> object;
    try {
        object.emplace(bip::open_only, sharedMemoryName.c_str(), bip::read_only);
    } catch (const std::exception& error) {
        traceLine(kServerLevel, "Opening shared memory failed: ", error.what());
        return AppLinkServer::kNotYet;
    }
    // Anyone can create an object of that name; only the peer's own user may tell its port, and
    // only through an object that nobody else could have written.
    const std::optional<struct stat> status = sharedMemoryStatus(*object);
    const char* refusal = nullptr;
    if (!status || status->st_uid != processOwner(processId))
        refusal = "it does not belong to the user of the remote process";
    else if ((status->st_mode & (S_IRWXG | S_IRWXO)) != 0)
        refusal = "it is open to other users";
    if (refusal) {
        LgLog::log(LgLog::Error, "Port object \"" + sharedMemoryName + "\" of application \"" + appName +
                                     "\" refused: " + refusal + ".");
        return AppLinkServer::kUnreachable;
    }
    bip::offset_t size = 0;
    if (!object->get_size(size)) {
        traceLine(kServerLevel, "Problem accessing shared memory size to read server port number.");
        return AppLinkServer::kNotYet;
    }
    if (size != 2) {
        traceLine(kServerLevel, "Shared memory size different than server port number size.");
        return AppLinkServer::kNotYet;
    }
    try {
        const bip::mapped_region view(*object, bip::read_only);
        const auto* bytes = static_cast<const uint8_t*>(view.get_address());
        port = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
    } catch (const std::exception& error) {
        traceLine(kServerLevel, "Mapping shared memory failed: ", error.what());
        return AppLinkServer::kNotYet;
    }
    return AppLinkServer::kFound;
}

} // namespace

std::string makePortSharedMemoryName(const std::string& appName, int32_t processId) {
    return "halvex-" + appName + "-" + std::to_string(processId);
}

int AppLinkServer::getRemoteAppEndPointInfo(const std::string& appName, int32_t remoteAppProcessId,
                                            const std::string& address, uint16_t port, Endpoint& first,
                                            Endpoint& second) {
    TraceScope scope(kServerLevel, "Corvane::AppLinkServer::getRemoteAppEndPointInfo");
    traceLine(kServerLevel, "remoteAppProcessId: ", remoteAppProcessId);
    namespace ip = boost::asio::ip;
    if (address.empty()) {
        if (!AppProcess::isProcessRunning(remoteAppProcessId)) {
            traceLine(kServerLevel, "Remote process not running.  Cannot find endpoint.");
            return kUnreachable;
        }
        if (const int result = readPublishedPort(appName, remoteAppProcessId, port); result != kFound)
            return result;
    }
    traceLine(kServerLevel, "Server port: ", port);
    if (address.empty()) {
        first = Endpoint(ip::address_v6::loopback(), port);
        second = Endpoint(ip::address_v4::loopback(), port);
        return kFound;
    }
    boost::system::error_code error;
    const ip::address parsed = ip::make_address(address, error); // numeric only: names are not resolved
    if (error) {
        traceLine(kServerLevel, "Failed to initialize listening port ", port);
        return kUnreachable;
    }
    first = Endpoint(parsed, port);
    second.port(port);
    return kFound;
}

} // namespace Corvane
