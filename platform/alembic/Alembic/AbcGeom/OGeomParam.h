/*
 * Writes a single geometry parameter and describes it through metadata. The constructor picks the
 * layout once: either an array property directly under the parent, or a compound that holds the
 * values and their indices. Later calls follow that choice and send each sample, repeat or
 * sampling change to the values first and then, if indexed, to the indices, which keeps the two in
 * step. The nested sample type only carries the caller's arrays and scope to the writer.
 */
#pragma once
// Geometry parameters (uv, normals, widths, colours, ...): an array of values with a scope,
// stored plainly or, when indexed, as a compound of ".vals" and ".indices".

#include "Alembic/AbcGeom/Foundation.h"

namespace Alembic::AbcGeom {

template <class TRAITS>
class OTypedGeomParam {
public:
    using value_type = typename TRAITS::value_type;
    using prop_type = OTypedArrayProperty<TRAITS>;
    using samp_type = TypedArraySample<TRAITS>;

    // What the caller hands over for one point in time. Default construction leaves it without
    // values and not indexed, and schemas use that state as the default for parameters the caller
    // does not give.
    class Sample {
    public:
        Sample() = default;
        Sample(const samp_type& iVals, GeometryScope iScope) : m_vals(iVals), m_scope(iScope) {}
        Sample(const samp_type& iVals, const UInt32ArraySample& iIndices, GeometryScope iScope)
            : m_vals(iVals), m_indices(iIndices), m_scope(iScope), m_isIndexed(true) {}

        void setVals(const samp_type& iVals) { m_vals = iVals; }
        const samp_type& getVals() const { return m_vals; }
        // Giving indices also marks the sample as indexed, even if the array given is empty. Only
        // reset() or assigning another sample takes the mark away again.
        void setIndices(const UInt32ArraySample& iIndices) {
            m_indices = iIndices;
            m_isIndexed = true;
        }
        const UInt32ArraySample& getIndices() const { return m_indices; }
        void setScope(GeometryScope iScope) { m_scope = iScope; }
        GeometryScope getScope() const { return m_scope; }
        bool isIndexed() const { return m_isIndexed; }

        void reset() { *this = Sample(); }
        // Values were given.
        bool valid() const { return m_vals.valid(); }

    private:
        samp_type m_vals;
        UInt32ArraySample m_indices;
        GeometryScope m_scope = kUnknownScope;
        bool m_isIndexed = false;
    };

    static const char* getInterpretation() { return TRAITS::interpretation(); }

    OTypedGeomParam() = default;
    // Arguments: metadata, a time sampling (index or pointer) and an error policy.
    OTypedGeomParam(OCompoundProperty iParent, const std::string& iName, bool iIsIndexed,
                    GeometryScope iScope, size_t iArrayExtent, const Argument& iArg0 = Argument(),
                    const Argument& iArg1 = Argument(), const Argument& iArg2 = Argument())
        : m_name(iName), m_isIndexed(iIsIndexed), m_scope(iScope) {
        // The three trailing arguments may come in any mix; the parent's error policy goes in with
        // them.
        const Arguments args = GetArguments(iParent.getErrorHandlerPolicy(), iArg0, iArg1, iArg2);
        MetaData md = args.getMetaData();
        SetGeometryScope(md, iScope);
        md.set("isGeomParam", "true");
        md.set("podName", PODName(TRAITS::pod_enum));
        md.set("podExtent", std::to_string(TRAITS::extent));
        md.set("arrayExtent", std::to_string(iArrayExtent));
        // The key is left out altogether when the traits have no interpretation, so plain numbers
        // carry no empty entry.
        if (TRAITS::interpretation()[0] != '\0')
            md.set("interpretation", TRAITS::interpretation());
        const Argument time = TimeSamplingArgument(args);
        const ErrorHandler::Policy policy = args.getErrorHandlerPolicy();
        // Indexed, the compound takes the parameter's name, and both it and the values carry the
        // metadata, while the indices get none. Values and indices share one time sampling, so
        // sample i of one belongs to sample i of the other.
        if (iIsIndexed) {
            m_cprop = OCompoundProperty(iParent, iName, md, policy);
            m_valProp = prop_type(m_cprop, ".vals", md, time, policy);
            m_indicesProperty = OUInt32ArrayProperty(m_cprop, ".indices", time, policy);
        } else {
            m_valProp = prop_type(iParent, iName, md, time, policy);
        }
    }

    // A sample without values (or, indexed, without indices) stores an empty array.
    void set(const Sample& iSamp) {
        // The layout fixed at construction decides what is written; the sample's own indexed mark
        // and scope are not consulted here.
        m_valProp.set(OrEmpty(iSamp.getVals()));
        if (m_isIndexed)
            m_indicesProperty.set(OrEmpty(iSamp.getIndices()));
    }
    void setFromPrevious() {
        m_valProp.setFromPrevious();
        if (m_isIndexed)
            m_indicesProperty.setFromPrevious();
    }
    void setTimeSampling(uint32_t iIndex) {
        m_valProp.setTimeSampling(iIndex);
        if (m_isIndexed)
            m_indicesProperty.setTimeSampling(iIndex);
    }
    void setTimeSampling(const TimeSamplingPtr& iTime) {
        m_valProp.setTimeSampling(iTime);
        if (m_isIndexed)
            m_indicesProperty.setTimeSampling(iTime);
    }

    size_t getNumSamples() { return m_valProp.getNumSamples(); }
    bool isIndexed() const { return m_isIndexed; }
    GeometryScope getScope() const { return m_scope; }
    const std::string& getName() const { return m_name; }
    prop_type getValueProperty() const { return m_valProp; }
    OUInt32ArrayProperty getIndexProperty() const { return m_indicesProperty; }

    void reset() { *this = OTypedGeomParam(); }
    // An indexed parameter needs both of its properties; a plain one is judged by its values
    // alone, since its index property stays empty for life.
    bool valid() const { return m_valProp.valid() && (!m_isIndexed || m_indicesProperty.valid()); }
    explicit operator bool() const { return valid(); }

private:
    std::string m_name;
    bool m_isIndexed = false;
    GeometryScope m_scope = kUnknownScope;
    // Set only for an indexed parameter, where it is the parent of the two arrays.
    OCompoundProperty m_cprop;
    // Sits directly under the parent when plain and is named ".vals" inside the compound when
    // indexed.
    prop_type m_valProp;
    OUInt32ArrayProperty m_indicesProperty;
};

using OBoolGeomParam = OTypedGeomParam<BooleanTPTraits>;
using OInt32GeomParam = OTypedGeomParam<Int32TPTraits>;
using OUInt32GeomParam = OTypedGeomParam<Uint32TPTraits>;
using OFloatGeomParam = OTypedGeomParam<Float32TPTraits>;
using ODoubleGeomParam = OTypedGeomParam<Float64TPTraits>;
using OStringGeomParam = OTypedGeomParam<StringTPTraits>;
using OV2fGeomParam = OTypedGeomParam<V2fTPTraits>;
using OV3fGeomParam = OTypedGeomParam<V3fTPTraits>;
using OP3fGeomParam = OTypedGeomParam<P3fTPTraits>;
using ON2fGeomParam = OTypedGeomParam<N2fTPTraits>;
using ON3fGeomParam = OTypedGeomParam<N3fTPTraits>;
using OC3fGeomParam = OTypedGeomParam<C3fTPTraits>;
using OC4fGeomParam = OTypedGeomParam<C4fTPTraits>;
using OM44fGeomParam = OTypedGeomParam<M44fTPTraits>;

} // namespace Alembic::AbcGeom
