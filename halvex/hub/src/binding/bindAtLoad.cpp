// The shared library answers with its real layers from the moment it is loaded.

#include "halvex/hub/src/binding/realHubLayers.h"

namespace {

const bool g_bound = (Corvane::bindHubLayers(&Corvane::realHubLayers()), true);

} // namespace
