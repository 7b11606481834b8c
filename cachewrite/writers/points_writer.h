#pragma once
// A particle system as an Alembic points object: per live particle a position, a velocity (when
// asked for), an identifier and a width. Systems of particle groups are read group by group and keep
// their particles' born indices as identifiers; simple systems number their live particles.

#include "cachewrite/custom_attributes.h"
#include "cachewrite/writers/alembic_writer.h"
#include "cachewrite/writers/writer_support.h"
#include "platform/alembic/Alembic/AbcGeom/All.h"

#include <string>
#include <vector>

class INode;
class Object;

namespace cachewrite {

class ZarnAlembicNode;

class ZarnPointPrimitiveWriter : public ZarnAlembicWriter {
public:
    ZarnPointPrimitiveWriter(ZarnAlembicNode& entry, INode* node, const std::string& name);
    void Write(TimeValue t) override;
    Alembic::Abc::OObject GetOObject() override { return points_; }

private:
    struct Particles {
        std::vector<Imath::V3f> positions;
        std::vector<Imath::V3f> velocities;
        std::vector<uint64_t> ids;
        std::vector<float> widths;
    };
    // False when the object offers no particles.
    bool WriteParticleSample(TimeValue t, Object* object);
    void ReadGroups(TimeValue t, Object* object, bool velocity, Particles& out);
    void ReadSimple(TimeValue t, Object* object, bool velocity, Particles& out);
    void Repeat();

    Alembic::AbcGeom::OPoints points_;
    Alembic::Abc::OCompoundProperty transformProperties_;
    INode* node_;
    Alembic::AbcGeom::OPointsSchema& schema_;
    Interval last_ = NEVER;
    CustomAttributeTable attributes_;
    WriterLog log_;
};

} // namespace cachewrite
