#pragma once
// The hub's log: errors and progress for the client. Messages go to the one installed client
// callback, else to the trace under the level "LgLog", else nowhere.

#include "halvex/include/halvexApi.h"

#include <cstdint>
#include <sstream>
#include <string_view>

namespace Corvane {

class LgLog {
public:
    enum MessageType : int32_t { Error = HALVEX_LOG_ERROR, Information = HALVEX_LOG_INFORMATION };
    using LogCallback = Halvex_LoggingCallback;

    // Installs the pair when no callback is installed.
    static bool setCallback(void* userData, LogCallback function);
    // Removes exactly this pair; returns once no other thread is still inside a call of it.
    static bool clearCallback(void* userData, LogCallback function);

    // The callback receives the text with a line feed appended. Never throws: a failing callback or
    // trace loses the message, not the caller's work.
    static void log(MessageType kind, std::string_view message) noexcept;
    static void log(MessageType kind, const std::ostringstream& message) noexcept {
        log(kind, message.view());
    }
};

} // namespace Corvane
