#pragma once
// A trace scope that costs nothing while its level is off: the entering and exiting lines are only
// built when the level was on at entry.

#include "halvex/hub/src/logging/lgTrace.h"

#include <optional>
#include <source_location>

namespace Corvane {

class TraceScope {
public:
    TraceScope(const LgTrace::Level* level, const char* name,
               std::source_location where = std::source_location::current()) {
        if (LgTrace::isEnabled(level))
            m_scope.emplace(LgTraceManager::instance().getTrace(), level, name, where.file_name(),
                            static_cast<int>(where.line()));
    }
    TraceScope(const TraceScope&) = delete;
    TraceScope& operator=(const TraceScope&) = delete;

private:
    std::optional<LgTraceScope> m_scope;
};

} // namespace Corvane
