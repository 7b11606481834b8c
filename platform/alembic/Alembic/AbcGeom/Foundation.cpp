#include "Alembic/AbcGeom/Foundation.h"

namespace Alembic::AbcGeom {

namespace {
struct ScopeName {
    GeometryScope scope;
    const char* name;
};
const ScopeName kScopes[] = {{kConstantScope, "con"},
                             {kUniformScope, "uni"},
                             {kVaryingScope, "var"},
                             {kVertexScope, "vtx"},
                             {kFacevaryingScope, "fvr"}};
} // namespace

void SetGeometryScope(MetaData& ioMetaData, GeometryScope iScope) {
    for (const ScopeName& s : kScopes)
        if (s.scope == iScope)
            ioMetaData.set("geoScope", s.name);
}

GeometryScope GetGeometryScope(const MetaData& iMetaData) {
    const std::string value = iMetaData.get("geoScope");
    if (value.empty())
        return kConstantScope;
    for (const ScopeName& s : kScopes)
        if (value == s.name)
            return s.scope;
    return kUnknownScope;
}

Box3d ComputeBoundsFromPositions(const P3fArraySample& iPositions) {
    Box3d bounds;
    for (size_t i = 0; i < iPositions.size(); ++i)
        bounds.extendBy(V3d(iPositions[i]));
    return bounds;
}

} // namespace Alembic::AbcGeom
