/*
 * Lets the compound map, its members, its inputs and outputs and their connections work on one
 * another through abstract classes. A published call reaches Dispatch with a function id, which
 * selects a virtual operation that the concrete class supplies. The links run both ways: a
 * compound hands out members and IOs, while a connection leads to its IO, an IO to its member and
 * a member to its compound. The function ids tie the descriptors to the dispatchers, so both sides
 * must use the same enumerators.
 */
#pragma once
// The compound's published mixin interfaces: "compound" (the map), "compoundmember" (a node of its
// graph), "compoundio" (an input or output) and "indexedconnection" (one end of a wire). Each base
// dispatches its published functions onto its virtual operations.

#include "geometry/point2.h"
#include "materials/compounds/compound_ids.h"
#include "platform/zkernel/classdesc.h"
#include "platform/zkernel/fpinterface.h"

class ReferenceTarget;

namespace Compounds {

class ICompound;
class ICompoundIO;

// Of these operations only GetRefTarget is published; position, size, flags and the rest can be
// reached from C++ alone.
class ICompoundMember : public FPMixinInterface {
public:
    virtual ReferenceTarget* GetRefTarget() = 0;
    virtual void SetRefTarget(ReferenceTarget* target) = 0;
    virtual int GetFlags() = 0;
    virtual void SetFlags(int flags) = 0;
    virtual Point2 GetPos() = 0;
    virtual void SetPos(const Point2& pos) = 0;
    virtual Point2 GetSize() = 0;
    virtual void SetSize(const Point2& size) = 0;
    virtual WStr GetConfiguration() = 0;
    virtual void SetConfiguration(const WStr& text) = 0;
    virtual bool IsCompoundThumbnail() = 0;
    virtual void SetCompoundThumbnail(bool on) = 0;
    virtual ICompound* GetCompound() = 0;

    FPInterfaceDesc* GetDesc() override;

protected:
    FPStatus Dispatch(FunctionID fid, TimeValue t, FPValue& result, FPParams* p) override;
};

class IIndexedConnection;

class IConnection : public FPMixinInterface {
public:
    virtual ICompoundIO* GetOwnerIO() = 0;
    // Plugs the source (null: none) into the slot this connection names.
    virtual bool ApplySource(IConnection* source) = 0;
};

// Adds the pair of target and channel that identifies the far end. It inherits Dispatch unchanged,
// because its descriptor lists no functions.
class IIndexedConnection : public IConnection {
public:
    virtual bool GetPair(ReferenceTarget*& target, int& index) = 0;
    virtual bool SetPair(ReferenceTarget* target, int index) = 0;

    FPInterfaceDesc* GetDesc() override;
};

class ICompoundIO : public FPMixinInterface {
public:
    // Getters, setters and methods are numbered together from 0, fnGetName, to 6, fnDisConnect.
    // Inserting one in the middle shifts the ids of those behind it.
    enum { fnGetName, fnSetName, fnGetType, fnSetType, fnGetMember, fnConnect, fnDisConnect };

    virtual bool IsOutput() = 0;
    virtual WStr GetName() = 0;
    virtual void SetName(const WStr& name) = 0;
    virtual int GetType() = 0;
    virtual bool SetType(int type) = 0;
    virtual int NumConnections() = 0;
    virtual IIndexedConnection* GetConnection(int i) = 0;
    // A question only: it makes no connection, while connect returns the connection or null.
    virtual bool CanConnect(ReferenceTarget* target, int channel) = 0;
    virtual IIndexedConnection* connect(ReferenceTarget* target, int channel) = 0;
    virtual bool disConnect(IIndexedConnection* connection) = 0;
    virtual bool SetExternalConnection(ReferenceTarget* target, int channel) = 0;
    virtual bool CanSetExternalConnection(ReferenceTarget* target, int channel) = 0;
    // The channel pointer may be null when the caller wants just the target. In CompoundIOMap,
    // true with a null target means that nothing is connected, and false means that the connection
    // could not be read.
    virtual bool GetExternalConnection(ReferenceTarget*& target, int* channel) = 0;
    virtual ICompoundMember* GetOwnerMember() = 0;

    FPInterfaceDesc* GetDesc() override;

protected:
    FPStatus Dispatch(FunctionID fid, TimeValue t, FPValue& result, FPParams* p) override;
};

class ICompound : public FPMixinInterface {
public:
    // The ids run from 0 to 15 across members, inputs and outputs, and the property getters for
    // the three counts take their numbers from the same sequence.
    enum {
        fnNumMembers, fnGetMember, fnAddMember, fnDeleteMember, fnSetMemberIndex, fnGetMemberIndex,
        fnNumInputs, fnGetInput, fnAddInput, fnSetInputIndex, fnGetInputIndex,
        fnNumOutputs, fnGetOutput, fnAddOutput, fnSetOutputIndex, fnGetOutputIndex,
    };

    virtual Point2 GetViewPos() = 0;
    virtual void SetViewPos(const Point2& pos) = 0;
    virtual float GetViewScale() = 0;
    virtual void SetViewScale(float scale) = 0;
    virtual int numMembers() = 0;
    virtual ICompoundMember* getMember(int index) = 0;
    virtual ICompoundMember* addMember(ReferenceTarget* target) = 0;
    virtual bool deleteMember(ICompoundMember* member) = 0;
    virtual ICompoundMember* FindMember(ReferenceTarget* target) = 0;
    virtual int setMemberIndex(ICompoundMember* member, int index) = 0;
    virtual int getMemberIndex(ICompoundMember* member) = 0;
    virtual int numInputs() = 0;
    virtual ICompoundIO* getInput(int index) = 0;
    virtual ICompoundIO* addInput() = 0;
    virtual int setInputIndex(ICompoundIO* input, int index) = 0;
    virtual int getInputIndex(ICompoundIO* input) = 0;
    virtual int numOutputs() = 0;
    virtual ICompoundIO* getOutput(int index) = 0;
    virtual ICompoundIO* addOutput() = 0;
    virtual int setOutputIndex(ICompoundIO* output, int index) = 0;
    virtual int getOutputIndex(ICompoundIO* output) = 0;

    FPInterfaceDesc* GetDesc() override;

protected:
    FPStatus Dispatch(FunctionID fid, TimeValue t, FPValue& result, FPParams* p) override;
};

// The interface an object answers by id, or null (for a null object too).
template <class I>
I* InterfaceOf(ReferenceTarget* object, Interface_ID id) {
    // The cast is checked at run time, so an object that answers the id with an unrelated class
    // yields null and not a mistyped pointer.
    return object ? dynamic_cast<I*>(object->GetInterface(id)) : nullptr;
}

// The class descriptors whose interface lists hold the mixins.
ClassDesc2& CompoundMapClassDescInstance();
ClassDesc2& CompoundMemberClassDescInstance();
ClassDesc2& CompoundIOClassDescInstance();
ClassDesc2& IndexedConnectionClassDescInstance();

} // namespace Compounds
