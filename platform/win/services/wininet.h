#pragma once
// WinINet's connectivity test. The machine's connection state is the host's to set (a test, or a person
// through the host); until it is set the machine counts as online through a configured LAN.

#include "platform/win/services/winservices_export.h"
#include "platform/win/wintypes.h"

// InternetGetConnectedState flags.
inline constexpr DWORD INTERNET_CONNECTION_MODEM = 0x01;
inline constexpr DWORD INTERNET_CONNECTION_LAN = 0x02;
inline constexpr DWORD INTERNET_CONNECTION_PROXY = 0x04;
inline constexpr DWORD INTERNET_RAS_INSTALLED = 0x10;
inline constexpr DWORD INTERNET_CONNECTION_OFFLINE = 0x20;
inline constexpr DWORD INTERNET_CONNECTION_CONFIGURED = 0x40;

// TRUE with the connection's flags in `flags` when the machine is connected; FALSE (flags still set) when
// not. `reserved` must be 0.
WINSERVICES_EXPORT BOOL InternetGetConnectedState(LPDWORD flags, DWORD reserved);

namespace ZarnSDK::Win {

// What InternetGetConnectedState answers from now on, from any thread.
WINSERVICES_EXPORT void SetInternetConnectedState(bool connected, DWORD flags);

} // namespace ZarnSDK::Win
