#pragma once
// A node's geometry as an Alembic poly mesh: positions, faces (the host's winding reversed), uv,
// normals, velocities, extra map channels, colour sets and one face set per material id. A sample is
// gathered whenever the evaluated object's validity changes, else the previous one is repeated.

#include "cachewrite/custom_attributes.h"
#include "cachewrite/writers/alembic_writer.h"
#include "cachewrite/writers/mesh_channels.h"
#include "cachewrite/writers/mesh_normals.h"
#include "cachewrite/writers/writer_support.h"
#include "geometry/matrix3.h"
#include "platform/alembic/Alembic/AbcGeom/All.h"

#include <string>
#include <vector>

class INode;
class Object;

namespace cachewrite {

class ZarnAlembicNode;

class ZarnMeshWriter : public ZarnAlembicWriter {
public:
    ZarnMeshWriter(ZarnAlembicNode& entry, INode* node, const std::string& name);
    void Write(TimeValue t) override;
    Alembic::Abc::OObject GetOObject() override { return mesh_; }

private:
    // The arrays of one sample; the previous sample's are kept for pieces that cannot be read anew.
    struct Arrays {
        std::vector<Imath::V3f> positions;
        std::vector<Imath::V2f> uvValues;
        std::vector<uint32_t> uvIndices;
        std::vector<Imath::V3f> normals;
        Alembic::AbcGeom::GeometryScope normalScope = Alembic::AbcGeom::kVertexScope;
        std::vector<Imath::V3f> velocities;
    };

    // False when the object gives no mesh at t.
    bool WriteMeshSample(TimeValue t);
    bool WriteSource(Object* object, TimeValue t);
    // False when the sample cannot be made (its positions unusable and none to repeat).
    template <class SRC>
    bool WriteMesh(SRC& src);
    template <class SRC>
    void GatherNormals(SRC& src, const LiveFaces& faces);
    template <class SRC>
    void GatherVelocities(SRC& src);
    void Repeat();

    Alembic::Abc::OCompoundProperty transformProperties_;
    INode* node_;
    Alembic::AbcGeom::OPolyMesh mesh_;
    Alembic::AbcGeom::OPolyMeshSchema& schema_;
    // The schema's face sets, as the last new sample left them (the schema holds them too).
    std::vector<Alembic::AbcGeom::OFaceSet> faceSets_;
    Interval last_ = NEVER;
    Matrix3 pointMatrix_;
    Matrix3 normalMatrix_;
    MeshParams params_;
    CustomAttributeTable attributes_;
    WriterLog log_;
    Arrays now_;
    Arrays previous_;
    // The faces of the sample being made: nothing falls back on the previous ones, so one copy serves.
    std::vector<int32_t> indices_;
    std::vector<int32_t> counts_;
    // Working storage kept between samples, so that a large mesh is not allocated anew each time.
    LiveFaces faces_;
    ChannelWork channels_;
    PolyNormalWork normalWork_;
    bool hasPrevious_ = false;
};

} // namespace cachewrite
