/*
 * One atomic pointer holds the sink, and EmitMessage loads it once, so a concurrent swap cannot
 * null it between test and call.
 */
#include "geometry/geom_messages.h"

#include <atomic>
#include <cwchar>

namespace shapecore {
namespace {

std::atomic<MessageSink> g_sink{nullptr};

} // namespace

MessageSink SetMessageSink(MessageSink sink) {
    return g_sink.exchange(sink);
}

void EmitMessage(const wchar_t* line) {
    if (MessageSink sink = g_sink.load())
        sink(line);
    else
        std::wprintf(L"%ls", line);
}

} // namespace shapecore
