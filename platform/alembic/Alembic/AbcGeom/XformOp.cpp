/*
 * Sets up an operation's channels from its type: the count and the starting values both depend on
 * it, and the starting values make a new op neutral. An out-of-range hint falls back to 0, whereas
 * an out-of-range type throws.
 */
#include "Alembic/AbcGeom/XformOp.h"

namespace Alembic::AbcGeom {

namespace {
size_t channelCount(XformOperationType iType) {
    switch (iType) {
    case kScaleOperation:
    case kTranslateOperation:
        return 3;
    case kRotateOperation:
        return 4;
    case kMatrixOperation:
        return 16;
    default:
        return 1;
    }
}

uint8_t hintLimit(XformOperationType iType) {
    switch (iType) {
    case kTranslateOperation:
        return kRotatePivotTranslationHint;
    case kMatrixOperation:
        return kMayaShearHint;
    case kScaleOperation:
        return kScaleHint;
    default:
        return kRotateOrientationHint;
    }
}
} // namespace

XformOp::XformOp(XformOperationType iType, uint8_t iHint)
    : m_type(iType), m_hint(iHint <= hintLimit(iType) ? iHint : 0), m_channels(channelCount(iType)) {
    ABCA_ASSERT(iType >= kScaleOperation && iType <= kRotateZOperation,
                "Invalid transform operation type " + std::to_string(static_cast<int>(iType)));
    for (size_t i = 0; i < m_channels.size(); ++i)
        m_channels[i] = getDefaultChannelValue(i);
}

// 0x13 gives type 1 and hint 3, a translation marked as rotate pivot point. High nibbles 7 to 15
// name no type and throw.
XformOp::XformOp(uint8_t iEncodedOp)
    : XformOp(static_cast<XformOperationType>(iEncodedOp >> 4), static_cast<uint8_t>(iEncodedOp & 0xF)) {}

double XformOp::getDefaultChannelValue(size_t i) const {
    if (m_type == kScaleOperation)
        return 1.0;
    // Channels 0, 5, 10 and 15 are the diagonal of the 4x4 matrix.
    if (m_type == kMatrixOperation)
        return i % 5 == 0 ? 1.0 : 0.0;
    return 0.0;
}

} // namespace Alembic::AbcGeom
