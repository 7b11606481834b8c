#pragma once
// One sample of a transform: a stack of operations, and whether it inherits its parent's.

#include "Alembic/AbcGeom/XformOp.h"

namespace Alembic::AbcGeom {

class XformSample {
public:
    XformSample() = default;

    // Appends an operation; answers its index.
    size_t addOp(const XformOp& iOp);
    size_t addOp(XformOp iOp, const V3d& iValue);
    size_t addOp(XformOp iOp, const V3d& iAxis, double iAngleInDegrees);
    size_t addOp(XformOp iOp, double iSingleAxisRotationInDegrees);
    size_t addOp(XformOp iOp, const M44d& iMatrix);

    const XformOp& getOp(size_t i) const { return m_ops.at(i); }
    XformOp& operator[](size_t i) { return m_ops.at(i); }
    const std::vector<XformOp>& getOps() const { return m_ops; }
    size_t getNumOps() const { return m_ops.size(); }
    size_t getNumOpChannels() const;

    // Convenience setters: each updates its operation or appends it. setMatrix replaces the whole
    // stack with one matrix operation.
    void setTranslation(const V3d& iTrans);
    void setScale(const V3d& iScale);
    void setRotation(const V3d& iAxis, double iAngleInDegrees);
    void setXRotation(double iAngleInDegrees);
    void setYRotation(double iAngleInDegrees);
    void setZRotation(double iAngleInDegrees);
    void setMatrix(const M44d& iMatrix);

    void setInheritsXforms(bool iInherits) { m_inherits = iInherits; }
    bool getInheritsXforms() const { return m_inherits; }

    void reset() { *this = XformSample(); }

private:
    XformOp& findOrAdd(XformOperationType iType, uint8_t iHint);

    std::vector<XformOp> m_ops;
    bool m_inherits = true;
};

} // namespace Alembic::AbcGeom
