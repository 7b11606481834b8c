#pragma once
// The host log: entries kept for the session, and echoed to standard error when the host asks for it.

#include "platform/win/wintypes.h"
#include "platform/zarnutil/wstr.h"
#include "platform/zkernel/zkernel_export.h"

#include <vector>

inline constexpr DWORD SYSLOG_ERROR = 0x01;
inline constexpr DWORD SYSLOG_WARN = 0x02;
inline constexpr DWORD SYSLOG_INFO = 0x04;
inline constexpr DWORD SYSLOG_DEBUG = 0x08;

class ZKERNEL_EXPORT LogSys {
public:
    struct Entry {
        DWORD type = 0;
        DWORD flags = 0;
        WStr title;
        WStr text;
    };

    // `format` follows WStr::printf.
    void LogEntry(DWORD type, DWORD flags, const MCHAR* title, const MCHAR* format, ...);
    const std::vector<Entry>& Entries() const { return entries_; }
    void Clear() { entries_.clear(); }
    void SetEcho(bool echo) { echo_ = echo; }

private:
    void Add(Entry entry);
    std::vector<Entry> entries_;
    bool echo_ = false;
};
