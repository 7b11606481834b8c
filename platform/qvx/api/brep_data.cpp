/*
 * Anchors the polymorphic bases of the data interfaces by defining their virtual destructors out
 * of line in one translation unit.
 */
#include "platform/qvx/api/brep_data.h"

namespace QVX {

IBaseData::~IBaseData() = default;
IDataResourceManager::~IDataResourceManager() = default;
CurveDataVisitor::~CurveDataVisitor() = default;
SurfaceDataVisitor::~SurfaceDataVisitor() = default;
ISubEntityStyles::~ISubEntityStyles() = default;
ISubObjectPersistentIds::~ISubObjectPersistentIds() = default;

} // namespace QVX
