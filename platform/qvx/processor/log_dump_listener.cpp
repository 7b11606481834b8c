/*
 * Turns each event into one line stamped with local time and flushes it at once, so that the lines
 * written so far outlive a crash of the process.
 */
#include "platform/qvx/processor/log_dump_listener.h"

#include <chrono>
#include <ctime>
#include <string>

namespace QVX {

// A failed open leaves m_file null; OnEvent and the destructor both test for that.
LogDumpEventListener::LogDumpEventListener(const UTF16String& logPath)
    : m_file(std::fopen(logPath.ToUTF8Std().c_str(), "w")) {}

LogDumpEventListener::~LogDumpEventListener() {
    if (m_file)
        std::fclose(m_file);
}

void LogDumpEventListener::OnEvent(const Event& event) {
    if (!m_file)
        return;
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::string line = event.Describe().ToStdString();
    for (auto& c : line)
        if (c == '\n' || c == '\r')
            c = ' '; // one line per event
    std::fprintf(m_file, "%s %s\n", stamp, line.c_str());
    std::fflush(m_file);
}

} // namespace QVX
