/*
 * Generates the shared constructors, assignment, destructor and Clone of the parameter classes
 * from one macro, then adds small readers and writers of single entries. A constructor that builds
 * a tree starts as an empty table, has the caller's tree validated or the schema filtered by the
 * mask, and lets Adopt move the result in and take ownership. The readers and writers then work on
 * that object by entry name, sharing two helpers for "PrimType".
 */
#include "ormundlib/params/CTaskConstrainParams.h"
#include "ormundlib/params/CTaskCutParams.h"
#include "ormundlib/params/CTaskExportParams.h"
#include "ormundlib/params/CTaskHideParams.h"
#include "ormundlib/params/CTaskImportParams.h"
#include "ormundlib/params/CTaskInitParams.h"
#include "ormundlib/params/CTaskIslandGroupParams.h"
#include "ormundlib/params/CTaskIslandPropertiesParams.h"
#include "ormundlib/params/CTaskOptimizeParams.h"
#include "ormundlib/params/CTaskPackParams.h"
#include "ormundlib/params/CTaskSelectParams.h"
#include "ormundlib/params/CTaskSetLibParams.h"
#include "ormundlib/params/CTaskUnfoldParams.h"
#include "ormundlib/params/CTaskWeldParams.h"

#include <memory>

// The shared constructors of one class, its schema built by the given expression.
#define NOMD_PARAMETER_CLASS_DEFINITIONS(Class, schema)                                                      \
    Class::Class(const CVal& given) : CVal(VT_TABLE, none) {                                                 \
        NParams::Adopt(*this, NParams::Validated(schema, CRef(given.Clone())));                              \
    }                                                                                                        \
    Class::Class(const CRef& given) : CVal(VT_TABLE, none) {                                                 \
        NParams::Adopt(*this, NParams::Validated(schema, given));                                            \
    }                                                                                                        \
    Class::Class(VALPROPS mask) : CVal(VT_TABLE, none) {                                                     \
        NParams::Adopt(*this, NParams::Filtered(schema, mask));                                              \
    }                                                                                                        \
    Class::Class(const Class& other) = default;                                                              \
    Class& Class::operator=(const Class& other) {                                                            \
        CVal::operator=(other);                                                                              \
        return *this;                                                                                        \
    }                                                                                                        \
    Class::~Class() = default;                                                                               \
    Class* Class::Clone() const {                                                                            \
        return std::make_unique<Class>(*this).release();                                                     \
    }

namespace NOMD {

// The schema argument is pasted as an expression into three constructors, so each of them builds a
// new schema when it runs. That is needed: validation and filtering keep some schema nodes, and
// Adopt gives them a new owner, which would disturb a schema shared between objects. Clone returns
// a raw pointer that its caller must own.
NOMD_PARAMETER_CLASS_DEFINITIONS(CTaskInitParams, Definition())
NOMD_PARAMETER_CLASS_DEFINITIONS(CTaskImportParams, Definition())
NOMD_PARAMETER_CLASS_DEFINITIONS(CTaskExportParams, Definition())
NOMD_PARAMETER_CLASS_DEFINITIONS(CTaskSelectParams, Definition())
NOMD_PARAMETER_CLASS_DEFINITIONS(CTaskUnfoldParams, Definition())
NOMD_PARAMETER_CLASS_DEFINITIONS(CTaskOptimizeParams, Definition())
NOMD_PARAMETER_CLASS_DEFINITIONS(CTaskPackParams, Definition(none))
NOMD_PARAMETER_CLASS_DEFINITIONS(CTaskIslandPropertiesParams, Definition())
NOMD_PARAMETER_CLASS_DEFINITIONS(CTaskIslandGroupParams, Definition())
NOMD_PARAMETER_CLASS_DEFINITIONS(CTaskConstrainParams, Definition())
NOMD_PARAMETER_CLASS_DEFINITIONS(CTaskSetLibParams, Definition())
NOMD_PARAMETER_CLASS_DEFINITIONS(CTaskCutParams, Definition())
NOMD_PARAMETER_CLASS_DEFINITIONS(CTaskHideParams, Definition())
NOMD_PARAMETER_CLASS_DEFINITIONS(CTaskWeldParams, Definition())

namespace {

// Reads without testing for the entry, so the tree must hold "PrimType". Default-built and
// validated trees do, since the schemas of the classes calling this give it a default; a tree
// built from another property mask may not.
PRIMTYPES PrimTypeOf(const CVal& params) {
    return NameToPrimType(params.GetString("PrimType"));
}

// Has the same precondition as the reader: the text is replaced inside an entry that must already
// be there.
void SetPrimTypeOf(CVal& params, PRIMTYPES type) {
    params.SetString("PrimType") = PrimTypeName(type);
}

} // namespace

PRIMTYPES CTaskUnfoldParams::GetPrimType() const {
    return PrimTypeOf(*this);
}
void CTaskUnfoldParams::SetPrimType(PRIMTYPES type) {
    SetPrimTypeOf(*this, type);
}
PRIMTYPES CTaskOptimizeParams::GetPrimType() const {
    return PrimTypeOf(*this);
}
void CTaskOptimizeParams::SetPrimType(PRIMTYPES type) {
    SetPrimTypeOf(*this, type);
}
// The schema declares "Start" without a default, so a default-built object lacks it; an absent
// entry and an explicit 0 read the same.
double CTaskOptimizeParams::GetStart() const {
    return Exists("Start") ? GetDouble("Start") : 0.0;
}
// Replaces the "Edge" that the schema puts here by default.
void CTaskCutParams::SetPrimType(PRIMTYPES type) {
    SetPrimTypeOf(*this, type);
}
void CTaskWeldParams::SetPrimType(PRIMTYPES type) {
    SetPrimTypeOf(*this, type);
}
PRIMTYPES CTaskSelectParams::GetPrimType() const {
    return PrimTypeOf(*this);
}
// Leaves "WorkingSetPrimType" alone; that entry has its own writer, which adds it when absent.
void CTaskSelectParams::SetPrimType(PRIMTYPES type) {
    SetPrimTypeOf(*this, type);
}

} // namespace NOMD
