/*
 * Turns a captured exception into one error line for the log.
 */
#include "halvex/hub/src/api/exportFrame.h"

#include "halvex/hub/src/logging/lgLog.h"

#include <string>

namespace Corvane {

void logExportException(const char* exportName, std::exception_ptr error) noexcept {
    // Building the text or logging it may throw too; the outer catch drops that, since leaving a
    // noexcept function would terminate the process.
    try {
        std::string text(exportName);
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            text += " received exception: ";
            text += e.what();
        } catch (...) {
            text += " received unknown exception.";
        }
        LgLog::log(LgLog::Error, text);
    } catch (...) {
    }
}

} // namespace Corvane
