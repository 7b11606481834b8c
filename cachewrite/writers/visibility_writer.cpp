/*
 * Writes a node's visibility as a flag and as the raw number, both from one host evaluation, and
 * repeats them while the time stays inside valid_.
 */
#include "cachewrite/writers/visibility_writer.h"

#include "cachewrite/run_state.h"
#include "platform/zkernel/inode.h"

namespace cachewrite {

using namespace Alembic::AbcGeom;

ZarnVisWriter::ZarnVisWriter(OObject xform, INode* node) : node_(node) {
    visible_ = CreateVisibilityProperty(xform, CurrentRun().timeSamplingIndex);
    OCompoundProperty props = xform.getProperties();
    rawVisibility_ = OFloatProperty(props, "Zarn_Visibilty", props.getErrorHandlerPolicy(),
                                    CurrentRun().timeSamplingIndex);
}

void ZarnVisWriter::Write(TimeValue t) {
    if (valid_.InInterval(t)) {
        visible_.setFromPrevious();
        if (rawVisibility_.valid())
            rawVisibility_.setFromPrevious();
        return;
    }
    // Reset first, because the host narrows the interval it is handed. valid_ starts as NEVER, so
    // the first Write sets real values before anything is repeated.
    valid_ = FOREVER;
    const float v = node_->GetVisibility(t, &valid_);
    visible_.set(static_cast<int8_t>(v > 0.0f ? kVisibilityVisible : kVisibilityHidden));
    if (rawVisibility_.valid())
        rawVisibility_.set(v);
}

} // namespace cachewrite
