#pragma once
// What a wrapper does when the library reports an error: throw (the default), or note it and
// carry on without effect.

#include "Alembic/Abc/Foundation.h"

#include <exception>
#include <string>

namespace Alembic::Abc {

class ErrorHandler {
public:
    enum Policy { kQuietNoopPolicy, kNoisyNoopPolicy, kThrowPolicy };

    ErrorHandler() = default;
    explicit ErrorHandler(Policy iPolicy) : m_policy(iPolicy) {}

    // The error of the call named iContext: "<context>\nERROR: EXCEPTION:\n<what>". Under
    // kThrowPolicy it is thrown as Alembic::Util::Exception, else noted in the log.
    void operator()(const std::exception& iExc, const std::string& iContext);
    void operator()(const std::string& iMessage);

    Policy getPolicy() const { return m_policy; }
    void setPolicy(Policy iPolicy) { m_policy = iPolicy; }
    const std::string& getErrorLog() const { return m_errorLog; }
    void clearErrorLog() { m_errorLog.clear(); }
    bool valid() const { return m_errorLog.empty(); }

private:
    Policy m_policy = kThrowPolicy;
    std::string m_errorLog;
};

} // namespace Alembic::Abc
