/*
 * Describes curves as flat arrays and writes them sample by sample. A caller fills a Sample, whose
 * array members left invalid mean "not given", and passes it to set(), which decides for each
 * piece whether to store, repeat, pad or skip it. The number of position samples stands for the
 * schema's own count, so the other properties have to keep in step with it.
 */
#pragma once
// Curves: all curves' points in one array, the number of points per curve, and their type,
// wrap and basis.

#include "Alembic/AbcGeom/OGeomBase.h"

namespace Alembic::AbcGeom {

class OCurvesSchema : public OGeomBaseSchema<CurvesSchemaInfo> {
public:
    // Carries one moment's data to set() and checks nothing itself. Array and parameter pieces
    // start out as not given, and the bounds start as the empty box, which set() takes as a
    // request to compute them.
    class Sample {
    public:
        Sample() = default;
        // Velocities and bounds are not among the arguments; they can only be given through their
        // setters. Passing positions and counts alone describes non-periodic cubic Bezier curves.
        Sample(const P3fArraySample& iPositions, const Int32ArraySample& iNumVertices,
               CurveType iType = kCubic, CurvePeriodicity iWrap = kNonPeriodic,
               const OFloatGeomParam::Sample& iWidths = OFloatGeomParam::Sample(),
               const OV2fGeomParam::Sample& iUVs = OV2fGeomParam::Sample(),
               const ON3fGeomParam::Sample& iNormals = ON3fGeomParam::Sample(),
               BasisType iBasis = kBezierBasis, const FloatArraySample& iPositionWeights = FloatArraySample(),
               const UcharArraySample& iOrders = UcharArraySample(),
               const FloatArraySample& iKnots = FloatArraySample())
            : m_positions(iPositions), m_numVertices(iNumVertices), m_type(iType), m_wrap(iWrap),
              m_widths(iWidths), m_uvs(iUVs), m_normals(iNormals), m_basis(iBasis),
              m_positionWeights(iPositionWeights), m_orders(iOrders), m_knots(iKnots) {}

        const P3fArraySample& getPositions() const { return m_positions; }
        void setPositions(const P3fArraySample& iSamp) { m_positions = iSamp; }
        const FloatArraySample& getPositionWeights() const { return m_positionWeights; }
        void setPositionWeights(const FloatArraySample& iSamp) { m_positionWeights = iSamp; }
        // Counts split the position array in order: 4 and 7 describe two curves over 11 points,
        // the first using points 0 to 3 and the second 4 to 10.
        const Int32ArraySample& getCurvesNumVertices() const { return m_numVertices; }
        void setCurvesNumVertices(const Int32ArraySample& iSamp) { m_numVertices = iSamp; }
        CurveType getType() const { return m_type; }
        void setType(CurveType iType) { m_type = iType; }
        CurvePeriodicity getWrap() const { return m_wrap; }
        void setWrap(CurvePeriodicity iWrap) { m_wrap = iWrap; }
        BasisType getBasis() const { return m_basis; }
        void setBasis(BasisType iBasis) { m_basis = iBasis; }
        // Scope and indexing of the first widths given are fixed when the parameter is created;
        // the same holds for UVs and normals.
        const OFloatGeomParam::Sample& getWidths() const { return m_widths; }
        void setWidths(const OFloatGeomParam::Sample& iSamp) { m_widths = iSamp; }
        const OV2fGeomParam::Sample& getUVs() const { return m_uvs; }
        void setUVs(const OV2fGeomParam::Sample& iSamp) { m_uvs = iSamp; }
        const ON3fGeomParam::Sample& getNormals() const { return m_normals; }
        void setNormals(const ON3fGeomParam::Sample& iSamp) { m_normals = iSamp; }
        const V3fArraySample& getVelocities() const { return m_velocities; }
        void setVelocities(const V3fArraySample& iSamp) { m_velocities = iSamp; }
        const UcharArraySample& getOrders() const { return m_orders; }
        void setOrders(const UcharArraySample& iSamp) { m_orders = iSamp; }
        const FloatArraySample& getKnots() const { return m_knots; }
        void setKnots(const FloatArraySample& iSamp) { m_knots = iSamp; }
        // A non-empty box is stored as given, without comparison to the points. An empty one is
        // replaced by the bounds of the positions or, when those are missing too, by a repeat of
        // the previous bounds.
        const Box3d& getSelfBounds() const { return m_selfBounds; }
        void setSelfBounds(const Box3d& iBounds) { m_selfBounds = iBounds; }
        // Also clears arrays and bounds, so a reused Sample does not carry pieces of the last
        // moment into the next.
        void reset() { *this = Sample(); }

    private:
        P3fArraySample m_positions;
        Int32ArraySample m_numVertices;
        CurveType m_type = kCubic;
        CurvePeriodicity m_wrap = kNonPeriodic;
        OFloatGeomParam::Sample m_widths;
        OV2fGeomParam::Sample m_uvs;
        ON3fGeomParam::Sample m_normals;
        BasisType m_basis = kBezierBasis;
        FloatArraySample m_positionWeights;
        UcharArraySample m_orders;
        FloatArraySample m_knots;
        V3fArraySample m_velocities;
        Box3d m_selfBounds;
    };

    OCurvesSchema() = default;
    OCurvesSchema(OCompoundProperty iParent, const std::string& iName, const Arguments& iArgs);

    // The first sample must give positions and vertex counts ("Sample 0 must have valid data for
    // all mesh components"); later, either not given repeats its previous value. The optional
    // pieces are stored from the first sample that has them.
    void set(const Sample& iSamp);
    // Adds a sample to every property created so far, the bounds included; an optional piece that
    // was never given stays uncreated and is padded if it turns up later.
    void setFromPrevious();
    size_t getNumSamples() { return m_positionsProperty.getNumSamples(); }

    void reset() { *this = OCurvesSchema(); }

private:
    // Positions get a sample in each successful set() or setFromPrevious(), which is why
    // getNumSamples() can rely on them.
    OP3fArrayProperty m_positionsProperty;
    OInt32ArrayProperty m_nVerticesProperty;
    OScalarProperty m_basisAndTypeProperty;
    // From here down the members stay empty until a sample supplies the piece; whether one has
    // been created is what set() tests to choose between padding and plain storing.
    OFloatGeomParam m_widthsParam;
    OV2fGeomParam m_uvsParam;
    ON3fGeomParam m_normalsParam;
    OFloatArrayProperty m_positionWeightsProperty;
    OUcharArrayProperty m_ordersProperty;
    OFloatArrayProperty m_knotsProperty;
    OV3fArrayProperty m_velocitiesProperty;
};

using OCurves = OSchemaObject<OCurvesSchema>;

} // namespace Alembic::AbcGeom
