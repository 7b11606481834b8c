#pragma once
// Common part of every wrapper: its error handler, and the routing of failures through it.

#include "Alembic/Abc/Argument.h"

#include <type_traits>

namespace Alembic::Abc {

class Base {
public:
    ErrorHandler& getErrorHandler() const { return m_errorHandler; }
    ErrorHandler::Policy getErrorHandlerPolicy() const { return m_errorHandler.getPolicy(); }

protected:
    Base() = default;
    explicit Base(ErrorHandler::Policy iPolicy) : m_errorHandler(iPolicy) {}

    // The archive that an error marks as failed: a partial archive must not pass for a good one.
    // iContext names the call, as the first line of the error text.
    void handleError(const std::exception& iExc, const ArchiveWriterPtr& iArchive,
                     const char* iContext) const {
        if (iArchive)
            iArchive->markFailed();
        m_errorHandler(iExc, iContext);
    }

    // Runs iCall; a failure goes to the error handler, and under a no-op policy the call
    // answers a default value.
    template <class Self, class F>
    static auto safeCall(const Self& iSelf, const char* iContext, F&& iCall) -> decltype(iCall()) {
        try {
            return iCall();
        } catch (const std::exception& e) {
            ArchiveWriterPtr archive;
            try {
                archive = iSelf.archivePtr();
            } catch (...) {
            }
            iSelf.handleError(e, archive, iContext);
            if constexpr (!std::is_void_v<decltype(iCall())>)
                return decltype(iCall()){};
        }
    }

    mutable ErrorHandler m_errorHandler;
};

} // namespace Alembic::Abc
