/*
 * Declares the writer for point clouds and the sample it takes. The caller fills a Sample and
 * passes it to set(), or calls setFromPrevious() to repeat the last one. As positions are written
 * on each of these calls, their property also serves as the sample counter of the schema.
 */
#pragma once
// Point clouds: positions and identifiers per point, with optional velocities and widths.

#include "Alembic/AbcGeom/OGeomBase.h"

namespace Alembic::AbcGeom {

class OPointsSchema : public OGeomBaseSchema<PointsSchemaInfo> {
public:
    // One moment of the cloud. Identifiers are matched to positions by place in the array: the id
    // at index 5 belongs to the position at index 5, so both must be reordered together.
    class Sample {
    public:
        Sample() = default;
        // Self bounds are not an argument; without setSelfBounds() the sample keeps its default
        // box.
        Sample(const P3fArraySample& iPositions, const UInt64ArraySample& iIds,
               const V3fArraySample& iVelocities = V3fArraySample(),
               const OFloatGeomParam::Sample& iWidths = OFloatGeomParam::Sample())
            : m_positions(iPositions), m_ids(iIds), m_velocities(iVelocities), m_widths(iWidths) {}

        const P3fArraySample& getPositions() const { return m_positions; }
        void setPositions(const P3fArraySample& iSamp) { m_positions = iSamp; }
        const UInt64ArraySample& getIds() const { return m_ids; }
        void setIds(const UInt64ArraySample& iSamp) { m_ids = iSamp; }
        const V3fArraySample& getVelocities() const { return m_velocities; }
        void setVelocities(const V3fArraySample& iSamp) { m_velocities = iSamp; }
        const OFloatGeomParam::Sample& getWidths() const { return m_widths; }
        void setWidths(const OFloatGeomParam::Sample& iSamp) { m_widths = iSamp; }
        const Box3d& getSelfBounds() const { return m_selfBounds; }
        void setSelfBounds(const Box3d& iBounds) { m_selfBounds = iBounds; }
        void reset() { *this = Sample(); }

    private:
        P3fArraySample m_positions;
        UInt64ArraySample m_ids;
        V3fArraySample m_velocities;
        OFloatGeomParam::Sample m_widths;
        Box3d m_selfBounds;
    };

    OPointsSchema() = default;
    OPointsSchema(OCompoundProperty iParent, const std::string& iName, const Arguments& iArgs);

    // A cloud may be empty at any sample, the first included: positions or identifiers not
    // given store empty arrays, so a cloud without points stays without points.
    void set(const Sample& iSamp);
    void setFromPrevious();
    // Gives 0 on a new schema and rises with empty clouds too, since those store an empty array as
    // a sample.
    size_t getNumSamples() { return m_positionsProperty.getNumSamples(); }

    void reset() { *this = OPointsSchema(); }

private:
    OP3fArrayProperty m_positionsProperty;
    OUInt64ArrayProperty m_idsProperty;
    // Unlike positions and identifiers, velocities and widths are not created by the constructor.
    OV3fArrayProperty m_velocitiesProperty;
    OFloatGeomParam m_widthsParam;
};

using OPoints = OSchemaObject<OPointsSchema>;

} // namespace Alembic::AbcGeom
