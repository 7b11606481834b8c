/*
 * Formats a message, echoes it to standard error when echo is on, and then appends it to the
 * entries in the order of the calls.
 */
#include "platform/zkernel/hostlog.h"

#include <cstdarg>
#include <cstdio>

void LogSys::LogEntry(DWORD type, DWORD flags, const MCHAR* title, const MCHAR* format, ...) {
    // WStr::printf takes its arguments itself, so format through a va_list copy of our own.
    Entry entry{type, flags, WStr(title ? title : u""), WStr()};
    // A null format leaves the text empty, but the entry is still recorded.
    if (format) {
        va_list args;
        va_start(args, format);
        entry.text.vprintf(format, args);
        va_end(args);
    }
    Add(std::move(entry));
}

void LogSys::Add(Entry entry) {
    if (echo_) {
        // The first matching bit wins: type 0x03 is echoed as "error", and a type with none of the
        // three bits as "debug".
        const char* kind = (entry.type & SYSLOG_ERROR)  ? "error"
                           : (entry.type & SYSLOG_WARN) ? "warning"
                           : (entry.type & SYSLOG_INFO) ? "info"
                                                        : "debug";
        std::fprintf(stderr, "zarnhost %s: %s%s%s\n", kind, entry.title.ToUTF8().c_str(),
                     entry.title.isNull() ? "" : ": ", entry.text.ToUTF8().c_str());
    }
    entries_.push_back(std::move(entry));
}
