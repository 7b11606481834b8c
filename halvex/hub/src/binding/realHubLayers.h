#pragma once
// The link, directory and process layers of this library behind the flat interface.

#include "halvex/hub/src/api/hubLayers.h"

namespace Corvane {

const HubLayers& realHubLayers();

} // namespace Corvane
