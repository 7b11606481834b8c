#pragma once
// Script values of the host's objects that scripts make or reach (texture maps, materials, other
// reference targets) and of the published interfaces that functions answer with. An object value gives
// its parameters by internal name, `name`, and the properties and functions of the interfaces it mixes
// in (c.addInput(), io.name = "x"); a class of map or material is made by calling its internal name
// (Compound()).

#include "platform/ZARNScrpt/ZARNScrpt_export.h"
#include "platform/ZARNScrpt/value_core.h"
#include "platform/zattrblocks/paramblock.h"
#include "platform/zkernel/fpinterface.h"

#include <vector>

class HashTable;

// The value of an object (undefined for null); nodes and modifiers get their own kinds of value.
ZARNSCRPT_EXPORT Value* object_value(ReferenceTarget* object);
// The value of a published interface of an object (undefined for null).
ZARNSCRPT_EXPORT Value* interface_value(FPInterface* fpi);
// The parameter (by internal name), mixin property or mixin function of that name of an object, with
// `found` false when it has none; `owner` is the value that keeps the object alive.
ZARNSCRPT_EXPORT Value* get_object_member(Value* owner, ReferenceTarget* object, const MCHAR* name, bool* found);
// Sets such a parameter or property; false when the object has none of that name.
ZARNSCRPT_EXPORT bool set_object_member(ReferenceTarget* object, const MCHAR* name, Value* v);
ZARNSCRPT_EXPORT std::vector<WStr> object_member_names(ReferenceTarget* object);
// The interface a value stands for: an interface value's own, or null (undefined gives null).
ZARNSCRPT_EXPORT FPInterface* value_to_interface(Value* value);
// Publishes a constructor for every class of map and material the host knows, by internal name.
void sync_class_constructors(HashTable* table);
// The class a constructor stands for, where a function takes a class (null for other values).
ClassDesc* constructor_class(Value* value);

// A parameter read at the script's time, and a parameter set from a script value (an error when the
// block refuses it).
Value* ParameterValue(IParamBlock2* block, ParamID id);
void SetParameter(IParamBlock2* block, ParamID id, Value* v);
