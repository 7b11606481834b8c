#pragma once
// A camera node's lens and clipping as an Alembic camera, under the node's transform: the film back
// from the render settings, the focal length from the field of view, the clipping from the camera's
// ranges.

#include "cachewrite/custom_attributes.h"
#include "cachewrite/writers/alembic_writer.h"
#include "cachewrite/writers/writer_support.h"
#include "platform/alembic/Alembic/AbcGeom/All.h"

#include <string>

class INode;
class Object;

namespace cachewrite {

class ZarnAlembicNode;

class ZarnCameraWriter : public ZarnAlembicWriter {
public:
    ZarnCameraWriter(ZarnAlembicNode& entry, INode* node, const std::string& name);
    void Write(TimeValue t) override;

private:
    // False when the object is no camera.
    bool WriteCameraSample(TimeValue t, Object* object);
    // The previous sample again, or the first one.
    void Repeat();

    Alembic::Abc::OCompoundProperty transformProperties_;
    INode* node_;
    Alembic::AbcGeom::OCamera camera_;
    Alembic::AbcGeom::OCameraSchema& schema_;
    Alembic::AbcGeom::CameraSample sample_;
    Interval last_ = NEVER;
    CustomAttributeTable attributes_;
    WriterLog log_;
};

} // namespace cachewrite
