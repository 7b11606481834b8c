#pragma once
// What the geometry schemas share: their time sampling, ".arbGeomParams" and ".userProperties"
// (created when first asked for), and, for the GeomBase schemas, the ".selfBnds" bounds.

#include "Alembic/AbcGeom/OGeomParam.h"

namespace Alembic::AbcGeom {

// Sets iProp to iSamp when given, else repeats its previous sample.
template <class PROP>
void SetOrRepeat(PROP& iProp, const typename PROP::sample_type& iSamp) {
    if (iSamp.valid())
        iProp.set(iSamp);
    else
        iProp.setFromPrevious();
}

template <class INFO>
class OSchemaWithParams : public OSchema<INFO> {
public:
    OSchemaWithParams() = default;

    OCompoundProperty getArbGeomParams() {
        return childCompound(".arbGeomParams", "OGeomBaseSchema::getArbGeomParams()");
    }
    OCompoundProperty getUserProperties() {
        return childCompound(".userProperties", "OGeomBaseSchema::getUserProperties()");
    }

    TimeSamplingPtr getTimeSampling() const {
        const ArchiveWriterPtr archive = this->archivePtr();
        return archive ? archive->getTimeSampling(m_timeSamplingIndex) : nullptr;
    }
    uint32_t getTimeSamplingIndex() const { return m_timeSamplingIndex; }

protected:
    OSchemaWithParams(OCompoundProperty iParent, const std::string& iName, const Arguments& iArgs)
        : OSchema<INFO>(iParent, iName, iArgs) {
        this->safeCall(*this, "OSchema::OSchema::init()",
                       [&] { m_timeSamplingIndex = ResolveTimeSamplingIndex(iArgs, iParent.archivePtr()); });
    }

    // Creates the optional array property at its first given sample, first padded with empty
    // samples so that it has as many samples as the schema; then sets the sample (empty when
    // none is given).
    template <class PROP>
    void setOptional(PROP& ioProp, const char* iName, const typename PROP::sample_type& iSamp,
                     size_t iNumSamples) {
        if (!ioProp.getPtr()) {
            if (!iSamp.valid())
                return;
            ioProp = PROP(*this, iName, m_timeSamplingIndex, this->getErrorHandlerPolicy());
            for (size_t i = 0; i < iNumSamples; ++i)
                ioProp.set(OrEmpty(typename PROP::sample_type()));
        }
        ioProp.set(OrEmpty(iSamp));
    }
    template <class PARAM>
    void setOptionalParam(PARAM& ioParam, const char* iName, const typename PARAM::Sample& iSamp,
                          size_t iNumSamples) {
        if (!ioParam.getValueProperty().getPtr()) {
            if (!iSamp.valid())
                return;
            ioParam = PARAM(*this, iName, iSamp.isIndexed(), iSamp.getScope(), 1, m_timeSamplingIndex,
                            this->getErrorHandlerPolicy());
            for (size_t i = 0; i < iNumSamples; ++i)
                ioParam.set(typename PARAM::Sample());
        }
        ioParam.set(iSamp);
    }

    // Repeats the previous sample of each property or parameter the schema has created.
    template <class... PROPS>
    static void RepeatExisting(PROPS&... ioProps) {
        (repeatIfCreated(ioProps), ...);
    }

    uint32_t m_timeSamplingIndex = 0;

private:
    template <class PROP>
    static void repeatIfCreated(PROP& ioProp) {
        if constexpr (requires { ioProp.getValueProperty(); }) {
            if (ioProp.valid())
                ioProp.setFromPrevious();
        } else if (ioProp.getPtr()) {
            ioProp.setFromPrevious();
        }
    }

    OCompoundProperty childCompound(const char* iName, const char* iContext) {
        return this->safeCall(*this, iContext, [&] {
            ABCA_ASSERT(this->getPtr(), "Invalid schema");
            const PropertyHeader* existing = this->getPtr()->getPropertyHeader(iName);
            if (!existing)
                return OCompoundProperty(*this, iName, this->getErrorHandlerPolicy());
            ABCA_ASSERT(existing->isCompound(), std::string(iName) + " is not a compound property");
            return OCompoundProperty(this->getPtr()->getProperty(iName)->asCompoundPtr(), kWrapExisting,
                                     this->getErrorHandlerPolicy());
        });
    }
};

template <class INFO>
class OGeomBaseSchema : public OSchemaWithParams<INFO> {
public:
    OGeomBaseSchema() = default;

protected:
    OGeomBaseSchema(OCompoundProperty iParent, const std::string& iName, const Arguments& iArgs)
        : OSchemaWithParams<INFO>(iParent, iName, iArgs) {
        if (this->getPtr())
            m_selfBoundsProperty =
                OBox3dProperty(*this, ".selfBnds", this->m_timeSamplingIndex, this->getErrorHandlerPolicy());
    }

    // "P", the positions every geometry schema has.
    OP3fArrayProperty createPositions(GeometryScope iScope) {
        MetaData md;
        SetGeometryScope(md, iScope);
        return OP3fArrayProperty(*this, "P", md, this->m_timeSamplingIndex, this->getErrorHandlerPolicy());
    }

    // The given bounds, or those of the positions when none (an empty box) were given.
    static Box3d BoundsOf(const Box3d& iBounds, const P3fArraySample& iPositions) {
        return iBounds.isEmpty() ? ComputeBoundsFromPositions(iPositions) : iBounds;
    }
    // As BoundsOf; with neither bounds nor positions, the previous bounds again.
    void setBoundsOrRepeat(const Box3d& iBounds, const P3fArraySample& iPositions) {
        if (iPositions.valid() || !iBounds.isEmpty())
            m_selfBoundsProperty.set(BoundsOf(iBounds, iPositions));
        else
            m_selfBoundsProperty.setFromPrevious();
    }

    OBox3dProperty m_selfBoundsProperty;
};

} // namespace Alembic::AbcGeom
