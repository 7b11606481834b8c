// The descriptors of the compound's published interfaces and their dispatchers.

#include "materials/compounds/compound_interfaces.h"

#include "platform/zkernel/animatable.h"

namespace Compounds {
namespace {

constexpr ParamType2 kIface = TYPE_INTERFACE;

// Built on the first call and kept for the life of the program. The order of the parameters here
// must match the positions that ICompound::Dispatch reads: setMemberIndex lists member then index,
// and the dispatcher takes params[0] and params[1] accordingly. The three counts have no setter
// function, which makes them read-only.
FPInterfaceDesc& CompoundDesc() {
    static FPInterfaceDesc desc(FPInterfaceDeclaration{
        ICOMPOUND_INTERFACE_ID,
        u"compound",
        0,
        &CompoundMapClassDescInstance(),
        FP_MIXIN,
        {
            {ICompound::fnGetMember, u"getMember", 0, kIface, -1, 0, {{u"index", 0, TYPE_INDEX}}},
            {ICompound::fnAddMember, u"addMember", 0, kIface, -1, 0, {{u"member", 0, TYPE_REFTARG}}},
            {ICompound::fnDeleteMember, u"deleteMember", 0, TYPE_bool, -1, 0, {{u"member", 0, kIface}}},
            {ICompound::fnSetMemberIndex, u"setMemberIndex", 0, TYPE_INDEX, -1, 0,
             {{u"member", 0, kIface}, {u"index", 0, TYPE_INDEX}}},
            {ICompound::fnGetMemberIndex, u"getMemberIndex", 0, TYPE_INDEX, -1, 0, {{u"member", 0, kIface}}},
            {ICompound::fnGetInput, u"getInput", 0, kIface, -1, 0, {{u"index", 0, TYPE_INDEX}}},
            {ICompound::fnAddInput, u"addInput", 0, kIface, -1, 0, {}},
            {ICompound::fnSetInputIndex, u"setInputIndex", 0, TYPE_INDEX, -1, 0,
             {{u"input", 0, kIface}, {u"index", 0, TYPE_INDEX}}},
            {ICompound::fnGetInputIndex, u"getInputIndex", 0, TYPE_INDEX, -1, 0, {{u"input", 0, kIface}}},
            {ICompound::fnGetOutput, u"getOutput", 0, kIface, -1, 0, {{u"index", 0, TYPE_INDEX}}},
            {ICompound::fnAddOutput, u"addOutput", 0, kIface, -1, 0, {}},
            {ICompound::fnSetOutputIndex, u"setOutputIndex", 0, TYPE_INDEX, -1, 0,
             {{u"output", 0, kIface}, {u"index", 0, TYPE_INDEX}}},
            {ICompound::fnGetOutputIndex, u"getOutputIndex", 0, TYPE_INDEX, -1, 0, {{u"output", 0, kIface}}},
        },
        {
            {ICompound::fnNumMembers, FP_NO_FUNCTION, u"numMembers", 0, TYPE_INT, -1},
            {ICompound::fnNumInputs, FP_NO_FUNCTION, u"numInputs", 0, TYPE_INT, -1},
            {ICompound::fnNumOutputs, FP_NO_FUNCTION, u"numOutputs", 0, TYPE_INT, -1},
        },
        {}});
    return desc;
}

// The one property uses the bare function id 0, the same number that ICompoundMember::Dispatch
// tests, so the two must change together.
FPInterfaceDesc& MemberDesc() {
    static FPInterfaceDesc desc(FPInterfaceDeclaration{
        ICOMPOUNDMEMBER_INTERFACE_ID, u"compoundmember", 0, &CompoundMemberClassDescInstance(), FP_MIXIN, {},
        {{0, FP_NO_FUNCTION, u"reference", 0, TYPE_REFTARG, -1}}, {}});
    return desc;
}

// The type property refers to the enumeration with id 0 at the end of the declaration, which gives
// names to the material and texture map codes. The undecided type 0 has no name there.
FPInterfaceDesc& IODesc() {
    static FPInterfaceDesc desc(FPInterfaceDeclaration{
        ICOMPOUNDIO_INTERFACE_ID,
        u"compoundio",
        0,
        &CompoundIOClassDescInstance(),
        FP_MIXIN,
        {
            {ICompoundIO::fnConnect, u"connect", 0, kIface, -1, 0, {{u"ref", 0, TYPE_REFTARG}, {u"index", 0, TYPE_INDEX}}},
            {ICompoundIO::fnDisConnect, u"disConnect", 0, TYPE_bool, -1, 0, {{u"connection", 0, kIface}}},
        },
        {
            {ICompoundIO::fnGetName, ICompoundIO::fnSetName, u"name", 0, TYPE_STRING, -1},
            {ICompoundIO::fnGetType, ICompoundIO::fnSetType, u"type", 0, TYPE_ENUM, 0},
            {ICompoundIO::fnGetMember, FP_NO_FUNCTION, u"compoundMember", 0, kIface, -1},
        },
        {{0, {{u"material", TYPE_MTL}, {u"texturemap", TYPE_TEXMAP}}}}});
    return desc;
}

// Publishes no functions or properties: a published caller gets a connection from connect and can
// hand it back to disConnect, but can't look inside it.
FPInterfaceDesc& ConnectionDesc() {
    static FPInterfaceDesc desc(FPInterfaceDeclaration{IINDEXEDCONNECTION_INTERFACE_ID, u"indexedconnection", 0,
                                                       &IndexedConnectionClassDescInstance(), FP_MIXIN, {}, {}, {}});
    return desc;
}

// Replaces a null argument list with an empty one, so the dispatchers need no test of their own.
// That empty list is shared between calls, so callers must only read from it.
FPParams& Args(FPParams* p) {
    static FPParams none;
    return p ? *p : none;
}

// Gives null when the argument is an interface of another kind. Passing a compound member where a
// connection is expected, for example, makes disConnect receive null, so the operations behind the
// dispatchers must cope with null.
template <class I>
I* Arg(FPParams* p, int i) {
    return dynamic_cast<I*>(Args(p).params[i].AsInterface());
}

FPValue IfaceValue(FPInterface* i) {
    return FPValue::Interface(i);
}

} // namespace

FPInterfaceDesc* ICompoundMember::GetDesc() {
    return &MemberDesc();
}

// Needs neither the time nor the arguments, since its only function is a getter. For an unknown id
// the result is left as it was.
FPStatus ICompoundMember::Dispatch(FunctionID fid, TimeValue, FPValue& result, FPParams*) {
    if (fid != 0)
        return FPS_NO_SUCH_FUNCTION;
    result = FPValue::RefTarg(GetRefTarget());
    return FPS_OK;
}

FPInterfaceDesc* IIndexedConnection::GetDesc() {
    return &ConnectionDesc();
}

FPInterfaceDesc* ICompoundIO::GetDesc() {
    return &IODesc();
}

// FPS_OK tells that the function was found and run, not that it achieved something: a refused
// connect comes back as a null interface and a failed disConnect as false. Only setting the type
// turns a refusal into a failed status.
FPStatus ICompoundIO::Dispatch(FunctionID fid, TimeValue, FPValue& result, FPParams* p) {
    switch (fid) {
    case fnGetName:
        result = FPValue::String(GetName());
        return FPS_OK;
    case fnSetName:
        SetName(Args(p).params[0].AsString());
        return FPS_OK;
    case fnGetType:
        // The tag repeats the TYPE_ENUM declared for this property in IODesc; a plain integer tag
        // would disagree with the descriptor.
        result = FPValue::Int(GetType(), TYPE_ENUM);
        return FPS_OK;
    case fnSetType:
        // A type other than material or texture map is refused, and said to the caller.
        return SetType(Args(p).params[0].AsInt()) ? FPS_OK : FPS_FAIL;
    case fnGetMember:
        result = IfaceValue(GetOwnerMember());
        return FPS_OK;
    case fnConnect:
        result = IfaceValue(connect(Args(p).params[0].AsRefTarg(), Args(p).params[1].AsInt()));
        return FPS_OK;
    case fnDisConnect:
        result = FPValue::Bool(disConnect(Arg<IIndexedConnection>(p, 0)));
        return FPS_OK;
    default:
        return FPS_NO_SUCH_FUNCTION;
    }
}

FPInterfaceDesc* ICompound::GetDesc() {
    return &CompoundDesc();
}

// Functions and property getters share one id space, so this single switch serves both. Indices
// are handed on without a range check, which leaves the bounds to the overriding class. A null or
// false answer still returns FPS_OK.
FPStatus ICompound::Dispatch(FunctionID fid, TimeValue, FPValue& result, FPParams* p) {
    switch (fid) {
    case fnNumMembers:
        result = FPValue::Int(numMembers());
        return FPS_OK;
    case fnGetMember:
        result = IfaceValue(getMember(Args(p).params[0].AsInt()));
        return FPS_OK;
    case fnAddMember:
        result = IfaceValue(addMember(Args(p).params[0].AsRefTarg()));
        return FPS_OK;
    case fnDeleteMember:
        result = FPValue::Bool(deleteMember(Arg<ICompoundMember>(p, 0)));
        return FPS_OK;
    case fnSetMemberIndex:
        // Positions are tagged TYPE_INDEX while counts go back as plain integers, each as declared
        // in CompoundDesc. Keep the tag in step with the descriptor when a return type changes.
        result = FPValue::Int(setMemberIndex(Arg<ICompoundMember>(p, 0), Args(p).params[1].AsInt()), TYPE_INDEX);
        return FPS_OK;
    case fnGetMemberIndex:
        result = FPValue::Int(getMemberIndex(Arg<ICompoundMember>(p, 0)), TYPE_INDEX);
        return FPS_OK;
    case fnNumInputs:
        result = FPValue::Int(numInputs());
        return FPS_OK;
    case fnGetInput:
        result = IfaceValue(getInput(Args(p).params[0].AsInt()));
        return FPS_OK;
    case fnAddInput:
        result = IfaceValue(addInput());
        return FPS_OK;
    case fnSetInputIndex:
        // The input and output functions take any ICompoundIO, so an output passed here is not
        // filtered out by the cast; telling the two directions apart is left to setInputIndex.
        result = FPValue::Int(setInputIndex(Arg<ICompoundIO>(p, 0), Args(p).params[1].AsInt()), TYPE_INDEX);
        return FPS_OK;
    case fnGetInputIndex:
        result = FPValue::Int(getInputIndex(Arg<ICompoundIO>(p, 0)), TYPE_INDEX);
        return FPS_OK;
    case fnNumOutputs:
        result = FPValue::Int(numOutputs());
        return FPS_OK;
    case fnGetOutput:
        result = IfaceValue(getOutput(Args(p).params[0].AsInt()));
        return FPS_OK;
    case fnAddOutput:
        result = IfaceValue(addOutput());
        return FPS_OK;
    case fnSetOutputIndex:
        result = FPValue::Int(setOutputIndex(Arg<ICompoundIO>(p, 0), Args(p).params[1].AsInt()), TYPE_INDEX);
        return FPS_OK;
    case fnGetOutputIndex:
        result = FPValue::Int(getOutputIndex(Arg<ICompoundIO>(p, 0)), TYPE_INDEX);
        return FPS_OK;
    default:
        return FPS_NO_SUCH_FUNCTION;
    }
}

// Binding these references builds the four descriptors during static initialisation instead of at
// the first GetDesc call. Nothing reads the references afterwards, hence the attribute, but
// removing them would delay the construction.
[[maybe_unused]] FPInterfaceDesc& g_compound = CompoundDesc();
[[maybe_unused]] FPInterfaceDesc& g_member = MemberDesc();
[[maybe_unused]] FPInterfaceDesc& g_io = IODesc();
[[maybe_unused]] FPInterfaceDesc& g_connection = ConnectionDesc();

} // namespace Compounds
