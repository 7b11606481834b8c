#pragma once
// One operation of a transform stack (scale, translate, rotate, matrix) and its channel values.

#include "Alembic/AbcGeom/Foundation.h"

#include <vector>

namespace Alembic::AbcGeom {

enum XformOperationType {
    kScaleOperation = 0,
    kTranslateOperation = 1,
    kRotateOperation = 2,
    kMatrixOperation = 3,
    kRotateXOperation = 4,
    kRotateYOperation = 5,
    kRotateZOperation = 6
};

enum MatrixHint { kMatrixHint = 0, kMayaShearHint = 1 };
enum RotateHint { kRotateHint = 0, kRotateOrientationHint = 1 };
enum ScaleHint { kScaleHint = 0 };
enum TranslateHint {
    kTranslateHint = 0,
    kScalePivotPointHint = 1,
    kScalePivotTranslationHint = 2,
    kRotatePivotPointHint = 3,
    kRotatePivotTranslationHint = 4
};

class XformOp {
public:
    XformOp() : XformOp(kTranslateOperation, kTranslateHint) {}
    XformOp(XformOperationType iType, uint8_t iHint = 0);
    // From the stored byte: type in the high nibble, hint in the low one.
    explicit XformOp(uint8_t iEncodedOp);

    XformOperationType getType() const { return m_type; }
    // Hints out of range for the type count as 0.
    uint8_t getHint() const { return m_hint; }
    uint8_t getOpEncoding() const { return static_cast<uint8_t>(m_type << 4 | (m_hint & 0xF)); }

    size_t getNumChannels() const { return m_channels.size(); }
    double getChannelValue(size_t i) const { return m_channels.at(i); }
    void setChannelValue(size_t i, double iValue) { m_channels.at(i) = iValue; }
    // The value of channel i for which the op changes nothing.
    double getDefaultChannelValue(size_t i) const;

private:
    XformOperationType m_type;
    uint8_t m_hint;
    std::vector<double> m_channels;
};

} // namespace Alembic::AbcGeom
