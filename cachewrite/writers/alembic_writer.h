#pragma once
// The writers of one node: each writes one sample at a time and names the object that stands for
// the node's shape (empty when the shape is not one that instances can share).

#include "platform/alembic/Alembic/Abc/All.h"
#include "platform/zkernel/interval.h"

namespace cachewrite {

class ZarnAlembicWriter {
public:
    virtual ~ZarnAlembicWriter() = default;
    virtual void Write(TimeValue t) = 0;
    virtual Alembic::Abc::OObject GetOObject() { return Alembic::Abc::OObject(); }
};

} // namespace cachewrite
