#pragma once
// What every parameter class of the tasks shares. A parameter object is a table value whose entries are
// the parameters: built from a caller's tree it holds that tree validated against the class's schema
// (unknown top-level names refused, defaults filled in, given values converted to the schema's types);
// built from a property mask it holds the schema's entries carrying one of those bits, by default
// the schema's defaults alone. Copies are deep.

#include "ormundlib/uvsolve_export.h"
#include "ormundlib/value/CVal.h"

namespace NOMD {

namespace NParams {

// A new table: the given tree validated against the schema. The caller's tree is not changed; an
// empty reference counts as an empty table.
UVSOLVE_EXPORT CRef Validated(const CRef& definition, const CRef& given);
// The schema's entries whose properties share a bit with the mask.
UVSOLVE_EXPORT CRef Filtered(const CRef& definition, VALPROPS mask);
// Makes the table node hold the entries of the tree, owned by it from now on; the tree is
// emptied.
UVSOLVE_EXPORT void Adopt(CVal& node, const CRef& tree);

} // namespace NParams

} // namespace NOMD

// The constructors, assignment, destructor and Clone every parameter class has.
#define NOMD_PARAMETER_CLASS(Class)                                                                          \
public:                                                                                                      \
    /* The given tree validated against the schema. */                                                       \
    explicit Class(const CVal& given);                                                                       \
    /* The same for a tree held by a reference (none: an empty table), which validation reads in place. */   \
    explicit Class(const CRef& given);                                                                       \
    /* The schema's entries having one of the property bits; without argument its defaults. */               \
    explicit Class(VALPROPS mask = addDefault);                                                              \
    Class(const Class& other);                                                                               \
    Class& operator=(const Class& other);                                                                    \
    ~Class() override;                                                                                       \
    Class* Clone() const override;
