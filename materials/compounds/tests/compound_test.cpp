// The compound map: members, inputs and outputs, deletion with renumbering, output channel values and
// copies.

#include "materials/compounds/compound_objects.h"
#include "platform/zarnhost/channel_adapters.h"
#include "platform/zarnutil/exceptions.h"
#include "platform/zarnutil/tab.h"
#include "platform/zkernel/dependents.h"
#include "platform/zkernel/plugapi.h"

#include <gtest/gtest.h>

// The two entry points the module exports, declared by hand because no header included here offers
// them. C linkage has to match the definitions, or the linker would look for mangled C++ names.
// The module test reads the class table through them.
extern "C" int LibNumberClasses();
extern "C" ClassDesc* LibClassDesc(int);

namespace Compounds {
namespace {

// Hears a compound's own notices.
class Listener : public ZarnSDK::SingleWeakRefMaker {
public:
    // The renumbering message carries a pointer to its table in the PartID argument, so p is cast
    // back before it is read. The pairs are copied out during the call, so a test can compare them
    // afterwards without keeping the sender's table. For other messages p is left untouched.
    RefResult NotifyRefChanged(const Interval& i, ReferenceTarget* t, PartID& p, RefMessage m, BOOL pr) override {
        if (m == REFMSG_COMPOUND_OUTPUTS_RENUMBERED) {
            const auto* table = reinterpret_cast<const Tab<IMultipleOutputChannels::MultiOutputChannelNumberChanged>*>(p);
            for (int k = 0; k < table->Count(); ++k)
                renumbered.emplace_back((*table)[k].oldIndex, (*table)[k].newIndex);
        }
        // The message is recorded before the base class sees it, and the base class still gets
        // every message, since it looks after the reference itself.
        messages.push_back(m);
        return SingleWeakRefMaker::NotifyRefChanged(i, t, p, m, pr);
    }
    int Count(RefMessage m) const { return static_cast<int>(std::count(messages.begin(), messages.end(), m)); }
    std::vector<RefMessage> messages;
    // Pairs of old and new channel index, where a new index of -1 marks a channel that is gone. A
    // second renumbering would append to the first, so a test that expects an exact list must
    // cause just one.
    std::vector<std::pair<int, int>> renumbered;
};

// The map comes back with no reference held for the caller. It has to be given to something that
// refers to it, such as a member, a connection or a RefHolder.
Texmap* NewMap(const MCHAR* name) {
    Texmap* map = CreateHostMap(u"bitmap");
    map->SetName(name);
    return map;
}

// The interface is looked up by its ID, as a client would do it, and then cast to the variant that
// can also answer values. A failed lookup or cast gives null, which the callers here do not
// expect.
IMultipleOutputChannelsWithChannelValues* Channels(CompoundMap& c) {
    return dynamic_cast<IMultipleOutputChannelsWithChannelValues*>(
        c.GetInterface(IMULTIPLEOUTPUTCHANNELSWITHVALUES_INTERFACE_ID));
}

TEST(CompoundModule, ListsItsFourClasses) {
    ASSERT_EQ(LibNumberClasses(), 4);
    // The rows are compared by index, so they must stand in the order of the module's class table.
    // Compound Member and Compound IO share one Class_ID and differ by superclass, so both IDs are
    // needed to tell them apart.
    struct Row {
        const MCHAR* name;
        SClass_ID sclass;
        Class_ID id;
        int isPublic;
    } rows[] = {
        {u"Compound", TEXMAP_CLASS_ID, Class_ID(0x516f39d9, 0x232d7929), 1},
        {u"Compound Member", REF_TARGET_CLASS_ID, Class_ID(0x516f39d9, 0x232d7930), 0},
        {u"Compound IO", TEXMAP_CLASS_ID, Class_ID(0x516f39d9, 0x232d7930), 0},
        {u"Compound Indexed Connection", REF_TARGET_CLASS_ID, Class_ID(0x5583567b, 0x333a3578), 0},
    };
    for (int i = 0; i < 4; ++i) {
        ClassDesc* cd = LibClassDesc(i);
        ASSERT_NE(cd, nullptr);
        EXPECT_EQ(WStr(cd->NonLocalizedClassName()), WStr(rows[i].name));
        EXPECT_EQ(cd->SuperClassID(), rows[i].sclass);
        EXPECT_EQ(cd->ClassID(), rows[i].id);
        EXPECT_EQ(cd->IsPublic(), rows[i].isPublic);
        // Creating an object from each descriptor checks that it makes the class it announces. The
        // holder releases the object at the end of each pass.
        RefHolder<ReferenceTarget> made(static_cast<ReferenceTarget*>(cd->Create(FALSE)));
        EXPECT_EQ(made->ClassID(), rows[i].id);
    }
    // One past the end and a negative index both answer null, so a caller can probe the table
    // without knowing its size.
    EXPECT_EQ(LibClassDesc(4), nullptr);
    EXPECT_EQ(LibClassDesc(-1), nullptr);
}

TEST(CompoundMap, StartsEmptyAndEvaluatesOpaqueBlack) {
    RefHolder<CompoundMap> c(new CompoundMap);
    EXPECT_EQ(c->numMembers(), 0);
    EXPECT_EQ(c->numInputs(), 0);
    EXPECT_EQ(c->numOutputs(), 0);
    // The channel interface is there even without outputs and reports zero channels, so a client
    // needs no special case for an empty compound.
    EXPECT_EQ(Channels(*c.get())->GetNumberOfOutputChannels(), 0);
    // With no output to evaluate, the colour falls back to black, but with alpha 1 and not 0. A
    // layer above it would see a solid black map, not a transparent one.
    const AColor colour = c->EvalColor();
    EXPECT_EQ(colour.r + colour.g + colour.b, 0.0f);
    EXPECT_EQ(colour.a, 1.0f);
    EXPECT_EQ(c->EvalMono(), 0.0f);
    EXPECT_EQ(c->GetViewScale(), 1.0f);
    EXPECT_EQ(c->NumSubTexmaps(), 0);
}

TEST(CompoundMap, AddsEachObjectOnceAndRefusesWhatWouldLoopOrBelongsElsewhere) {
    RefHolder<CompoundMap> c(new CompoundMap), other(new CompoundMap);
    Texmap* map = NewMap(u"Wood");
    ICompoundMember* first = c->addMember(map);
    ASSERT_NE(first, nullptr);
    // Adding an object that is already a member is no error. The existing member comes back and no
    // second one is made, so callers may add without asking first.
    EXPECT_EQ(c->addMember(map), first);
    EXPECT_EQ(first->GetRefTarget(), map);
    // CompoundMap has several bases, so the cast picks the ICompound part that GetCompound
    // returns.
    EXPECT_EQ(first->GetCompound(), static_cast<ICompound*>(c.get()));

    struct Case {
        const char* what;
        ReferenceTarget* object;
    };
    // An adapter that reads this compound hears it: as a member it would make the compound hear itself.
    RefHolder<TexmapChannelAdapter> reader(new TexmapChannelAdapter);
    // The reader needs an output to read: channel 0 exists once this output does, and connecting
    // the map gives it the texture map type.
    ICompoundIO* out = c->addOutput();
    out->connect(map, -1);
    ASSERT_TRUE(reader->SetOutputToInput(0, c.get(), 0));
    ICompoundIO* foreignInput = other->addInput();
    const Case refused[] = {
        {"nothing", nullptr},
        {"itself", c.get()},
        {"a dependent of the compound", reader.get()},
        {"another compound's input", dynamic_cast<ReferenceTarget*>(foreignInput)},
    };
    for (const Case& k : refused) {
        // The count is taken anew for each case, because a refusal has to leave the table as it
        // was and not just return null.
        const int before = c->numMembers();
        EXPECT_EQ(c->addMember(k.object), nullptr) << k.what;
        EXPECT_EQ(c->numMembers(), before) << k.what;
    }
    EXPECT_EQ(other->getInput(0), foreignInput); // still the other compound's
}

// Members share one table, while inputs and outputs are each counted within their own kind. Here
// the table is in0, in1, out0, so out0 is member 2 but output 0, and in1 is both member 1 and
// input 1.
TEST(CompoundMap, NumbersInputsAndOutputsInTableOrder) {
    RefHolder<CompoundMap> c(new CompoundMap);
    ICompoundIO* in0 = c->addInput();
    ICompoundIO* in1 = c->addInput();
    ICompoundIO* out0 = c->addOutput();
    ASSERT_TRUE(in0 && in1 && out0);
    EXPECT_EQ(c->numMembers(), 3);
    EXPECT_EQ(c->numInputs(), 2);
    EXPECT_EQ(c->numOutputs(), 1);
    EXPECT_EQ(c->getInput(0), in0);
    EXPECT_EQ(c->getInput(1), in1);
    EXPECT_EQ(c->getOutput(0), out0);
    EXPECT_EQ(c->getInput(2), nullptr);
    EXPECT_EQ(c->getInput(-1), nullptr);
    EXPECT_EQ(c->getInputIndex(in1), 1);
    // Asking for the output index of an input answers -1 and not its place among the inputs.
    EXPECT_EQ(c->getOutputIndex(in1), -1);
    EXPECT_EQ(c->getOutputIndex(out0), 0);
    EXPECT_EQ(c->getMemberIndex(out0->GetOwnerMember()), 2);
    EXPECT_FALSE(in0->IsOutput());
    EXPECT_TRUE(out0->IsOutput());
    // The three index setters refuse with -1, even where the index asked for is the one the output
    // already has. The order of the table therefore stays the order of adding.
    EXPECT_EQ(c->setMemberIndex(in0->GetOwnerMember(), 2), -1);
    EXPECT_EQ(c->setInputIndex(in0, 1), -1);
    EXPECT_EQ(c->setOutputIndex(out0, 0), -1);
    EXPECT_EQ(c->getInput(0), in0);
}

TEST(CompoundMap, DeletingAnOutputRenumbersTheChannelsAndDropsConnectionsToTheMember) {
    RefHolder<CompoundMap> c(new CompoundMap);
    Listener heard;
    // The listener is attached before anything is added, so an unexpected renumbering caused by
    // adding would be counted as well.
    heard.SetRef(c.get());
    Texmap* map = NewMap(u"Inner");
    ICompoundMember* plain = c->addMember(map);
    ICompoundIO* in = c->addInput();
    ICompoundIO* outs[3] = {c->addOutput(), c->addOutput(), c->addOutput()};
    RefHolder<Mtl> consumer(CreateHostMaterial(u"standard"));
    // The consumer is not a member of the compound, so this connection has to survive when the
    // inner map is removed.
    ASSERT_NE(in->connect(consumer.get(), 1), nullptr);
    ASSERT_NE(in->connect(map, 0), nullptr);
    ASSERT_NE(outs[2]->connect(map, -1), nullptr);

    ASSERT_TRUE(c->deleteMember(plain));
    // The removed member was no output, so the channel numbers did not move and no renumbering may
    // be announced.
    EXPECT_EQ(heard.Count(REFMSG_COMPOUND_OUTPUTS_RENUMBERED), 0);
    EXPECT_EQ(in->NumConnections(), 1); // the connection to the removed map went
    EXPECT_EQ(outs[2]->NumConnections(), 0);
    EXPECT_FALSE(c->deleteMember(plain));
    EXPECT_FALSE(c->deleteMember(nullptr));

    ASSERT_TRUE(c->deleteMember(outs[1]->GetOwnerMember()));
    // The table lists every old channel, also those that keep their number. With outputs 0, 1 and
    // 2 and the middle one deleted, 0 stays 0, 1 becomes -1 and 2 moves down to 1.
    EXPECT_EQ(heard.renumbered, (std::vector<std::pair<int, int>>{{0, 0}, {1, -1}, {2, 1}}));
    EXPECT_EQ(c->numOutputs(), 2);
    EXPECT_EQ(c->getOutput(1), outs[2]);
}

TEST(CompoundMap, ChannelsAreTheOutputs) {
    RefHolder<CompoundMap> c(new CompoundMap);
    Texmap* map = NewMap(u"Wood");
    RefHolder<TypedChannelsTestMap> multi(new TypedChannelsTestMap);
    Texmap* inner = NewMap(u"Deep");
    multi->SetChannelValue(7, FPValue::RefTarg(inner)); // the "texturemap" channel
    ICompoundIO* direct = c->addOutput();
    direct->SetName(u"direct");
    // A channel of -1 stands for the object itself, so this output's value is the map.
    direct->connect(map, -1);
    ICompoundIO* forwarded = c->addOutput();
    // Channel 7 makes the output pass on what that channel holds. Its value is therefore the inner
    // map and not the multi-output map it is connected to.
    forwarded->connect(multi.get(), 7);
    IMultipleOutputChannelsWithChannelValues* channels = Channels(*c.get());
    ASSERT_EQ(channels->GetNumberOfOutputChannels(), 2);
    EXPECT_EQ(channels->GetOutputChannelName(0), WStr(u"direct"));
    EXPECT_EQ(channels->GetOutputChannelType(0), TYPE_TEXMAP);
    // Called directly, an index past the two outputs answers the "no type" constant. The same
    // question put through the published function further down throws instead.
    EXPECT_EQ(channels->GetOutputChannelType(5), MULTIOUTPUT_NO_CHANNEL_TYPE);

    Texmap* value = nullptr;
    // The interval starts as the single time 0, so finding FOREVER afterwards proves that the
    // query wrote it.
    Interval valid(0, 0);
    ASSERT_TRUE(channels->GetTexmapValue(0, 0, value, valid));
    EXPECT_EQ(value, map);
    EXPECT_TRUE(valid == FOREVER);
    ASSERT_TRUE(channels->GetTexmapValue(1, 0, value, valid));
    EXPECT_EQ(value, inner);
    Mtl* mtl = nullptr;
    EXPECT_FALSE(channels->GetMtlValue(0, 0, mtl, valid)); // a map output answers no material
    EXPECT_FALSE(channels->GetTexmapValue(2, 0, value, valid));
    // Answers follow changes inside: a connection re-pointed, a type changed.
    ASSERT_TRUE(forwarded->GetConnection(0)->SetPair(map, -1));
    ASSERT_TRUE(channels->GetTexmapValue(1, 0, value, valid));
    EXPECT_EQ(value, map);
    // The type decides which query an output answers. Once it is a material output, the map query
    // fails although the connection still names a map. The next two lines restore the type and the
    // pair.
    ASSERT_TRUE(forwarded->SetType(TYPE_MTL));
    EXPECT_FALSE(channels->GetTexmapValue(1, 0, value, valid));
    ASSERT_TRUE(forwarded->SetType(TYPE_TEXMAP));
    ASSERT_TRUE(forwarded->GetConnection(0)->SetPair(multi.get(), 7));

    // Published: a channel index outside the outputs throws; the value is typed as a reference target.
    FPValue result;
    FPParams five{FPValue::Int(5, TYPE_INDEX)};
    EXPECT_THROW(channels->Invoke(IMultipleOutputChannels::fnGetType, result, &five), ZarnSDK::Util::ZarnException);
    // Indices passed from C++ count from 0, also when the parameter is marked as an index.
    FPParams zero{FPValue::Int(0, TYPE_INDEX)};
    ASSERT_EQ(channels->Invoke(IMultipleOutputChannels::fnGetValue, result, &zero), FPS_OK);
    EXPECT_EQ(result.type, TYPE_REFTARG);
    EXPECT_EQ(result.AsRefTarg(), map);
    EXPECT_EQ(c->GetInterface(ICOMPOUND_INTERFACE_ID)->GetID(), ICOMPOUND_INTERFACE_ID);
    // A function number that is not published is reported by status and does not throw, unlike a
    // bad channel index.
    EXPECT_EQ(static_cast<ICompound*>(c.get())->Invoke(16, result), FPS_NO_SUCH_FUNCTION);
}

TEST(CompoundMap, OutputsForwardingInACircleHaveNoValue) {
    RefHolder<CompoundMap> a(new CompoundMap), b(new CompoundMap);
    ICompoundIO* aOut = a->addOutput();
    ICompoundIO* bOut = b->addOutput();
    // Both outputs are given a type by hand, so the missing value below comes from the chain
    // having no end and not from an unknown type.
    aOut->SetType(TYPE_TEXMAP);
    bOut->SetType(TYPE_TEXMAP);
    ASSERT_NE(aOut->connect(b.get(), 0), nullptr);
    // b's output from a's closes a loop of references: refused, and a value query still ends.
    EXPECT_EQ(bOut->connect(a.get(), 0), nullptr);
    Texmap* value = nullptr;
    Interval valid;
    EXPECT_FALSE(Channels(*a.get())->GetTexmapValue(0, 0, value, valid));
}

TEST(CompoundMap, ACopysInputFeedsOnlyTheCopysMembers) {
    RefHolder<CompoundMap> c(new CompoundMap);
    c->SetName(u"Original");
    RefHolder<Mtl> consumer(CreateHostMaterial(u"standard"));
    // The consumer is added before the input, which makes it member 0. The copy is searched by
    // that index below.
    c->addMember(consumer.get());
    ICompoundIO* in = c->addInput();
    in->SetName(u"colour");
    in->SetType(TYPE_TEXMAP);
    ASSERT_NE(in->connect(consumer.get(), 1), nullptr);
    Texmap* first = NewMap(u"First");
    // Setting the source outside the input pushes it through the inside connection into slot 1 of
    // the consumer.
    ASSERT_TRUE(in->SetExternalConnection(first, -1));
    EXPECT_EQ(consumer->GetSubTexmap(1), first);

    // The clone has to be deep: the members, the input and its inside connection are copied
    // together, and the links between them must lead to the copies.
    RefHolder<CompoundMap> copy(static_cast<CompoundMap*>(CloneRefHierarchy(c.get())));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetName(), WStr(u"Original"));
    ASSERT_EQ(copy->numInputs(), 1);
    ICompoundIO* copiedIn = copy->getInput(0);
    EXPECT_NE(copiedIn, in);
    EXPECT_EQ(copiedIn->GetName(), WStr(u"colour"));
    // A copied input that still named the original as its owner would report its changes to the
    // wrong compound.
    EXPECT_EQ(copiedIn->GetOwnerMember()->GetCompound(), static_cast<ICompound*>(copy.get()));
    auto* copiedConsumer = dynamic_cast<Mtl*>(copy->getMember(0)->GetRefTarget());
    ASSERT_NE(copiedConsumer, nullptr);
    EXPECT_NE(copiedConsumer, consumer.get());

    Texmap* second = NewMap(u"Second");
    // A different source tells the two apart. If the copied connection still pointed at the
    // original consumer, "Second" would turn up there and the copy's slot would not change.
    ASSERT_TRUE(copiedIn->SetExternalConnection(second, -1));
    EXPECT_EQ(copiedConsumer->GetSubTexmap(1), second);
    EXPECT_EQ(consumer->GetSubTexmap(1), first);
}

} // namespace
} // namespace Compounds
