#pragma once
// Script errors. Each carries its description, printed by sprin1; the text is fixed when the error is
// made, so it stays valid after the values it names are gone.

#include "platform/ZARNScrpt/ZARNScrpt_export.h"
#include "platform/zarnutil/exceptions.h"
#include "platform/zarnutil/heap.h"
#include "platform/zarnutil/wstr.h"

class CharStream;
class Value;

class ZARNSCRPT_EXPORT ZarnScriptException : public ZarnSDK::Util::ZarnException, public ZarnHeapOperators {
public:
    ZarnScriptException();
    explicit ZarnScriptException(const WStr& description);
    ~ZarnScriptException() override;

    // Writes the description.
    virtual void sprin1(CharStream* s);
    WStr Description() const;

    // Where in script text the error happened; set once, by the innermost place that knows.
    void SetSourcePosition(int line, int column);
    bool HasSourcePosition() const { return line_ > 0; }

    // While one of these lives (and `disable` was given), errors record no script position. Enable()
    // lifts it early; the state before is restored at the end.
    class ZARNSCRPT_EXPORT ScopedZRSCallstackCaptureDisable {
    public:
        ScopedZRSCallstackCaptureDisable(bool disable, bool restoreOnExit);
        ~ScopedZRSCallstackCaptureDisable();
        ScopedZRSCallstackCaptureDisable(const ScopedZRSCallstackCaptureDisable&) = delete;
        ScopedZRSCallstackCaptureDisable& operator=(const ScopedZRSCallstackCaptureDisable&) = delete;
        void Enable();

    private:
        bool saved_;
        bool restore_;
    };

private:
    int line_ = 0;
    int column_ = 0;
};

class ZARNSCRPT_EXPORT ZarnScriptRuntimeErrorException : public ZarnScriptException {
public:
    using ZarnScriptException::ZarnScriptException;
};

// "-- Runtime error: <text>"
class ZARNSCRPT_EXPORT RuntimeError : public ZarnScriptRuntimeErrorException {
public:
    explicit RuntimeError(const WStr& text);
    // The texts and the value's description, in this order.
    RuntimeError(const WStr& text, const WStr& more, Value* value = nullptr);
};

// A generic that the value's class does not have.
class ZARNSCRPT_EXPORT NoMethodError : public ZarnScriptRuntimeErrorException {
public:
    NoMethodError(const MCHAR* generic, Value* value);
};

class ZARNSCRPT_EXPORT ConversionError : public ZarnScriptRuntimeErrorException {
public:
    ConversionError(Value* value, const MCHAR* typeName);
};

class ZARNSCRPT_EXPORT ArgCountError : public ZarnScriptRuntimeErrorException {
public:
    ArgCountError(const MCHAR* function, int wanted, int got);
};

// A property the value does not have, or one that cannot be set.
class ZARNSCRPT_EXPORT AccessorError : public ZarnScriptRuntimeErrorException {
public:
    AccessorError(Value* value, Value* property, bool setting = false);
};

class ZARNSCRPT_EXPORT TypeError : public ZarnScriptRuntimeErrorException {
public:
    TypeError(const WStr& text, Value* value = nullptr);
};

// A failure that was not a script error (a standard exception, a host exception).
class ZARNSCRPT_EXPORT UnknownSystemException : public ZarnScriptException {
public:
    UnknownSystemException();
    explicit UnknownSystemException(const WStr& what);
};

// The host is shutting down: the script cannot go on.
class ZARNSCRPT_EXPORT ZarnShutdownException : public ZarnScriptException {
public:
    ZarnShutdownException();
};

// The script was interrupted.
class ZARNSCRPT_EXPORT SignalException : public ZarnScriptException {
public:
    SignalException();
};

// Script text that does not parse: nothing of it ran.
class ZARNSCRPT_EXPORT CompileError : public ZarnScriptException {
public:
    CompileError(int line, int column, const WStr& what);
};

// The host's handling of a script error caught outside the script: writes the caption and the
// description to the listener (the thread's output stream) and, with `logError`, to the host log; with
// `displayErrorMessageBox`, also shows it through the host's prompt service.
ZARNSCRPT_EXPORT void ProcessZarnScriptException(ZarnScriptException& e, const MCHAR* caption,
                                                 bool displayErrorMessageBox, bool showSourcePosition,
                                                 bool isTopLevel, bool logError);
