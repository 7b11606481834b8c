#pragma once
// Host material parameters by script name, and their text in material documents.

#include "platform/zarnutil/wstr.h"
#include "platform/zkernel/interval.h"

#include <MaterialXCore/Node.h>

#include <string>

class IParamBlock2;
class Texmap;

namespace sceneship {

// Reads the parameter of that name (any letter case) from the block. False, leaving value alone, when the
// block has no such parameter or the read fails.
bool GetParameterByName(IParamBlock2* block, const WStr& name, TimeValue t, int& value, Interval& valid,
                        int tabIndex = 0);
bool GetParameterByName(IParamBlock2* block, const WStr& name, TimeValue t, float& value, Interval& valid,
                        int tabIndex = 0);
bool GetParameterByName(IParamBlock2* block, const WStr& name, TimeValue t, Texmap*& value, Interval& valid,
                        int tabIndex = 0);

// Reads by name with a fallback for a parameter the block lacks; maps give null then.
int ParameterInt(IParamBlock2* block, const WStr& name, int fallback, TimeValue t = 0);
float ParameterFloat(IParamBlock2* block, const WStr& name, float fallback, TimeValue t = 0);
Texmap* ParameterMap(IParamBlock2* block, const WStr& name, TimeValue t = 0);

// The parameter's value as document text for an input of the document type ("float", "color3",
// "vector3", "boolean", ...), read at the host's current time. Empty when the block lacks the parameter or
// its kind has no text.
std::string FormatParameterValue(IParamBlock2* block, const std::string& parameterName,
                                 const std::string& documentType);

// Declares a boolean input on the settings definition and sets it on the settings node: "true" when the
// integer parameter is non-zero and suppress is not set. Returns what it wrote.
bool AddBooleanSettingInput(IParamBlock2* block, const std::string& inputName, const WStr& parameterName,
                            const MaterialX::InterfaceElementPtr& nodeDef, const MaterialX::NodePtr& node,
                            bool suppress);

} // namespace sceneship
