#pragma once
// The frame every exported function runs in: an optional entry trace, then the body; an exception
// is logged as an error under the export's name and turned into the export's failure value, so
// nothing crosses the C boundary.

#include "halvex/hub/src/logging/lgTrace.h"

#include <exception>
#include <optional>
#include <source_location>
#include <type_traits>

namespace Corvane {

// Logs "<export> received exception: <what>" (or "... received unknown exception.").
void logExportException(const char* exportName, std::exception_ptr error) noexcept;

// Runs body; entryLevel null means no entry trace.
template <class Body, class Result = std::invoke_result_t<Body&>>
Result runExport(const char* exportName, const LgTrace::Level* entryLevel,
                 std::type_identity_t<Result> failure, Body&& body,
                 std::source_location where = std::source_location::current()) noexcept {
    std::optional<LgTraceScope> entry; // closed last, after a failure is logged
    try {
        if (LgTrace::isEnabled(entryLevel))
            entry.emplace(LgTraceManager::instance().getTrace(), entryLevel, exportName, where.file_name(),
                          static_cast<int>(where.line()));
        return body();
    } catch (...) {
        logExportException(exportName, std::current_exception());
    }
    return failure;
}

template <class Body>
void runVoidExport(const char* exportName, const LgTrace::Level* entryLevel, Body&& body,
                   std::source_location where = std::source_location::current()) noexcept {
    runExport(
        exportName, entryLevel, 0,
        [&] {
            body();
            return 0;
        },
        where);
}

} // namespace Corvane
