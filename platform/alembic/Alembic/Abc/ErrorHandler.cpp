/*
 * Both overloads end in the message form, which either throws or appends to the log; the log then
 * keeps valid() false until clearErrorLog(), even after later calls succeed.
 */
#include "Alembic/Abc/ErrorHandler.h"

#include <iostream>

namespace Alembic::Abc {

void ErrorHandler::operator()(const std::exception& iExc, const std::string& iContext) {
    const std::string what = iExc.what();
    (*this)(iContext + "\nERROR: EXCEPTION:\n" + (what.empty() ? std::string("UNKNOWN EXCEPTION") : what));
}

void ErrorHandler::operator()(const std::string& iMessage) {
    if (m_policy == kThrowPolicy)
        throw Alembic::Util::Exception(iMessage);
    m_errorLog += iMessage;
    m_errorLog += '\n';
    if (m_policy == kNoisyNoopPolicy)
        std::cerr << iMessage << std::endl;
}

} // namespace Alembic::Abc
