#pragma once
// A named set of faces of a mesh, kept as a child object of the mesh.

#include "Alembic/AbcGeom/OGeomBase.h"

namespace Alembic::AbcGeom {

class OFaceSetSchema : public OGeomBaseSchema<FaceSetSchemaInfo> {
public:
    class Sample {
    public:
        Sample() = default;
        explicit Sample(const Int32ArraySample& iFaces) : m_faces(iFaces) {}

        const Int32ArraySample& getFaces() const { return m_faces; }
        void setFaces(const Int32ArraySample& iFaces) { m_faces = iFaces; }
        const Box3d& getSelfBounds() const { return m_selfBounds; }
        void setSelfBounds(const Box3d& iBounds) { m_selfBounds = iBounds; }
        void reset() { *this = Sample(); }

    private:
        Int32ArraySample m_faces;
        Box3d m_selfBounds;
    };

    OFaceSetSchema() = default;
    OFaceSetSchema(OCompoundProperty iParent, const std::string& iName, const Arguments& iArgs);

    // Faces are stored in ascending order. The first sample must give them; a later sample
    // without faces repeats the previous ones. Bounds are stored as given (the empty box if none).
    void set(const Sample& iSamp);
    void setFromPrevious();
    size_t getNumSamples() { return m_facesProperty.getNumSamples(); }
    // The sampling of the faces and bounds; a face set is made with the default one (index 0).
    void setTimeSampling(uint32_t iIndex);
    void setTimeSampling(const TimeSamplingPtr& iTime);

private:
    OInt32ArrayProperty m_facesProperty;
};

using OFaceSet = OSchemaObject<OFaceSetSchema>;

} // namespace Alembic::AbcGeom
