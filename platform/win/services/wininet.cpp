/*
 * Answers the connectivity query from two process-wide atomics: the setter overwrites both, the
 * query reads them without a lock, and a nonzero reserved argument yields FALSE whatever the
 * state.
 */
#include "platform/win/services/wininet.h"

#include <atomic>

namespace {

std::atomic<bool> g_connected{true};
std::atomic<DWORD> g_flags{INTERNET_CONNECTION_LAN | INTERNET_CONNECTION_CONFIGURED};

} // namespace

BOOL InternetGetConnectedState(LPDWORD flags, DWORD reserved) {
    if (flags)
        *flags = g_flags.load();
    return reserved == 0 && g_connected.load() ? TRUE : FALSE;
}

namespace ZarnSDK::Win {

void SetInternetConnectedState(bool connected, DWORD flags) {
    g_flags.store(flags);
    g_connected.store(connected);
}

} // namespace ZarnSDK::Win
