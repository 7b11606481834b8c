/*
 * Writes transforms as a fixed stack of operations with one flat list of channel values per
 * sample. The first set() records the stack and creates the properties to fit its size; each later
 * set() must bring the same stack and is compared with the first values to find the channels that
 * move. Which channels moved is known only at the end, so that list is written when the shared
 * state is destroyed.
 */
#include "Alembic/AbcGeom/OXform.h"

#include <cmath>

namespace Alembic::AbcGeom {

namespace {
// Differences up to this size count as no change, both against the channel defaults and against
// the first sample.
const double kEpsilon = 1e-12;
// Scalar properties hold at most 255 values per sample; longer stacks go into arrays.
const size_t kMaxScalarExtent = 255;
} // namespace

// Members close in reverse order: the channel flag, inherits, values and operations, as the
// library's own files have them.
struct OXformSchema::Data {
    OCompoundProperty schema;
    OScalarProperty opsScalar;
    OArrayProperty opsArray;
    OScalarProperty valsScalar;
    OArrayProperty valsArray;
    OBoolProperty inherits;
    OBoolProperty isNotConstantIdentity;
    std::vector<uint8_t> opCodes;
    // The reference for the animation test; it is filled at the first sample and not updated
    // later.
    std::vector<double> firstValues;
    // One flag per channel, counted through the whole stack. A flag once set stays set, even if
    // the channel returns to its first value.
    std::vector<bool> animated;
    size_t numSamples = 0;
    uint32_t timeSamplingIndex = 0;

    // Runs when the last copy of the schema lets go of the state, and before the members are
    // destroyed, so the compound is still there to take the new property. If channels 1 and 4
    // moved, the array holds 1 and 4; if none did, no property is made.
    ~Data() {
        std::vector<uint32_t> channels;
        for (size_t i = 0; i < animated.size(); ++i)
            if (animated[i])
                channels.push_back(static_cast<uint32_t>(i));
        if (channels.empty() || !schema.getPtr())
            return;
        // An exception that left a destructor would end the program.
        try {
            OUInt32ArrayProperty animChans(schema, ".animChans", timeSamplingIndex);
            animChans.set(UInt32ArraySample(channels));
        } catch (const std::exception&) {
            // The archive is marked failed already; nothing more can be reported from here.
        }
    }
};

OXformSchema::OXformSchema(OCompoundProperty iParent, const std::string& iName, const Arguments& iArgs)
    : OSchemaWithParams(iParent, iName, iArgs) {
    if (!getPtr())
        return;
    safeCall(*this, "OXformSchema::OXformSchema()", [&] {
        m_data = std::make_shared<Data>();
        m_data->schema = *this;
        m_data->timeSamplingIndex = m_timeSamplingIndex;
    });
}

void OXformSchema::set(XformSample& ioSamp) {
    safeCall(*this, "OXformSchema::set()", [&] {
        ABCA_ASSERT(m_data, "Invalid transform schema");
        Data& d = *m_data;
        std::vector<uint8_t> codes;
        std::vector<double> values;
        // Holds for this sample only, and an empty stack counts as identity.
        bool identity = true;
        for (const XformOp& op : ioSamp.getOps()) {
            codes.push_back(op.getOpEncoding());
            for (size_t c = 0; c < op.getNumChannels(); ++c) {
                values.push_back(op.getChannelValue(c));
                if (std::fabs(op.getChannelValue(c) - op.getDefaultChannelValue(c)) > kEpsilon)
                    identity = false;
            }
        }

        if (d.numSamples == 0) {
            d.opCodes = codes;
            d.firstValues = values;
            d.animated.assign(values.size(), false);
            const ErrorHandler::Policy policy = getErrorHandlerPolicy();
            // Made at the first sample, so properties made before it come first.
            d.inherits = OBoolProperty(*this, ".inherits", m_timeSamplingIndex, policy);
            // An empty stack gets neither property and stores only the inherits flag.
            if (!codes.empty()) {
                // The operations never change, so they take the default sampling.
                if (codes.size() <= kMaxScalarExtent)
                    d.opsScalar = OScalarProperty(
                        *this, ".ops", DataType(kUint8POD, static_cast<uint8_t>(codes.size())), 0u, policy);
                else
                    d.opsArray = OArrayProperty(*this, ".ops", DataType(kUint8POD, 1), 0u, policy);
                // Values are judged by their own number, apart from the operations: 20 operations
                // of 16 channels give 20 codes, which fit a scalar, but 320 values, which need an
                // array.
                if (values.size() <= kMaxScalarExtent)
                    d.valsScalar = OScalarProperty(*this, ".vals",
                                                   DataType(kFloat64POD, static_cast<uint8_t>(values.size())),
                                                   m_timeSamplingIndex, policy);
                else
                    d.valsArray =
                        OArrayProperty(*this, ".vals", DataType(kFloat64POD, 1), m_timeSamplingIndex, policy);
            }
        } else {
            // Number, kind and order must all match, because values are compared with the first
            // sample by position alone.
            ABCA_ASSERT(codes == d.opCodes, "Every sample of transform " + getObject().getFullName() +
                                                " must have the operations of its first sample");
        }

        d.inherits.set(bool_t(ioSamp.getInheritsXforms()));
        if (!codes.empty()) {
            if (d.valsScalar.getPtr())
                d.valsScalar.set(values.data());
            else
                d.valsArray.set(DoubleArraySample(values));
            // The codes are written once and then repeated, so that the operations have as many
            // samples as the values.
            if (d.numSamples == 0) {
                if (d.opsScalar.getPtr())
                    d.opsScalar.set(codes.data());
                else
                    d.opsArray.set(UcharArraySample(codes));
            } else if (d.opsScalar.getPtr()) {
                d.opsScalar.setFromPrevious();
            } else {
                d.opsArray.setFromPrevious();
            }
        }
        // Compared with the first sample, not the previous one, so slow drift is found: a channel
        // going 0, 4e-13, 8e-13, 1.2e-12 never steps by more than the tolerance, yet is marked at
        // the fourth sample.
        for (size_t i = 0; i < values.size(); ++i)
            if (std::fabs(values[i] - d.firstValues[i]) > kEpsilon)
                d.animated[i] = true;
        // Made at the first sample that departs from the defaults, which need not be sample 0, and
        // written just once. A transform that stays at identity never gets the property.
        if (!identity && !d.isNotConstantIdentity.getPtr()) {
            d.isNotConstantIdentity =
                OBoolProperty(*this, "isNotConstantIdentity", 0u, getErrorHandlerPolicy());
            d.isNotConstantIdentity.set(bool_t(true));
        }
        // Counted last, so a call that throws earlier does not count as a sample.
        ++d.numSamples;
    });
}

void OXformSchema::setFromPrevious() {
    safeCall(*this, "OXformSchema::setFromPrevious", [&] {
        ABCA_ASSERT(m_data, "Invalid transform schema");
        Data& d = *m_data;
        // The properties do not exist until the first set(), so there is nothing to repeat before
        // it.
        ABCA_ASSERT(d.numSamples > 0,
                    "Can not set from previous sample before any sample was set, transform: " +
                        getObject().getFullName());
        d.inherits.setFromPrevious();
        // At most one of each scalar and array pair was created, and neither for an empty stack,
        // hence a test for each.
        if (d.valsScalar.getPtr())
            d.valsScalar.setFromPrevious();
        if (d.valsArray.getPtr())
            d.valsArray.setFromPrevious();
        if (d.opsScalar.getPtr())
            d.opsScalar.setFromPrevious();
        if (d.opsArray.getPtr())
            d.opsArray.setFromPrevious();
        ++d.numSamples;
    });
}

size_t OXformSchema::getNumSamples() const {
    // A schema that was default constructed has no state and reports 0.
    return m_data ? m_data->numSamples : 0;
}

} // namespace Alembic::AbcGeom
