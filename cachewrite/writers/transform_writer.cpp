/*
 * Writes a node's transform as one or two nested xforms. The constructor settles once whether
 * there is an offset xform, and each Write then adds a sample to every xform made: a repeat when
 * the object matrix's validity is unchanged, else new matrices from WriteMatrices. World matrices
 * come through NodeTM, which children also call on their parent's writer.
 */
#include "cachewrite/writers/transform_writer.h"

#include "cachewrite/export_options.h"
#include "cachewrite/run_state.h"
#include "cachewrite/writers/transform_helpers.h"
#include "cachewrite/writers/visibility_writer.h"
#include "platform/zkernel/inode.h"

namespace cachewrite {

using namespace Alembic::AbcGeom;

namespace {

bool HasObjectOffset(INode* node) {
    const ScaleValue scale = node->GetObjOffsetScale();
    return HasWorldSpaceModifier(node) || !(node->GetObjOffsetPos() == Point3::Origin) ||
           !node->GetObjOffsetRot().IsIdentity() || !scale.q.IsIdentity() || !(scale.s == Point3(1, 1, 1));
}

// Z-up to Y-up: (x, y, z) becomes (x, z, -y).
const Matrix3 kYUp(Point3(1, 0, 0), Point3(0, 0, -1), Point3(0, 1, 0), Point3(0, 0, 0));

} // namespace

ZarnTransformWriter::ZarnTransformWriter(OObject parent, INode* parentNode, INode* node,
                                         const std::string& name)
    : parentNode_(parentNode), node_(node) {
    const std::string unique = UniqueChildName(parent, name);
    nodeXform_ = OXform(parent, unique, CurrentRun().timeSamplingIndex);
    offset_ = HasObjectOffset(node);
    if (offset_) {
        MetaData md;
        md.set("zarn_offset_trans", "1");
        offsetXform_ = OXform(nodeXform_, unique, md, CurrentRun().timeSamplingIndex);
    }
    userProperties_ = nodeXform_.getSchema().getUserProperties();
    if (GetExportOptions().ExportVisibility)
        visibility_ = std::make_unique<ZarnVisWriter>(nodeXform_, node);
}

ZarnTransformWriter::~ZarnTransformWriter() = default;

OObject ZarnTransformWriter::GetInnerTransform() {
    return offset_ ? OObject(offsetXform_) : OObject(nodeXform_);
}

void ZarnTransformWriter::Write(TimeValue t) {
    WriteTransformCustomAttributes(userProperties_, node_, t, attributes_);
    Interval valid = FOREVER;
    const Matrix3 after = node_->GetObjTMAfterWSM(t, &valid);
    // The matrix is dropped; the call only narrows valid, because WriteMatrices uses this matrix
    // in the same case.
    if (HasWorldSpaceModifier(node_) && after.IsIdentity())
        node_->GetObjTMBeforeWSM(t, &valid);
    if (valid == last_) {
        nodeXform_.getSchema().setFromPrevious();
        if (offset_)
            offsetXform_.getSchema().setFromPrevious();
    } else {
        WriteMatrices(t, after);
        last_ = valid;
    }
    // Outside the branch above, since visibility keeps a validity of its own.
    if (visibility_)
        visibility_->Write(t);
}

const Matrix3& ZarnTransformWriter::NodeTM(TimeValue t) {
    // The flag is needed because 0, the starting value of nodeTMTime_, is also a real time. The
    // returned reference changes with the next call for another time.
    if (!nodeTMKnown_ || nodeTMTime_ != t) {
        nodeTM_ = node_->GetNodeTM(t);
        nodeTMTime_ = t;
        nodeTMKnown_ = true;
    }
    return nodeTM_;
}

void ZarnTransformWriter::WriteMatrices(TimeValue t, const Matrix3& o) {
    const Matrix3 n = NodeTM(t);
    const Matrix3 p = parentWriter_ ? parentWriter_->NodeTM(t) : parentNode_->GetNodeTM(t);
    // Row vectors: local * p gives n again. Without rotation or scale, a node at x = 15 under a
    // parent at x = 10 gets 5.
    Matrix3 local = n * Inverse(p);
    // Chosen so that offset * n gives the object's matrix back. An identity o under a world-space
    // modifier is replaced by the matrix before the modifier.
    const Matrix3 offset = (HasWorldSpaceModifier(node_) && o.IsIdentity())
                               ? node_->GetObjTMBeforeWSM(t) * Inverse(n)
                               : o * Inverse(n);
    // Only top-level nodes are turned; their descendants inherit it, as n and p stay in the host's
    // axes. A point (1, 2, 3) ends up at (1, 3, -2).
    if (parentNode_->IsRootNode() && GetExportOptions().CoordinateSystem == 1)
        local = local * kYUp;
    nodeSample_.setMatrix(ToDoubleMatrix(local));
    nodeXform_.getSchema().set(nodeSample_);
    if (offset_) {
        offsetSample_.setMatrix(ToDoubleMatrix(offset));
        offsetXform_.getSchema().set(offsetSample_);
    }
}

} // namespace cachewrite
