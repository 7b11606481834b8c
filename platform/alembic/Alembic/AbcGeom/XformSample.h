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
    size_t addOp(XformOp iOp, const M44d& iMatrix);

    const XformOp& getOp(size_t i) const { return m_ops.at(i); }
    XformOp& operator[](size_t i) { return m_ops.at(i); }
    const std::vector<XformOp>& getOps() const { return m_ops; }
    size_t getNumOps() const { return m_ops.size(); }
    size_t getNumOpChannels() const;

    // setTranslation updates the translation or appends one; setMatrix replaces the whole stack
    // with one matrix operation.
    void setTranslation(const V3d& iTrans);
    void setMatrix(const M44d& iMatrix);

    void setInheritsXforms(bool iInherits) { m_inherits = iInherits; }
    bool getInheritsXforms() const { return m_inherits; }

    void reset() { *this = XformSample(); }

private:
    std::vector<XformOp> m_ops;
    bool m_inherits = true;
};

} // namespace Alembic::AbcGeom
