#pragma once
// Polygon meshes: positions, face vertex indices and counts, with optional velocities, uv and
// normals, and face sets as child objects.

#include "Alembic/AbcGeom/OFaceSet.h"

#include <map>

namespace Alembic::AbcGeom {

class OPolyMeshSchema : public OGeomBaseSchema<PolyMeshSchemaInfo> {
public:
    class Sample {
    public:
        Sample() = default;
        Sample(const P3fArraySample& iPositions, const Int32ArraySample& iFaceIndices,
               const Int32ArraySample& iFaceCounts,
               const OV2fGeomParam::Sample& iUVs = OV2fGeomParam::Sample(),
               const ON3fGeomParam::Sample& iNormals = ON3fGeomParam::Sample())
            : m_positions(iPositions), m_indices(iFaceIndices), m_counts(iFaceCounts), m_uvs(iUVs),
              m_normals(iNormals) {}

        const P3fArraySample& getPositions() const { return m_positions; }
        void setPositions(const P3fArraySample& iSamp) { m_positions = iSamp; }
        const Int32ArraySample& getFaceIndices() const { return m_indices; }
        void setFaceIndices(const Int32ArraySample& iSamp) { m_indices = iSamp; }
        const Int32ArraySample& getFaceCounts() const { return m_counts; }
        void setFaceCounts(const Int32ArraySample& iSamp) { m_counts = iSamp; }
        const V3fArraySample& getVelocities() const { return m_velocities; }
        void setVelocities(const V3fArraySample& iSamp) { m_velocities = iSamp; }
        const OV2fGeomParam::Sample& getUVs() const { return m_uvs; }
        void setUVs(const OV2fGeomParam::Sample& iSamp) { m_uvs = iSamp; }
        const ON3fGeomParam::Sample& getNormals() const { return m_normals; }
        void setNormals(const ON3fGeomParam::Sample& iSamp) { m_normals = iSamp; }
        // The empty box (the default) has the bounds computed from the positions.
        const Box3d& getSelfBounds() const { return m_selfBounds; }
        void setSelfBounds(const Box3d& iBounds) { m_selfBounds = iBounds; }
        void reset() { *this = Sample(); }

    private:
        P3fArraySample m_positions;
        Int32ArraySample m_indices;
        Int32ArraySample m_counts;
        V3fArraySample m_velocities;
        OV2fGeomParam::Sample m_uvs;
        ON3fGeomParam::Sample m_normals;
        Box3d m_selfBounds;
    };

    OPolyMeshSchema() = default;
    OPolyMeshSchema(OCompoundProperty iParent, const std::string& iName, const Arguments& iArgs);

    // The first sample must give positions, face indices and face counts ("Sample 0 must have
    // valid data for all mesh components"); later, a piece not given repeats its previous value.
    // Velocities, uv and normals are stored from the first sample that has them; a sample
    // without them then stores an empty array.
    void set(const Sample& iSamp);
    // Repeats the previous sample of every property of the schema.
    void setFromPrevious();
    size_t getNumSamples() { return m_positionsProperty.getNumSamples(); }

    // Face sets are child objects of the mesh, sampled uniformly from 0.
    OFaceSet& createFaceSet(const std::string& iFaceSetName);
    bool hasFaceSet(const std::string& iFaceSetName) const { return m_faceSets.count(iFaceSetName) != 0; }
    OFaceSet getFaceSet(const std::string& iFaceSetName) const;
    void getFaceSetNames(std::vector<std::string>& oFaceSetNames) const;

    void reset() { *this = OPolyMeshSchema(); }

private:
    OP3fArrayProperty m_positionsProperty;
    OInt32ArrayProperty m_indicesProperty;
    OInt32ArrayProperty m_countsProperty;
    OV3fArrayProperty m_velocitiesProperty;
    OV2fGeomParam m_uvsParam;
    ON3fGeomParam m_normalsParam;
    std::map<std::string, OFaceSet> m_faceSets;
};

using OPolyMesh = OSchemaObject<OPolyMeshSchema>;

} // namespace Alembic::AbcGeom
