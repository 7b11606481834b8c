/*
 * Formats what the converter reports as single prefixed lines and hands them to a sink.
 * MessageForwarder feeds translation events into the same two emit functions and counts the
 * errors, so that the run knows whether a failure has been explained.
 */
#include "export/convhost/messages.h"

#include "export/meshsink/consumer_events.h"
#include "platform/qvx/api/exceptions.h"

#include <cstdio>

namespace Convhost {

namespace {

// One line, whatever the text holds.
std::string OneLine(std::string text) {
    // A line break inside a text would split one message into two lines for the reader. Each such
    // character becomes a space, so "\r\n" leaves two.
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    return text;
}

} // namespace

MessageSink StandardErrorSink() {
    return [](const std::string& line) {
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
    };
}

void EmitError(const MessageSink& sink, const std::string& text) {
    // Calling an empty std::function would throw, so a missing sink drops the message.
    if (sink)
        sink("error: " + OneLine(text));
}

void EmitWarning(const MessageSink& sink, const std::string& text) {
    if (sink)
        sink("warning: " + OneLine(text));
}

void MessageForwarder::OnEvent(const QVX::Event& event) {
    std::string text = event.Message().ToUTF8Std();
    // The shown name is put in front only when the exception concerns exactly the file set by
    // ShowFileAs.
    if (const auto* thrown = dynamic_cast<const QVX::ExceptionEvent*>(&event); thrown && !m_file.empty()) {
        const auto* file = dynamic_cast<const QVX::FileException*>(&thrown->GetException());
        if (file && file->FileName().ToUTF8Std() == m_file)
            text = m_shownFile + ": " + text;
    }
    if (event.EventType() == QVX::Event::kEventError) {
        ++m_errors;
        EmitError(m_sink, text);
    } else if (event.EventType() == QVX::Event::kEventWarning &&
               event.EventSeverity() == QVX::Event::kSeverityWarning && QVX::ChangesOutput(event)) {
        EmitWarning(m_sink, text);
    }
}

} // namespace Convhost
