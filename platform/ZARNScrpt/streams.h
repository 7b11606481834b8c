#pragma once
// Character streams: where values print their descriptions. StringStream collects the text; the
// script listener (script.h) is the session's own stream.

#include "platform/ZARNScrpt/ZARNScrpt_export.h"
#include "platform/ZARNScrpt/value_core.h"
#include "platform/zarnutil/wstr.h"

class ZARNSCRPT_EXPORT CharStream : public Value {
public:
    CharStream() : Value(&Value_class) {}
    explicit CharStream(ClassTag classTag) : Value(classTag) {}
    virtual void puts(const MCHAR* text) = 0;
    void puts(const WStr& text) { puts(text.data()); }
    // printf-style, as WStr::printf.
    void printf(const MCHAR* format, ...);
};

class ZARNSCRPT_EXPORT StringStream : public CharStream {
public:
    StringStream() : CharStream(&StringStream_class) {}
    explicit StringStream(const WStr& text) : CharStream(&StringStream_class), text_(text) {}
    using CharStream::puts;
    void puts(const MCHAR* text) override;
    const WStr& to_wstr() const { return text_; }
    const MCHAR* to_string() override { return text_.data(); }
    void reset() { text_ = WStr(); }
    void sprin1(CharStream* s) override;

private:
    WStr text_;
};

// The stream `print` writes to on this thread: its current output stream, or the listener.
ZARNSCRPT_EXPORT CharStream* thread_output_stream();
