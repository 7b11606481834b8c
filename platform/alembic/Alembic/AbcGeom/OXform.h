#pragma once
// Transforms: ".inherits", the operation codes ".ops" and their channel values ".vals".

#include "Alembic/AbcGeom/OGeomBase.h"
#include "Alembic/AbcGeom/XformSample.h"

namespace Alembic::AbcGeom {

class OXformSchema : public OSchemaWithParams<XformSchemaInfo> {
public:
    OXformSchema() = default;
    OXformSchema(OCompoundProperty iParent, const std::string& iName, const Arguments& iArgs);

    // Every sample must have the operation types of the first one.
    void set(XformSample& ioSamp);
    void setFromPrevious();
    size_t getNumSamples() const;

    void reset() {
        m_data.reset();
        OSchemaWithParams::reset();
    }

private:
    struct Data;
    // Shared by copies of the schema; the last one to go records which channels were animated.
    std::shared_ptr<Data> m_data;
};

using OXform = OSchemaObject<OXformSchema>;

} // namespace Alembic::AbcGeom
