#include "Alembic/AbcGeom/XformSample.h"

namespace Alembic::AbcGeom {

size_t XformSample::addOp(const XformOp& iOp) {
    m_ops.push_back(iOp);
    return m_ops.size() - 1;
}

size_t XformSample::addOp(XformOp iOp, const V3d& iValue) {
    ABCA_ASSERT(iOp.getNumChannels() == 3, "This transform operation does not take three values");
    for (size_t i = 0; i < 3; ++i)
        iOp.setChannelValue(i, iValue[static_cast<int>(i)]);
    return addOp(iOp);
}

size_t XformSample::addOp(XformOp iOp, const V3d& iAxis, double iAngleInDegrees) {
    ABCA_ASSERT(iOp.getType() == kRotateOperation, "Only a rotate operation takes an axis and an angle");
    for (size_t i = 0; i < 3; ++i)
        iOp.setChannelValue(i, iAxis[static_cast<int>(i)]);
    iOp.setChannelValue(3, iAngleInDegrees);
    return addOp(iOp);
}

size_t XformSample::addOp(XformOp iOp, double iSingleAxisRotationInDegrees) {
    ABCA_ASSERT(iOp.getNumChannels() == 1, "Only single-axis rotations take one angle");
    iOp.setChannelValue(0, iSingleAxisRotationInDegrees);
    return addOp(iOp);
}

size_t XformSample::addOp(XformOp iOp, const M44d& iMatrix) {
    ABCA_ASSERT(iOp.getType() == kMatrixOperation, "Only a matrix operation takes a matrix");
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            iOp.setChannelValue(static_cast<size_t>(r * 4 + c), iMatrix[r][c]);
    return addOp(iOp);
}

size_t XformSample::getNumOpChannels() const {
    size_t n = 0;
    for (const XformOp& op : m_ops)
        n += op.getNumChannels();
    return n;
}

XformOp& XformSample::findOrAdd(XformOperationType iType, uint8_t iHint) {
    for (XformOp& op : m_ops)
        if (op.getType() == iType && op.getHint() == iHint)
            return op;
    return m_ops[addOp(XformOp(iType, iHint))];
}

void XformSample::setTranslation(const V3d& iTrans) {
    XformOp& op = findOrAdd(kTranslateOperation, kTranslateHint);
    for (size_t i = 0; i < 3; ++i)
        op.setChannelValue(i, iTrans[static_cast<int>(i)]);
}

void XformSample::setScale(const V3d& iScale) {
    XformOp& op = findOrAdd(kScaleOperation, kScaleHint);
    for (size_t i = 0; i < 3; ++i)
        op.setChannelValue(i, iScale[static_cast<int>(i)]);
}

void XformSample::setRotation(const V3d& iAxis, double iAngleInDegrees) {
    XformOp& op = findOrAdd(kRotateOperation, kRotateHint);
    for (size_t i = 0; i < 3; ++i)
        op.setChannelValue(i, iAxis[static_cast<int>(i)]);
    op.setChannelValue(3, iAngleInDegrees);
}

void XformSample::setXRotation(double iAngleInDegrees) {
    findOrAdd(kRotateXOperation, kRotateHint).setChannelValue(0, iAngleInDegrees);
}
void XformSample::setYRotation(double iAngleInDegrees) {
    findOrAdd(kRotateYOperation, kRotateHint).setChannelValue(0, iAngleInDegrees);
}
void XformSample::setZRotation(double iAngleInDegrees) {
    findOrAdd(kRotateZOperation, kRotateHint).setChannelValue(0, iAngleInDegrees);
}

void XformSample::setMatrix(const M44d& iMatrix) {
    m_ops.clear();
    addOp(XformOp(kMatrixOperation, kMatrixHint), iMatrix);
}

} // namespace Alembic::AbcGeom
