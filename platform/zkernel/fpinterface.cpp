/*
 * Keeps two lists, published descriptors searched by name and core interfaces searched by id, and
 * routes calls to an interface's Dispatch. Loading a descriptor enters it in the lists its flags
 * call for, and its destructor takes it out again. Init does not run on loading but later, through
 * InitCOREInterfaces. The lists hold plain pointers and own nothing.
 */
#include "platform/zkernel/fpinterface.h"

#include "platform/zarnutil/textcase.h"
#include "platform/zkernel/classdesc.h"

#include <algorithm>
#include <atomic>

namespace {

// A local static exists from its first use, so static interfaces in other files can register
// during load. It is complete before the registering object is, and so is destroyed after it.
std::vector<FPInterfaceDesc*>& Published() {
    static std::vector<FPInterfaceDesc*> interfaces;
    return interfaces;
}

std::atomic<unsigned> g_generation{0};

std::vector<FPInterface*>& CoreInterfaces() {
    static std::vector<FPInterface*> interfaces;
    return interfaces;
}

template <typename T>
void Erase(std::vector<T*>& list, T* item) {
    // Keeps the order of the rest; an item not in the list changes nothing.
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

} // namespace

BaseInterface::~BaseInterface() = default;

BaseInterface* BaseInterface::GetInterface(Interface_ID id) {
    return id == GetID() ? this : nullptr;
}

Interface_ID FPInterface::GetID() {
    FPInterfaceDesc* desc = GetDesc();
    return desc ? desc->ID : Interface_ID();
}

// The other forms of Invoke end up here, filling in time 0 or a throwaway result.
FPStatus FPInterface::Invoke(FunctionID fid, TimeValue t, FPValue& result, FPParams* p) {
    return Dispatch(fid, t, result, p);
}

FPStatus FPInterface::Invoke(FunctionID fid, FPValue& result, FPParams* p) {
    return Invoke(fid, 0, result, p);
}

FPStatus FPInterface::Invoke(FunctionID fid, TimeValue t, FPParams* p) {
    FPValue ignored;
    return Invoke(fid, t, ignored, p);
}

FPStatus FPInterface::Invoke(FunctionID fid, FPParams* p) {
    return Invoke(fid, TimeValue(0), p);
}

// Functions come first, so a function hides a property of the same name. Setters are not found
// this way.
FunctionID FPInterface::FindFn(const MCHAR* name) {
    FPInterfaceDesc* desc = GetDesc();
    if (!desc || !name)
        return FP_NO_FUNCTION;
    for (const auto& f : desc->functions) {
        if (ZarnSDK::Util::EqualsNoCase(f.internal_name.str(), name))
            return f.ID;
    }
    for (const auto& p : desc->props) {
        if (ZarnSDK::Util::EqualsNoCase(p.internal_name.str(), name))
            return p.getter_ID;
    }
    return FP_NO_FUNCTION;
}

FPStatus FPInterface::Dispatch(FunctionID, TimeValue, FPValue&, FPParams*) {
    return FPS_NO_SUCH_FUNCTION;
}

// The generation moves only if the descriptor was published. Core removal is unconditional, since
// RegisterCOREInterface can also be called directly, without FP_CORE.
FPInterfaceDesc::~FPInterfaceDesc() {
    if (registered_) {
        Erase(Published(), this);
        ++g_generation;
    }
    UnregisterCOREInterface(this);
}

void FPInterfaceDesc::load_descriptor(FPInterfaceDeclaration declaration) {
    ID = declaration.id;
    internal_name = std::move(declaration.internal_name);
    description = declaration.description;
    cd = declaration.owner;
    flags = declaration.flags;
    functions = std::move(declaration.functions);
    props = std::move(declaration.props);
    enumerations = std::move(declaration.enumerations);
    // The cast gives null for no owner, or for one that is not a ClassDesc2, and the step is
    // skipped.
    if (auto* owner = dynamic_cast<ClassDesc2*>(cd))
        owner->AddInterface(this);
    // FP_CORE alone (0x4) is published and registered as core; with FP_MIXIN added (0x6) it is
    // core only. `registered_` keeps a second load from publishing twice.
    if (!(flags & FP_MIXIN) && !registered_) {
        Published().push_back(this);
        registered_ = true;
        ++g_generation;
    }
    if (flags & FP_CORE)
        RegisterCOREInterface(this);
}

void FPInterfaceDesc::InitOnce() {
    if (initialised_)
        return;
    // Set before the call, so an Init that leads back here does not run again.
    initialised_ = true;
    Init();
}

// The pointer leads into `functions` and is good only until that vector changes.
const FPFunctionDef* FPInterfaceDesc::GetFnDef(FunctionID fid) const {
    for (const auto& f : functions) {
        if (f.ID == fid)
            return &f;
    }
    return nullptr;
}

const FPPropDef* FPInterfaceDesc::GetPropDef(const MCHAR* name) const {
    for (const auto& p : props) {
        if (name && ZarnSDK::Util::EqualsNoCase(p.internal_name.str(), name))
            return &p;
    }
    return nullptr;
}

const FPEnum* FPInterfaceDesc::GetEnum(int id) const {
    for (const auto& e : enumerations) {
        if (e.ID == id)
            return &e;
    }
    return nullptr;
}

// With equal names, the one published first wins.
FPInterface* FindPublishedInterface(const MCHAR* name) {
    if (!name)
        return nullptr;
    for (FPInterfaceDesc* desc : Published()) {
        if (ZarnSDK::Util::EqualsNoCase(desc->internal_name.str(), name))
            return desc;
    }
    return nullptr;
}

std::vector<FPInterfaceDesc*> PublishedInterfaces() {
    return Published();
}

// Meant for comparing with an earlier value; the relaxed load orders no other memory access.
unsigned PublishedInterfacesGeneration() {
    return g_generation.load(std::memory_order_relaxed);
}

void RegisterCOREInterface(FPInterface* fpi) {
    auto& list = CoreInterfaces();
    // Null and repeats are ignored, so registering by flag and again by call gives one entry.
    if (fpi && std::find(list.begin(), list.end(), fpi) == list.end())
        list.push_back(fpi);
}

void UnregisterCOREInterface(FPInterface* fpi) {
    Erase(CoreInterfaces(), fpi);
}

FPInterface* GetCOREInterface(Interface_ID id) {
    for (FPInterface* fpi : CoreInterfaces()) {
        if (fpi->GetID() == id)
            return fpi;
    }
    return nullptr;
}

int NumCOREInterfaces() {
    return static_cast<int>(CoreInterfaces().size());
}

void InitCOREInterfaces() {
    // A descriptor's Init may register further interfaces: they wait for the next call.
    const std::vector<FPInterface*> list = CoreInterfaces();
    for (FPInterface* fpi : list) {
        const auto& now = CoreInterfaces();
        // The loop runs over a copy, so each pointer is looked up in the live list before it is
        // used; a withdrawn interface may already be destroyed.
        if (std::find(now.begin(), now.end(), fpi) == now.end())
            continue; // withdrawn by an earlier one's Init
        if (FPInterfaceDesc* desc = fpi->GetDesc())
            desc->InitOnce();
    }
}

// Positions shift down when an earlier interface is unregistered.
FPInterface* GetCOREInterfaceAt(int i) {
    const auto& list = CoreInterfaces();
    return (i >= 0 && i < static_cast<int>(list.size())) ? list[static_cast<size_t>(i)] : nullptr;
}
