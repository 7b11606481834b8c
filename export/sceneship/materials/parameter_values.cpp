/*
 * Looks up block parameters by name and reads them as typed values or as document text.
 * FindParameter is the common gate: a null block or an unknown name stops there, and each reader
 * answers with its fallback, a failure or empty text. Callers can therefore ask for parameters a
 * material may not have.
 */
#include "export/sceneship/materials/parameter_values.h"

#include "platform/zattrblocks/paramblock.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/multioutput.h"

#include <MaterialXCore/Value.h>

#include <initializer_list>

namespace sceneship {

namespace {

// The id of the named parameter, or -1.
ParamID FindParameter(IParamBlock2* block, const WStr& name) {
    ParamBlockDesc2* desc = block ? block->GetDesc() : nullptr;
    if (!desc || desc->paramdefs.empty())
        return -1;
    const int index = desc->NameToIndex(name.data());
    // The index is checked against the description's count before it is turned into an id, because
    // only the id may be used to read the block.
    if (index < 0 || index >= desc->Count())
        return -1;
    return desc->IndextoID(index);
}

template <class T>
bool ReadByName(IParamBlock2* block, const WStr& name, TimeValue t, T& value, Interval& valid, int tabIndex) {
    const ParamID id = FindParameter(block, name);
    // The id test comes first, so the block is not touched when it is null or lacks the parameter.
    return id >= 0 && block->GetValue(id, t, value, valid, tabIndex);
}

// Builds the comma-separated form MaterialX uses for colours and vectors: 1, 0.5 and 0 become "1,
// 0.5, 0".
std::string Join(std::initializer_list<float> values) {
    std::string text;
    for (float v : values) {
        if (!text.empty())
            text += ", ";
        text += MaterialX::toValueString(v);
    }
    return text;
}

bool IsVectorType(const std::string& type) {
    return type == "color3" || type == "vector3";
}

} // namespace

bool GetParameterByName(IParamBlock2* block, const WStr& name, TimeValue t, int& value, Interval& valid,
                        int tabIndex) {
    return ReadByName(block, name, t, value, valid, tabIndex);
}

bool GetParameterByName(IParamBlock2* block, const WStr& name, TimeValue t, float& value, Interval& valid,
                        int tabIndex) {
    return ReadByName(block, name, t, value, valid, tabIndex);
}

bool GetParameterByName(IParamBlock2* block, const WStr& name, TimeValue t, Texmap*& value, Interval& valid,
                        int tabIndex) {
    return ReadByName(block, name, t, value, valid, tabIndex);
}

int ParameterInt(IParamBlock2* block, const WStr& name, int fallback, TimeValue t) {
    Interval valid = FOREVER;
    // The fallback doubles as the output variable, so a parameter that is not found leaves it
    // unchanged to be returned.
    GetParameterByName(block, name, t, fallback, valid);
    return fallback;
}

float ParameterFloat(IParamBlock2* block, const WStr& name, float fallback, TimeValue t) {
    Interval valid = FOREVER;
    GetParameterByName(block, name, t, fallback, valid);
    return fallback;
}

Texmap* ParameterMap(IParamBlock2* block, const WStr& name, TimeValue t) {
    Texmap* map = nullptr;
    Interval valid = FOREVER;
    GetParameterByName(block, name, t, map, valid);
    // A slot fed one channel of a multi-output map exports the map that channel gives.
    return ResolveChannelMap(map, t);
}

std::string FormatParameterValue(IParamBlock2* block, const std::string& parameterName,
                                 const std::string& documentType) {
    const ParamID id = FindParameter(block, WStr::FromUTF8(parameterName));
    if (id < 0)
        return {};
    const ParamDef* def = block->GetDesc()->GetParamDef(id);
    const TimeValue now = GetCOREInterface()->GetTime();
    Interval valid = FOREVER;
    // A parameter without a definition is handled as TYPE_VOID and ends in the default case with
    // empty text.
    switch (def ? def->type : TYPE_VOID) {
    case TYPE_FLOAT:
    case TYPE_WORLD: {
        float v = 0;
        if (!block->GetValue(id, now, v, valid))
            return {};
        // A single number feeding a three-part input is repeated: 0.5 for a "color3" becomes "0.5,
        // 0.5, 0.5".
        return IsVectorType(documentType) ? Join({v, v, v}) : MaterialX::toValueString(v);
    }
    case TYPE_INT:
    case TYPE_BOOL: {
        int v = 0;
        if (!block->GetValue(id, now, v, valid))
            return {};
        // For a "boolean" input any non-zero number is "true"; for other types the number itself
        // is written, so 3 stays "3".
        if (documentType == "boolean")
            return v != 0 ? "true" : "false";
        return std::to_string(v);
    }
    case TYPE_RGBA:
    case TYPE_POINT3: {
        Point3 v;
        if (!block->GetValue(id, now, v, valid))
            return {};
        return Join({v.x, v.y, v.z});
    }
    case TYPE_STRING:
    case TYPE_FILENAME: {
        WStr v;
        if (!block->GetValue(id, 0, v, valid))
            return {};
        return v.ToUTF8();
    }
    case TYPE_POINT4:
    case TYPE_FRGBA: {
        Point4 v;
        if (!block->GetValue(id, now, v, valid))
            return {};
        // Three-part inputs drop the fourth component: 0.2, 0.4, 0.6, 1 becomes "0.2, 0.4, 0.6"
        // for a "color3".
        return IsVectorType(documentType) ? Join({v.x, v.y, v.z}) : Join({v.x, v.y, v.z, v.w});
    }
    case TYPE_POINT2: {
        Point2 v;
        if (!block->GetValue(id, now, v, valid))
            return {};
        return Join({v.x, v.y});
    }
    default:
        return {};
    }
}

// The input is added to the definition and the node even when it is false, which keeps the two in
// step. The result is the value after suppression, so callers can chain switches: a suppressed
// transmission returns false and thereby suppresses volume as well.
bool AddBooleanSettingInput(IParamBlock2* block, const std::string& inputName, const WStr& parameterName,
                            const MaterialX::InterfaceElementPtr& nodeDef, const MaterialX::NodePtr& node,
                            bool suppress) {
    nodeDef->addInput(inputName, "boolean");
    MaterialX::InputPtr input = node->addInput(inputName, "boolean");
    const bool truth = ParameterInt(block, parameterName, 0) != 0 && !suppress;
    input->setValueString(truth ? "true" : "false");
    return truth;
}

} // namespace sceneship
