#pragma once
// Bounds on what a peer can make this process hold. Process-wide; changed only by tests.

#include <atomic>
#include <chrono>
#include <cstdint>

namespace Corvane {

struct LinkSettings {
    // The largest data or feedback payload accepted from a peer; a larger announced size ends the
    // connection before any of it is read.
    static std::atomic<int64_t> maxReceivedMessageSize;
    // The most one link holds of what its client sent and its peer has not read yet: 32 MiB unless
    // changed. Past it, sending on that link fails until the peer reads; one frame is always taken
    // while nothing waits, whatever its size.
    static std::atomic<int64_t> maxUnsentBytes;
    // How long an accepted peer has to deliver its whole handshake.
    static std::atomic<int32_t> handshakeTimeLimitMs;
    // Pause before the link server accepts again after a failed accept.
    static std::atomic<int32_t> acceptRetryMs;
    // Pause between start attempts while a peer's port is not published yet.
    static std::atomic<int32_t> startRetryMs;
};

} // namespace Corvane
