/*
 * Copies exceptions through a base pointer and renders them as one line of log text. Each Clone
 * override copies its own class, because copying as the base would drop the derived type and, for
 * FileException, the file name and error code.
 */
#include "platform/qvx/api/exceptions.h"

namespace QVX {

namespace {
const char* RoleName(ComponentRoleEnum role) {
    switch (role) {
    case kRoleFramework:
        return "framework";
    case kRoleProducer:
        return "producer";
    case kRoleConsumer:
        return "consumer";
    default:
        return "unknown";
    }
}
} // namespace

Exception::Exception(UTF8String message) : m_message(std::move(message)) {}
Exception::~Exception() = default;

std::unique_ptr<Exception> Exception::Clone() const {
    return std::make_unique<Exception>(*this);
}

UTF8String Exception::Describe() const {
    return UTF8String("exception from ") + RoleName(m_reporter) + ": " + m_message;
}

std::unique_ptr<Exception> GeneralException::Clone() const {
    return std::make_unique<GeneralException>(*this);
}

std::unique_ptr<Exception> FileException::Clone() const {
    return std::make_unique<FileException>(*this);
}

UTF8String FileException::Describe() const {
    // With code 2 and file a.prt the added suffix reads (file "a.prt", error code 2).
    return Exception::Describe() + " (file \"" + m_fileName.ToUTF8() + "\", error code " +
           std::to_string(m_errorCode) + ")";
}

} // namespace QVX
