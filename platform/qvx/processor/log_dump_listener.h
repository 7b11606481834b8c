#pragma once
// Writes every event of a translation to a text file, one line per event.

#include "platform/qvx/api/events.h"

#include <cstdio>

namespace QVX {

class QVX_API LogDumpEventListener : public TranslationEventListener {
public:
    // Creates (or empties) the file; when it cannot be opened, events are dropped.
    explicit LogDumpEventListener(const UTF16String& logPath);
    ~LogDumpEventListener() override;
    LogDumpEventListener(const LogDumpEventListener&) = delete;
    LogDumpEventListener& operator=(const LogDumpEventListener&) = delete;

    bool IsOpen() const { return m_file != nullptr; }
    void OnEvent(const Event& event) override;

private:
    std::FILE* m_file = nullptr;
};

} // namespace QVX
