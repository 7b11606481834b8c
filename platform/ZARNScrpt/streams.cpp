/*
 * Formats text for character streams, collects it in StringStream, and picks the stream that a
 * thread prints to.
 */
#include "platform/ZARNScrpt/streams.h"

#include "platform/ZARNScrpt/script.h"
#include "platform/ZARNScrpt/thread_locals.h"

#include <cstdarg>

void CharStream::printf(const MCHAR* format, ...) {
    WStr text;
    va_list args;
    va_start(args, format);
    text.vprintf(format, args);
    va_end(args);
    puts(text.data());
}

void StringStream::puts(const MCHAR* text) {
    text_ += WStr(text);
}

void StringStream::sprin1(CharStream* s) {
    s->puts(u"StringStream:");
    s->puts(ZarnScript::StringLiteral(text_));
}

CharStream* thread_output_stream() {
    ZarnScript_TLS* tls = get_thread_locals();
    // The listener serves both a thread without locals and one whose current_stdout is null.
    return tls && tls->current_stdout ? tls->current_stdout : &the_listener;
}
