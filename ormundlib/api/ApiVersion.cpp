// The version texts, fixed when this unit is compiled.

#include "ormundlib/api/COrmundAPI.h"

#ifndef NOMD_REPOSITORY_REVISION
// A revision defined on the compiler's command line takes precedence over this fallback.
#define NOMD_REPOSITORY_REVISION ""
#endif

namespace NOMD {

std::string COrmundAPI::APIVersionString() {
    // The date and time are those of compiling this unit, so a build that recompiles only other
    // units keeps the earlier stamp.
    return std::string("9.5.5") + ".r" + RepositoryRevisionNumberString() + "." + __DATE__ + "|" + __TIME__;
}

std::string COrmundAPI::RepositoryRevisionNumberString() {
    return NOMD_REPOSITORY_REVISION;
}

std::string COrmundAPI::GetClientInfo() {
#ifdef NOMD_API_CLIENT_INFO
    return NOMD_API_CLIENT_INFO;
#else
    return "NOMD_API_CLIENT_INFO build flag is undefined.";
#endif
}

} // namespace NOMD
