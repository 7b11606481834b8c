#pragma once
// The NURBS content of a node: every CV curve of the object's NURBS set as Alembic B-spline curves,
// every untrimmed surface as an Alembic NURBS patch. The objects are found once, when the export
// starts, and matched by name at every later sample.

#include "cachewrite/custom_attributes.h"
#include "cachewrite/writers/alembic_writer.h"
#include "cachewrite/writers/writer_support.h"
#include "platform/alembic/Alembic/AbcGeom/All.h"

#include <map>
#include <set>
#include <string>

class INode;
class NURBSCVCurve;
class NURBSObject;
class NURBSSet;
class NURBSSurface;
class Object;

namespace cachewrite {

class ZarnAlembicNode;

// The object as editable NURBS at t, converting when it must; `mustDelete` tells that the result is a
// new object of the caller's. Null when it does not convert.
Object* ToNurbsObject(Object* object, TimeValue t, bool& mustDelete);

// A surface of the set that a multi-curve trim surface of the set trims.
bool IsTrimmedSurface(const NURBSObject& object);

class ZarnNurbsWriter : public ZarnAlembicWriter {
public:
    ZarnNurbsWriter(ZarnAlembicNode& entry, INode* node, Object* object);
    void Write(TimeValue t) override;

private:
    // The archive names of the set's curves and surfaces in set order: '/' replaced, a repeated name
    // numbered; empty for the objects that are not written.
    std::vector<std::string> NamesOf(const NURBSSet& set) const;
    // False when nothing new could be written (the previous sample stands).
    bool WriteCVCurve(const NURBSCVCurve& curve, TimeValue t, Alembic::AbcGeom::OCurvesSchema& schema);
    bool WriteNurbsSurface(const NURBSSurface& surface, TimeValue t, Alembic::AbcGeom::ONuPatchSchema& schema);
    void RepeatAllBut(const std::set<std::string>& written);

    Alembic::Abc::OCompoundProperty transformProperties_;
    INode* node_;
    std::map<std::string, Alembic::AbcGeom::OCurves> curves_;
    std::map<std::string, Alembic::AbcGeom::ONuPatch> surfaces_;
    // The user properties that take the node's custom attributes: those of the first written object.
    Alembic::Abc::OCompoundProperty attributeTarget_;
    CustomAttributeTable attributes_;
    WriterLog log_;
};

} // namespace cachewrite
