#pragma once
// The parameter defaults utility as host code reaches it: the core interface "DefaultParamInterface",
// found with GetCOREInterface(PARAM_DEFAULT_INTERFACE). Results are the values of enumeration 7
// (presetkeeper::Result).

#include "platform/win/wintypes.h"
#include "platform/zattrblocks/paramblock.h"
#include "platform/zkernel/fpinterface.h"

class Value;

inline constexpr Interface_ID PARAM_DEFAULT_INTERFACE(0x223c1748, 0x4c2e67cc);

class ZarnParamDefaultInterface : public FPInterfaceDesc {
public:
    using FPInterfaceDesc::FPInterfaceDesc;
    virtual bool IsClassCompatible(ClassDesc* cd, int* result) = 0;
    virtual Value* GetDefaultParamValue(IParamBlock2* pb, ParamID id) = 0;
    virtual Value* GetDefaultParamValue(ClassDesc* cd, const WStr& name, int* result) = 0;
    virtual int ClearDefaultParamValue(ClassDesc* cd, const WStr& name) = 0;
    virtual int ClearAllDefaultParamValues(ClassDesc* cd) = 0;
    virtual int SetDefaultParamValue(IParamBlock2* pb, ParamID id, Value* value, bool persistent) = 0;
    // The parameter's present value becomes its default.
    virtual int SetDefaultParamValueFromCurrent(IParamBlock2* pb, ParamID id, int tabIndex,
                                                bool persistent) = 0;
    virtual int IsDefaultParamValueOverridden(ClassDesc* cd, const WStr& name) = 0;
    virtual int IsDefaultParamValueOverridden(IParamBlock2* pb, ParamID id) = 0;
    virtual int RestoreFactoryDefaultValue(ClassDesc* cd, const WStr& name) = 0;
    virtual int RestoreFactoryDefaultValue(IParamBlock2* pb, ParamID id) = 0;
    // The parameter a control of a parameter rollup shows; false for a control outside one. Any output
    // may be null.
    virtual bool FindParamFromControl(HWND control, ClassDesc** cd, WStr* name, ParamID* id, int* tabIndex,
                                      IParamBlock2** pb) = 0;
    virtual int GetDefaultParamFPValue(ClassDesc* cd, const WStr& name, FPValue& value) = 0;
    virtual int GetDefaultParamFPValue(IParamBlock2* pb, ParamID id, FPValue& value) = 0;
    // Sets an integer or Boolean parameter back to its default; other kinds answer invalidParameterValue.
    virtual int ResetParamToDefault(IParamBlock2* pb, ParamID id, int tabIndex) = 0;
};
