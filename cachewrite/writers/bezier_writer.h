#pragma once
// A spline shape as Alembic curves, one object per spline: each segment one curve, a line of two
// vertices or a cubic Bezier of four (its knots and the handles between them).

#include "cachewrite/custom_attributes.h"
#include "cachewrite/writers/alembic_writer.h"
#include "cachewrite/writers/writer_support.h"
#include "platform/alembic/Alembic/AbcGeom/All.h"

#include <string>
#include <vector>

class BezierShape;
class INode;
class Object;
class Spline3D;

namespace cachewrite {

class ZarnAlembicNode;

// The shape of an editable or a simple spline; null for anything else.
BezierShape* GetBezierShape(Object* object);

class ZarnBezierWriter : public ZarnAlembicWriter {
public:
    ZarnBezierWriter(ZarnAlembicNode& entry, INode* node, Object* object, const std::string& name);
    void Write(TimeValue t) override;

private:
    void WriteBezierSpline(const Spline3D& spline, Alembic::AbcGeom::OCurvesSchema& schema);
    static void Repeat(Alembic::AbcGeom::OCurvesSchema& schema);

    Alembic::Abc::OCompoundProperty transformProperties_;
    INode* node_;
    std::vector<Alembic::AbcGeom::OCurves> curves_;
    CustomAttributeTable attributes_;
    WriterLog log_;
};

} // namespace cachewrite
