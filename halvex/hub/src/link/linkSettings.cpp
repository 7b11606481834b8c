/*
 * Defines the process-wide link limits and their defaults, such as 1 GiB per received message, as
 * atomics readable from any thread.
 */
#include "halvex/hub/src/link/linkSettings.h"

namespace Corvane {

std::atomic<int64_t> LinkSettings::maxReceivedMessageSize{int64_t{1} << 30};
std::atomic<int64_t> LinkSettings::maxUnsentBytes{int64_t{32} << 20};
std::atomic<int32_t> LinkSettings::handshakeTimeLimitMs{10000};
std::atomic<int32_t> LinkSettings::acceptRetryMs{100};
std::atomic<int32_t> LinkSettings::startRetryMs{1000};

} // namespace Corvane
