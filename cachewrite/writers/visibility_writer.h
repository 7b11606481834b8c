#pragma once
// A node's visibility: Alembic's standard "visible" (1 while the host's visibility is above 0) and
// the host's own value in "Zarn_Visibilty".

#include "cachewrite/writers/alembic_writer.h"
#include "platform/alembic/Alembic/AbcGeom/All.h"

class INode;

namespace cachewrite {

class ZarnVisWriter : public ZarnAlembicWriter {
public:
    ZarnVisWriter(Alembic::Abc::OObject xform, INode* node);
    void Write(TimeValue t) override;

private:
    INode* node_;
    Alembic::AbcGeom::OVisibilityProperty visible_;
    Alembic::Abc::OFloatProperty rawVisibility_;
    Interval valid_ = NEVER;
};

} // namespace cachewrite
