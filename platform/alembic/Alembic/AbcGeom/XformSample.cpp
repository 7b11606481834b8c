/*
 * Builds the operation stack in the order of the calls; the value-taking addOp overloads fill
 * their own copy of the op, so the caller's op stays unchanged.
 */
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

size_t XformSample::addOp(XformOp iOp, const M44d& iMatrix) {
    ABCA_ASSERT(iOp.getType() == kMatrixOperation, "Only a matrix operation takes a matrix");
    // Channels hold the matrix row by row: row 3, column 0 goes to channel 12.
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

void XformSample::setTranslation(const V3d& iTrans) {
    for (XformOp& op : m_ops) {
        // The hint must match too, or a pivot, which is also a translation, would be overwritten.
        // The first match is updated in place and keeps its position in the stack.
        if (op.getType() == kTranslateOperation && op.getHint() == kTranslateHint) {
            for (size_t i = 0; i < 3; ++i)
                op.setChannelValue(i, iTrans[static_cast<int>(i)]);
            return;
        }
    }
    addOp(XformOp(kTranslateOperation, kTranslateHint), iTrans);
}

void XformSample::setMatrix(const M44d& iMatrix) {
    m_ops.clear();
    addOp(XformOp(kMatrixOperation, kMatrixHint), iMatrix);
}

} // namespace Alembic::AbcGeom
