/*
 * Scales vectors to unit length and builds placements with perpendicular axes, and defines the
 * memory pool and context, whose count of adopted objects is read under a lock.
 */
#include "platform/solidkit/iw_base.h"
#include "platform/solidkit/iw_context.h"

IwObject::~IwObject() = default;

IwStatus IwVector3d::Unitize() {
    const double length = Length();
    // Written as a negation so that NaN fails too; the vector is left as it was.
    if (!(length > 0) || !std::isfinite(length))
        return IW_ERR_INVALID_ARGUMENT;
    m_x /= length;
    m_y /= length;
    m_z /= length;
    return IW_SUCCESS;
}

IwStatus IwAxis2Placement::SetCanonical(const IwPoint3d& origin, const IwVector3d& xAxis,
                                        const IwVector3d& yAxis) {
    IwVector3d x = xAxis;
    if (x.Unitize() != IW_SUCCESS)
        return IW_ERR_INVALID_ARGUMENT;
    const double along = yAxis.Dot(x);
    // Takes the part along x out of y: x (1, 0, 0) and y (3, 2, 0) leave (0, 2, 0), which becomes
    // (0, 1, 0).
    IwVector3d y(yAxis.x() - along * x.x(), yAxis.y() - along * x.y(), yAxis.z() - along * x.z());
    if (y.Length() < 1e-12 * (yAxis.Length() + 1) || y.Unitize() != IW_SUCCESS)
        return IW_ERR_INVALID_ARGUMENT;
    // Stored only after both axes passed, so a failure changes nothing.
    m_origin = origin;
    m_x = x;
    m_y = y;
    return IW_SUCCESS;
}

IwVector3d IwAxis2Placement::GetZAxis() const {
    IwVector3d z = m_x.CrossProduct(m_y);
    z.Unitize();
    return z;
}

IwMemPool* IwMemPool::CreateMemPool(long, long, long) {
    return std::unique_ptr<IwMemPool>(new IwMemPool).release();
}
IwMemPool::~IwMemPool() = default;

IwContext::IwContext(IwMemPool* pool, long, long, long, long) : m_pool(pool) {}
IwContext::~IwContext() = default;

std::size_t IwContext::AdoptedCount() const {
    std::lock_guard lock(m_mutex);
    return m_adopted.size();
}
