#pragma once
// The solid bodies of an export: each gathered body copied and placed in world space for the node
// that shows it, then written to a temporary body file and announced in a block.

#include "export/records/block_sender.h"
#include "export/sceneship/scene_gathering.h"
#include "geometry/matrix3.h"
#include "platform/solidkit/iw_brep.h"

#include <memory>
#include <vector>

namespace sceneship {

class QVXCommuChannel;

// A node's transform as a canonical placement and a scale per axis; a left-handed transform gives a
// negative Z scale.
void DecomposeTransform(const Matrix3& transform, IwAxis2Placement& placement, IwVector3d& scale);

struct PreparedBody {
    std::unique_ptr<IwBrep> body;
    FRW::WString key; // the objectKey of the node that shows it
};

// One world-space copy per gathered body, in gathering order. A body the host does not deliver is
// left out; one that cannot be placed is left out with a line in the host log.
std::vector<PreparedBody> PrepareSolidBodies(const SolidBodyList& bodies, TimeValue time);

// Writes each body to the channel's next temporary body file and sends its block; stops at the first
// that cannot be written or sent.
FRW::SendResult SendSolidBodies(const std::vector<PreparedBody>& bodies, QVXCommuChannel& channel);

} // namespace sceneship
