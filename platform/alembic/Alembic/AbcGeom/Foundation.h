#pragma once
// Shared names of the geometry schemas: scopes, curve and NURBS enumerations, schema titles.

#include "Alembic/Abc/All.h"

namespace Alembic::AbcGeom {

using namespace ::Alembic::Abc;

// How many values a geometry parameter has: one, one per face, per vertex, per face corner...
enum GeometryScope {
    kConstantScope = 0,
    kUniformScope = 1,
    kVaryingScope = 2,
    kVertexScope = 3,
    kFacevaryingScope = 4,
    kUnknownScope = 127
};

// "geoScope" = con, uni, var, vtx or fvr; an unknown scope is left out.
void SetGeometryScope(MetaData& ioMetaData, GeometryScope iScope);
// An absent "geoScope" is constant.
GeometryScope GetGeometryScope(const MetaData& iMetaData);

enum CurveType { kCubic = 0, kLinear = 1, kVariableOrder = 2 };
enum CurvePeriodicity { kNonPeriodic = 0, kPeriodic = 1 };
enum BasisType {
    kNoBasis = 0,
    kBezierBasis = 1,
    kBsplineBasis = 2,
    kCatmullromBasis = 3,
    kHermiteBasis = 4,
    kPowerBasis = 5
};

ALEMBIC_ABC_DECLARE_SCHEMA_INFO("AbcGeom_Xform_v3", "", ".xform", XformSchemaInfo);
ALEMBIC_ABC_DECLARE_SCHEMA_INFO("AbcGeom_PolyMesh_v1", "AbcGeom_GeomBase_v1", ".geom", PolyMeshSchemaInfo);
ALEMBIC_ABC_DECLARE_SCHEMA_INFO("AbcGeom_FaceSet_v1", "AbcGeom_GeomBase_v1", ".faceset", FaceSetSchemaInfo);
ALEMBIC_ABC_DECLARE_SCHEMA_INFO("AbcGeom_Curve_v2", "AbcGeom_GeomBase_v1", ".geom", CurvesSchemaInfo);
ALEMBIC_ABC_DECLARE_SCHEMA_INFO("AbcGeom_NuPatch_v2", "AbcGeom_GeomBase_v1", ".geom", NuPatchSchemaInfo);
ALEMBIC_ABC_DECLARE_SCHEMA_INFO("AbcGeom_Points_v1", "AbcGeom_GeomBase_v1", ".geom", PointsSchemaInfo);
ALEMBIC_ABC_DECLARE_SCHEMA_INFO("AbcGeom_Camera_v1", "", ".geom", CameraSchemaInfo);

// The sample, or an empty one (no values, rank 1) when none was given: schemas store an empty
// array where a piece is missing, and no property takes a sample without a shape.
template <class SAMPLE>
SAMPLE OrEmpty(const SAMPLE& iSamp) {
    return iSamp.getDimensions().rank() == 0 ? SAMPLE(nullptr, Dimensions(0)) : iSamp;
}

// The bounds of a set of points; the empty box for none.
Box3d ComputeBoundsFromPositions(const P3fArraySample& iPositions);

} // namespace Alembic::AbcGeom
