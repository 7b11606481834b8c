#pragma once
// The framework's exceptions; everything a producer or consumer throws derives Exception.

#include "platform/qvx/api/enums.h"
#include "platform/qvx/api/export.h"
#include "platform/qvx/api/utf_strings.h"

#include <exception>
#include <memory>
#include <string>

namespace QVX {

class QVX_API Exception : public std::exception {
public:
    explicit Exception(UTF8String message = {});
    ~Exception() override;

    const char* what() const noexcept override { return m_message.c_str(); }
    const UTF8String& Message() const { return m_message; }
    void SetReporter(ComponentRoleEnum role) { m_reporter = role; }
    ComponentRoleEnum Reporter() const { return m_reporter; }

    // A copy of the most derived exception, for events that outlive the throw.
    virtual std::unique_ptr<Exception> Clone() const;
    // A one-line description for logs: kind, reporter and message.
    virtual UTF8String Describe() const;

private:
    UTF8String m_message;
    ComponentRoleEnum m_reporter = kRoleUnknown;
};

class QVX_API GeneralException : public Exception {
public:
    explicit GeneralException(UTF8String message = {}) : Exception(std::move(message)) {}
    std::unique_ptr<Exception> Clone() const override;
};

class QVX_API FileException : public Exception {
public:
    explicit FileException(UTF8String message = {}) : Exception(std::move(message)) {}
    void SetErrorCode(int code) { m_errorCode = code; }
    int ErrorCode() const { return m_errorCode; }
    void SetFileName(const UTF16String& fileName) { m_fileName = fileName; }
    const UTF16String& FileName() const { return m_fileName; }

    std::unique_ptr<Exception> Clone() const override;
    UTF8String Describe() const override;

private:
    int m_errorCode = 0;
    UTF16String m_fileName;
};

} // namespace QVX
