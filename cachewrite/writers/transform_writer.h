#pragma once
// A node's transform: an xform relative to its parent (turned Y-up for top-level nodes when asked),
// and, when the node has an object offset or a world-space modifier, a second xform below it that
// carries the offset and under which the node's shape hangs. It owns the node's visibility writer and
// writes the node's transform custom attributes.

#include "cachewrite/custom_attributes.h"
#include "cachewrite/writers/alembic_writer.h"
#include "platform/alembic/Alembic/AbcGeom/All.h"

#include <memory>
#include <string>

class INode;

namespace cachewrite {

class ZarnTransformWriter : public ZarnAlembicWriter {
public:
    // `name` is the node's unique name among its siblings; it is numbered when the parent object has a
    // child of that name already (its shape, or its own offset transform).
    ZarnTransformWriter(Alembic::Abc::OObject parent, INode* parentNode, INode* node,
                        const std::string& name);
    ~ZarnTransformWriter() override;

    void Write(TimeValue t) override;
    Alembic::Abc::OObject GetOObject() override { return GetInnerTransform(); }
    // The offset xform when there is one, else the node xform: where the shape goes.
    Alembic::Abc::OObject GetInnerTransform();
    // The node xform: where the children go.
    Alembic::Abc::OObject GetNodeTransform() { return nodeXform_; }
    Alembic::Abc::OCompoundProperty GetUserProperties() { return userProperties_; }
    bool HasOffset() const { return offset_; }
    // The writer of the parent node, which works out the parent's world matrix once per sample for all
    // its children; none for a node at the top.
    void SetParentWriter(ZarnTransformWriter* parent) { parentWriter_ = parent; }
    // The node's world matrix at t, the host's answer, kept for the time last asked.
    const Matrix3& NodeTM(TimeValue t);

private:
    void WriteMatrices(TimeValue t, const Matrix3& objectTM);

    INode* parentNode_;
    INode* node_;
    ZarnTransformWriter* parentWriter_ = nullptr;
    Matrix3 nodeTM_;
    TimeValue nodeTMTime_ = 0;
    bool nodeTMKnown_ = false;
    Alembic::AbcGeom::OXform nodeXform_;
    Alembic::AbcGeom::OXform offsetXform_;
    Alembic::AbcGeom::XformSample nodeSample_;
    Alembic::AbcGeom::XformSample offsetSample_;
    Alembic::Abc::OCompoundProperty userProperties_;
    bool offset_ = false;
    Interval last_ = NEVER;
    std::unique_ptr<ZarnAlembicWriter> visibility_;
    CustomAttributeTable attributes_;
};

} // namespace cachewrite
