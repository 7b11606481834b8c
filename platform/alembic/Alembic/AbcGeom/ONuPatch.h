/*
 * Declares the writer for NURBS patches and the sample it takes. A caller fills a Sample, by
 * constructor or setters, and passes it to set(), which spreads it over one property per piece of
 * data; setFromPrevious() adds a sample without new data. The number of samples is read from the
 * positions, so these have to be written on each call for the count to hold.
 */
#pragma once
// NURBS patches: control points (u varying fastest), their counts, orders and knots in u and v.

#include "Alembic/AbcGeom/OGeomBase.h"

namespace Alembic::AbcGeom {

class ONuPatchSchema : public OGeomBaseSchema<NuPatchSchemaInfo> {
public:
    // One moment of the patch. Counts and orders start at 0 and arrays start as not given, which
    // set() treats differently: the numbers are written as they stand, whereas a missing array is
    // repeated or stored empty.
    class Sample {
    public:
        Sample() = default;
        // Velocities and self bounds are not among the arguments and have to be given through
        // their setters.
        Sample(const P3fArraySample& iPositions, int32_t iNumU, int32_t iNumV, int32_t iUOrder,
               int32_t iVOrder, const FloatArraySample& iUKnot, const FloatArraySample& iVKnot,
               const ON3fGeomParam::Sample& iNormals = ON3fGeomParam::Sample(),
               const OV2fGeomParam::Sample& iUVs = OV2fGeomParam::Sample(),
               const FloatArraySample& iPositionWeights = FloatArraySample())
            : m_positions(iPositions), m_numU(iNumU), m_numV(iNumV), m_uOrder(iUOrder), m_vOrder(iVOrder),
              m_uKnot(iUKnot), m_vKnot(iVKnot), m_normals(iNormals), m_uvs(iUVs),
              m_positionWeights(iPositionWeights) {}

        // With u varying fastest, the point at (u, v) has index v * nu + u: for nu = 4, the point
        // u = 1, v = 2 is number 2 * 4 + 1 = 9.
        const P3fArraySample& getPositions() const { return m_positions; }
        void setPositions(const P3fArraySample& iSamp) { m_positions = iSamp; }
        int32_t getNu() const { return m_numU; }
        void setNu(int32_t iNu) { m_numU = iNu; }
        int32_t getNv() const { return m_numV; }
        void setNv(int32_t iNv) { m_numV = iNv; }
        int32_t getUOrder() const { return m_uOrder; }
        void setUOrder(int32_t iOrder) { m_uOrder = iOrder; }
        int32_t getVOrder() const { return m_vOrder; }
        void setVOrder(int32_t iOrder) { m_vOrder = iOrder; }
        const FloatArraySample& getUKnot() const { return m_uKnot; }
        void setUKnot(const FloatArraySample& iSamp) { m_uKnot = iSamp; }
        const FloatArraySample& getVKnot() const { return m_vKnot; }
        void setVKnot(const FloatArraySample& iSamp) { m_vKnot = iSamp; }
        const FloatArraySample& getPositionWeights() const { return m_positionWeights; }
        void setPositionWeights(const FloatArraySample& iSamp) { m_positionWeights = iSamp; }
        const ON3fGeomParam::Sample& getNormals() const { return m_normals; }
        void setNormals(const ON3fGeomParam::Sample& iSamp) { m_normals = iSamp; }
        const OV2fGeomParam::Sample& getUVs() const { return m_uvs; }
        void setUVs(const OV2fGeomParam::Sample& iSamp) { m_uvs = iSamp; }
        const V3fArraySample& getVelocities() const { return m_velocities; }
        void setVelocities(const V3fArraySample& iSamp) { m_velocities = iSamp; }
        const Box3d& getSelfBounds() const { return m_selfBounds; }
        void setSelfBounds(const Box3d& iBounds) { m_selfBounds = iBounds; }
        void reset() { *this = Sample(); }

    private:
        P3fArraySample m_positions;
        int32_t m_numU = 0;
        int32_t m_numV = 0;
        int32_t m_uOrder = 0;
        int32_t m_vOrder = 0;
        FloatArraySample m_uKnot;
        FloatArraySample m_vKnot;
        ON3fGeomParam::Sample m_normals;
        OV2fGeomParam::Sample m_uvs;
        FloatArraySample m_positionWeights;
        V3fArraySample m_velocities;
        Box3d m_selfBounds;
    };

    ONuPatchSchema() = default;
    ONuPatchSchema(OCompoundProperty iParent, const std::string& iName, const Arguments& iArgs);

    // The first sample must give positions ("Sample 0 must have valid data for all mesh
    // components"); knots it leaves out are stored empty. Later, positions or knots not given
    // repeat their previous value.
    void set(const Sample& iSamp);
    void setFromPrevious();
    // Positions stand for the whole schema because set() and setFromPrevious() both add a sample
    // to them. Before the first set() this gives 0, which is how set() recognises the first
    // sample.
    size_t getNumSamples() { return m_positionsProperty.getNumSamples(); }

    // Drops this object's handles and leaves it as if default constructed, so set() can not be
    // used on it until a new schema is assigned.
    void reset() { *this = ONuPatchSchema(); }

private:
    // The members from here to the v knots are created by the constructor, in a valid schema,
    // before any sample is set.
    OP3fArrayProperty m_positionsProperty;
    OInt32Property m_numUProperty;
    OInt32Property m_numVProperty;
    OInt32Property m_uOrderProperty;
    OInt32Property m_vOrderProperty;
    OFloatArrayProperty m_uKnotProperty;
    OFloatArrayProperty m_vKnotProperty;
    // The constructor does not create this property or the three members after it; set() passes
    // them to the optional helpers together with the count of samples already written.
    OFloatArrayProperty m_positionWeightsProperty;
    ON3fGeomParam m_normalsParam;
    OV2fGeomParam m_uvsParam;
    OV3fArrayProperty m_velocitiesProperty;
};

using ONuPatch = OSchemaObject<ONuPatchSchema>;

} // namespace Alembic::AbcGeom
