#pragma once
// What the converter tells the export plug-in, one line each on its standard error: "error: TEXT"
// for why the run failed, "warning: TEXT" for what the written file lacks or holds in place of what
// the scene asked for.

#include "platform/qvx/api/events.h"

#include <functional>
#include <string>

namespace Convhost {

using MessageSink = std::function<void(const std::string& line)>;

// Writes each line to standard error at once.
MessageSink StandardErrorSink();

void EmitError(const MessageSink& sink, const std::string& text);
void EmitWarning(const MessageSink& sink, const std::string& text);

// Passes the translation's errors on, and those of its warnings that change what is written; notices
// (an input left at its default, normals computed, documents upgraded) stay in the log.
class MessageForwarder : public QVX::TranslationEventListener {
public:
    explicit MessageForwarder(MessageSink sink) : m_sink(std::move(sink)) {}
    // An error about the file at `path` starts with `shown`, the name its user knows it by.
    void ShowFileAs(std::string path, std::string shown) {
        m_file = std::move(path);
        m_shownFile = std::move(shown);
    }
    void OnEvent(const QVX::Event& event) override;
    bool ErrorsSent() const { return m_errors > 0; }

private:
    MessageSink m_sink;
    int m_errors = 0;
    std::string m_file, m_shownFile;
};

} // namespace Convhost
