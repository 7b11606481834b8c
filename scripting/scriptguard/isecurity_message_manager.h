#pragma once
// The process's security message log and its "Security Messages" window. Messages may be added from
// any thread; the window is worked on the log's owner thread (the host's main thread).

#include "platform/zarnutil/strbasic.h"
#include "scripting/scriptguard/scriptguard_export.h"

#include <cstdint>

namespace ZarnSDK {

// Message kinds: 1 is a blocked command, the one kind that opens the window by itself.
inline constexpr std::uint32_t SECURITY_MESSAGE_BLOCKED_COMMAND = 1;

class SCRIPTGUARD_EXPORT ISecurityMessageManager {
public:
    virtual ~ISecurityMessageManager();
    // Creates or shows the window; false when the host runs without an interactive user interface.
    virtual bool ShowMessagesWindow() = 0;
    // Empties the window (if there is one) and resets the panel's count; queued messages stay queued.
    virtual void ClearMessages() = 0;
    virtual bool IsMessagesWindowVisible() = 0;
    virtual void CloseMessagesWindow() = 0;
    // Time-stamps and queues the message. The text is rich text (HTML), so callers may put links in it
    // and must escape text that is not theirs.
    virtual void AddMessage(const std::uint32_t& kind, const MCHAR* text) = 0;
    // Moves the queued messages into the visible window (owner thread only).
    virtual void UpdateMessagesWindow() = 0;
    virtual bool IsAutoScrollEnabled() = 0;
    virtual void SetAutoScrollEnabled(bool enable) = 0;
    // Puts the window's "Open on blocked commands" box into this state.
    virtual void SetShowWindowOnBlockedCommands(bool show) = 0;
};

} // namespace ZarnSDK
