#pragma once
// Published script interfaces: an interface descriptor lists numbered functions, properties (a getter and
// a setter function id) and enumerations; calls reach the interface's dispatcher by function id.
//
// Static interfaces are their own descriptor and are reachable by name from scripts; core interfaces are
// also found by id through GetCOREInterface(Interface_ID); mixin interfaces are implemented by objects
// and answer Animatable::GetInterface(Interface_ID).

#include "platform/win/wintypes.h"
#include "platform/zarnutil/wstr.h"
#include "platform/zkernel/fpvalue.h"
#include "platform/zkernel/ids.h"
#include "platform/zkernel/interval.h"
#include "platform/zkernel/zkernel_export.h"

#include <vector>

class ClassDesc;
class FPInterfaceDesc;

using FunctionID = short;
inline constexpr FunctionID FP_NO_FUNCTION = -1;

using FPStatus = int;
inline constexpr FPStatus FPS_FAIL = 0;
inline constexpr FPStatus FPS_OK = 1;
inline constexpr FPStatus FPS_NO_SUCH_FUNCTION = -1;
inline constexpr FPStatus FPS_ACTION_DISABLED = -2;

// Descriptor flags.
inline constexpr unsigned FP_MIXIN = 0x2; // describes a mixin interface; not reachable by name
inline constexpr unsigned FP_CORE = 0x4;  // also a core interface, found by id

// Function flags.
// The function writes the host's own settings (its ini file, files in its settings folder): the host
// judges a call as a write into that folder (refused when the call comes with a scene).
inline constexpr unsigned FP_WRITES_HOST_SETTINGS = 0x100;

// Direction tags of by-reference parameters.
inline constexpr int FPP_IN_PARAM = 4;
inline constexpr int FPP_OUT_PARAM = 8;
inline constexpr int FPP_IN_OUT_PARAM = FPP_IN_PARAM | FPP_OUT_PARAM;
// The parameter names a file that the function writes: the host judges it as it judges the file of a
// script command that writes one (not a protected file, when the call comes with a scene).
inline constexpr int FPP_WRITES_FILE = 0x100;
// On a bool parameter: the function writes the host's own settings when it is true (as
// FP_WRITES_HOST_SETTINGS).
inline constexpr int FPP_WRITES_HOST_SETTINGS = 0x200;

class ZKERNEL_EXPORT BaseInterface {
public:
    virtual ~BaseInterface();
    virtual Interface_ID GetID() = 0;
    // Another interface of the same object by id: itself for its own id, else null.
    virtual BaseInterface* GetInterface(Interface_ID id);
};

struct FPParamDef {
    WStr internal_name;
    int description = 0;
    ParamType2 type = TYPE_VOID;
    int enumID = -1; // for TYPE_ENUM
    int flags = 0;   // direction tags of a by-reference parameter (none reads as in), FPP_WRITES_*
    // A parameter with a default is a keyword argument in scripts, taking the default when not given.
    FPValue defaultValue{};
    bool HasDefault() const { return !defaultValue.IsVoid(); }
};

struct FPFunctionDef {
    FunctionID ID = FP_NO_FUNCTION;
    WStr internal_name;
    int description = 0;
    ParamType2 result_type = TYPE_VOID;
    int enumID = -1;
    unsigned flags = 0; // FP_WRITES_HOST_SETTINGS among others
    std::vector<FPParamDef> params;
};

struct FPPropDef {
    FunctionID getter_ID = FP_NO_FUNCTION;
    FunctionID setter_ID = FP_NO_FUNCTION;
    WStr internal_name;
    int description = 0;
    ParamType2 prop_type = TYPE_VOID;
    int enumID = -1;
};

struct FPEnum {
    struct Item {
        WStr name;
        int code = 0;
    };
    int ID = -1;
    std::vector<Item> items;
};

class ZKERNEL_EXPORT FPInterface : public BaseInterface {
public:
    virtual FPInterfaceDesc* GetDesc() = 0;
    Interface_ID GetID() override;

    // Calls a function by id: FPS_OK when handled, FPS_NO_SUCH_FUNCTION (-1) for an id the interface does
    // not have. The forms without a time call at time 0.
    virtual FPStatus Invoke(FunctionID fid, TimeValue t, FPValue& result, FPParams* p = nullptr);
    virtual FPStatus Invoke(FunctionID fid, FPValue& result, FPParams* p = nullptr);
    virtual FPStatus Invoke(FunctionID fid, TimeValue t, FPParams* p = nullptr);
    virtual FPStatus Invoke(FunctionID fid, FPParams* p = nullptr);
    // The id of a function or of a property's getter, by name without regard to case; FP_NO_FUNCTION.
    virtual FunctionID FindFn(const MCHAR* name);
    virtual BOOL IsEnabled(FunctionID) { return TRUE; }
    virtual BOOL IsChecked(FunctionID) { return FALSE; }
    virtual BOOL IsVisible(FunctionID) { return TRUE; }

protected:
    // The interface's own functions; the base knows none.
    virtual FPStatus Dispatch(FunctionID fid, TimeValue t, FPValue& result, FPParams* p);
};

// What load_descriptor takes.
struct FPInterfaceDeclaration {
    Interface_ID id;
    WStr internal_name;
    int description = 0;
    ClassDesc* owner = nullptr; // the class descriptor whose interface list gets the interface
    unsigned flags = 0;
    std::vector<FPFunctionDef> functions;
    std::vector<FPPropDef> props;
    std::vector<FPEnum> enumerations;
};

class ZKERNEL_EXPORT FPInterfaceDesc : public FPInterface {
public:
    FPInterfaceDesc() = default;
    explicit FPInterfaceDesc(FPInterfaceDeclaration declaration) { load_descriptor(std::move(declaration)); }
    ~FPInterfaceDesc() override;
    FPInterfaceDesc(const FPInterfaceDesc&) = delete;
    FPInterfaceDesc& operator=(const FPInterfaceDesc&) = delete;

    // Takes the declaration, adds the interface to its owner's interface list, and registers it by name
    // (not for mixins) and as a core interface when FP_CORE is set.
    void load_descriptor(FPInterfaceDeclaration declaration);

    FPInterfaceDesc* GetDesc() override { return this; }
    Interface_ID GetID() override { return ID; }
    // The descriptor's initialisation: the host calls it once for each core interface as it starts
    // (InitCOREInterfaces), after its modules are loaded.
    virtual void Init() {}
    // Init, unless it ran before.
    void InitOnce();

    const FPFunctionDef* GetFnDef(FunctionID fid) const;
    const FPPropDef* GetPropDef(const MCHAR* name) const;
    const FPEnum* GetEnum(int id) const;

    Interface_ID ID;
    WStr internal_name;
    int description = 0;
    ClassDesc* cd = nullptr;
    unsigned flags = 0;
    std::vector<FPFunctionDef> functions;
    std::vector<FPPropDef> props;
    std::vector<FPEnum> enumerations;

private:
    bool registered_ = false;
    bool initialised_ = false;
};

// A static interface: one object, its own descriptor, its functions called without an object.
class ZKERNEL_EXPORT FPStaticInterface : public FPInterfaceDesc {
public:
    using FPInterfaceDesc::FPInterfaceDesc;
};

// A mixin interface: implemented by objects, described by a shared descriptor declared with FP_MIXIN.
class ZKERNEL_EXPORT FPMixinInterface : public FPInterface {};

// Static and core interfaces by internal name (without regard to case); null when none.
ZKERNEL_EXPORT FPInterface* FindPublishedInterface(const MCHAR* name);
ZKERNEL_EXPORT std::vector<FPInterfaceDesc*> PublishedInterfaces();
// Changes whenever an interface is published or withdrawn.
ZKERNEL_EXPORT unsigned PublishedInterfacesGeneration();

// Core interfaces by id: the host's own and those registered by plug-ins.
ZKERNEL_EXPORT void RegisterCOREInterface(FPInterface* fpi);
ZKERNEL_EXPORT void UnregisterCOREInterface(FPInterface* fpi);
ZKERNEL_EXPORT FPInterface* GetCOREInterface(Interface_ID id);
ZKERNEL_EXPORT int NumCOREInterfaces();
// The host's start-up: Init of every core interface's descriptor that has not had it yet, in the order
// they were registered.
ZKERNEL_EXPORT void InitCOREInterfaces();
ZKERNEL_EXPORT FPInterface* GetCOREInterfaceAt(int i);
