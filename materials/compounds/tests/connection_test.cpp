// Members, indexed connections, channel adapters and IO maps.

#include "materials/compounds/compound_objects.h"
#include "platform/zarnhost/channel_adapters.h"
#include "platform/zkernel/dependents.h"

#include <gtest/gtest.h>

namespace Compounds {
namespace {

// Records the messages a target sends and passes them on to the base class, which keeps the weak
// reference. Nothing is read from the message data, so a test can count notices but not see what
// they carry.
class Listener : public ZarnSDK::SingleWeakRefMaker {
public:
    RefResult NotifyRefChanged(const Interval& i, ReferenceTarget* t, PartID& p, RefMessage m, BOOL pr) override {
        messages.push_back(m);
        return SingleWeakRefMaker::NotifyRefChanged(i, t, p, m, pr);
    }
    int Count(RefMessage m) const { return static_cast<int>(std::count(messages.begin(), messages.end(), m)); }
    std::vector<RefMessage> messages;
};

Texmap* NewMap(const MCHAR* name) {
    Texmap* map = CreateHostMap(u"bitmap");
    map->SetName(name);
    return map;
}

// A map with one texture-map output channel.
class SingleOutputMap : public Texmap, public IMultipleOutputChannels {
public:
    using Texmap::GetInterface;
    // This override hides the other GetInterface overloads of Texmap, which is why the using
    // declaration stands above it. The map offers the plain channel interface, so code asking for
    // channel values by their own interface ID is left to what Texmap answers.
    BaseInterface* GetInterface(Interface_ID id) override {
        return id == IMULTIPLEOUTPUTCHANNELS_INTERFACE_ID ? static_cast<IMultipleOutputChannels*>(this)
                                                          : Texmap::GetInterface(id);
    }
    // A count of one is what the adapter test needs: a source with a single channel is plugged in
    // as it is.
    int GetNumberOfOutputChannels() override { return 1; }
    WStr GetOutputChannelLocalizedName(int) override { return WStr(u"out"); }
    WStr GetOutputChannelName(int) override { return WStr(u"out"); }
    int GetOutputChannelType(int) override { return TYPE_TEXMAP; }
};

// Builds a connection that belongs to no IO map and serves just as a pair of object and channel
// for ApplySource. The caller puts it in a holder. A channel of -1 names the object itself.
IndexedConnection* Source(ReferenceTarget* object, int channel) {
    auto* c = new IndexedConnection;
    c->SetPair(object, channel);
    return c;
}

TEST(CompoundMember, DefaultsAndOwnerOfAnIOTarget) {
    RefHolder<CompoundMember> member(new CompoundMember);
    // A new member has size (-1, -1), which differs from the (0, 0) it answers once its parameter
    // block is gone. The last lines of this test rely on that difference to show that the block is
    // no longer read.
    EXPECT_EQ(member->GetSize(), Point2(-1, -1));
    EXPECT_EQ(member->GetPos(), Point2(0, 0));
    EXPECT_EQ(member->GetFlags(), 0);
    EXPECT_EQ(member->GetConfiguration(), WStr());
    EXPECT_FALSE(member->IsCompoundThumbnail());
    member->SetCompoundThumbnail(true);
    EXPECT_TRUE(member->IsCompoundThumbnail());
    EXPECT_EQ(member->GetCompound(), nullptr);

    RefHolder<CompoundIOMap> io(new CompoundIOMap);
    EXPECT_EQ(io->GetOwnerMember(), nullptr);
    member->SetRefTarget(io.get());
    // Nobody tells the IO map about its owner here. Making it the target of a member is enough for
    // it to find that member.
    EXPECT_EQ(io->GetOwnerMember(), static_cast<ICompoundMember*>(member.get()));

    // Without its block a member answers the zeros.
    member->ReplaceReference(0, nullptr);
    EXPECT_EQ(member->GetSize(), Point2(0, 0));
    EXPECT_EQ(member->GetRefTarget(), nullptr);
}

TEST(IndexedConnection, FindsTheIOMapHoldingItOnFirstNeed) {
    RefHolder<CompoundIOMap> io(new CompoundIOMap);
    // The object is made through the class descriptor, as the host would make it, and kept as a
    // ReferenceTarget because that is what the parameter block takes.
    auto* made = static_cast<ReferenceTarget*>(IndexedConnectionClassDescInstance().Create(FALSE));
    auto* connection = dynamic_cast<IndexedConnection*>(made);
    ASSERT_NE(connection, nullptr);
    // Asked too early, the connection finds no owner. It must not remember that answer, because
    // the same question has to succeed once an IO map holds it.
    EXPECT_EQ(connection->GetOwnerIO(), nullptr);
    // The value goes straight into the block and not through SetExternalConnection, so nothing but
    // the reference itself links the connection to the IO map.
    ASSERT_TRUE(io->GetParamBlock(0)->SetValue(CompoundIOMap::pExternalConnection, 0, made));
    EXPECT_EQ(connection->GetOwnerIO(), static_cast<ICompoundIO*>(io.get()));
    ReferenceTarget* r = nullptr;
    int k = 0;
    // A connection that was never set still answers its pair: no object and channel -1.
    ASSERT_TRUE(connection->GetPair(r, k));
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(k, -1);
    EXPECT_EQ(connection->NumParamBlocks(), 0);
}

// An input of type texture map with one inside connection to (material, slot).
struct Wired {
    // The type is set before connecting, so it does not depend on what the first connection would
    // suggest. Connecting does not check the slot, so inside is set even for a slot the material
    // lacks, and ApplySource is the one to refuse it.
    Wired(int slot) : material(CreateHostMaterial(u"standard")) {
        input = compound->addInput();
        compound->addMember(material.get());
        input->SetType(TYPE_TEXMAP);
        inside = input->connect(material.get(), slot);
    }
    RefHolder<CompoundMap> compound{new CompoundMap};
    RefHolder<Mtl> material;
    // Neither pointer is held by this struct. Both objects belong to the compound and last as long
    // as it does, unless a test deletes or disconnects them.
    ICompoundIO* input = nullptr;
    IIndexedConnection* inside = nullptr;
};

TEST(IndexedConnection, AppliesASourceToTheSlotItNames) {
    Wired w(2);
    ASSERT_NE(w.inside, nullptr);
    Texmap* m = NewMap(u"M");
    RefHolder<IndexedConnection> source(Source(m, -1));
    // ApplySource reads the pair of the source and writes to the pair of the inside connection:
    // the map M with channel -1 goes as it is into slot 2 of the material.
    EXPECT_TRUE(w.inside->ApplySource(source.get()));
    EXPECT_EQ(w.material->GetSubTexmap(2), m);
    // A null source means empty the slot and counts as success, not as a refusal.
    EXPECT_TRUE(w.inside->ApplySource(nullptr));
    EXPECT_EQ(w.material->GetSubTexmap(2), nullptr);

    // A material is no map for a map slot, even on a channel.
    RefHolder<Mtl> other(CreateHostMaterial(u"standard"));
    RefHolder<IndexedConnection> wrong(Source(other.get(), -1));
    EXPECT_FALSE(w.inside->ApplySource(wrong.get()));
}

TEST(IndexedConnection, RefusesSlotsOutsideTheMaterial) {
    struct Case {
        const char* what;
        int slot;
    };
    // The count is read from a material of the same kind, so the first case stays one past the end
    // if the material gains slots. Valid slots run from 0 to this number less one.
    const int slots = RefHolder<Mtl>(CreateHostMaterial(u"standard"))->NumSubTexmaps();
    // A slot of -1 is refused here although a channel of -1 is allowed in a source. A material has
    // no slot that stands for the whole of it.
    for (const Case& k : {Case{"one past the last", slots}, Case{"the default index", -1}, Case{"negative", -7}}) {
        Wired w(k.slot);
        ASSERT_NE(w.inside, nullptr) << k.what;
        Texmap* m = NewMap(u"M");
        RefHolder<IndexedConnection> source(Source(m, -1));
        EXPECT_FALSE(w.inside->ApplySource(source.get())) << k.what;
        // All slots are looked at, because a wrong index that was clamped or wrapped would put the
        // map into a neighbouring slot.
        for (int i = 0; i < w.material->NumSubTexmaps(); ++i)
            EXPECT_EQ(w.material->GetSubTexmap(i), nullptr) << k.what;
        RefHolder<Texmap> drop(m);
    }
}

TEST(IndexedConnection, PlugsAnAdapterForAChannelOfAMultiOutputSource) {
    Wired w(1);
    RefHolder<CompoundMap> c(new CompoundMap);
    c->SetName(u"C");
    // The wanted output is the second one, so an adapter that lost the channel number would show
    // up with the name "first".
    c->addOutput()->SetName(u"first");
    ICompoundIO* out1 = c->addOutput();
    out1->SetName(u"second");
    // This output has no inside connection to take a type from, so it is set by hand.
    out1->SetType(TYPE_TEXMAP);
    RefHolder<IndexedConnection> source(Source(c.get(), 1));
    ASSERT_TRUE(w.inside->ApplySource(source.get()));
    auto* adapter = dynamic_cast<TexmapChannelAdapter*>(w.material->GetSubTexmap(1));
    ASSERT_NE(adapter, nullptr);
    // The adapter is named after its source and the channel, here "C" and "second" joined by a
    // dash.
    EXPECT_EQ(adapter->GetName(), WStr(u"C - second"));
    EXPECT_EQ(adapter->Source(), c.get());
    EXPECT_EQ(adapter->Channel(), 1);
    ASSERT_TRUE(w.inside->ApplySource(source.get()));
    EXPECT_EQ(w.material->GetSubTexmap(1), adapter); // the same pair again changes nothing

    // A single-output map needs no adapter.
    RefHolder<SingleOutputMap> single(new SingleOutputMap);
    // The channel is 0 and not -1, and still the map itself lands in the slot, replacing the
    // adapter left there by the lines above.
    RefHolder<IndexedConnection> one(Source(single.get(), 0));
    ASSERT_TRUE(w.inside->ApplySource(one.get()));
    EXPECT_EQ(w.material->GetSubTexmap(1), single.get());
}

TEST(CompoundIO, InfersItsTypeFromTheFirstConnectionAndKeepsPairsUnique) {
    RefHolder<CompoundMap> c(new CompoundMap);
    ICompoundIO* in = c->addInput();
    RefHolder<Mtl> mat(CreateHostMaterial(u"standard"));
    Texmap* map = NewMap(u"Map");
    c->addMember(map);
    IIndexedConnection* first = in->connect(map, 0);
    ASSERT_NE(first, nullptr);
    // The input began with type 0, "not known", and took the texture map type from its first
    // connection.
    EXPECT_EQ(in->GetType(), TYPE_TEXMAP);
    // The same object and slot give back the existing connection, so a source is not applied twice
    // to one slot.
    EXPECT_EQ(in->connect(map, 0), first);
    EXPECT_EQ(in->NumConnections(), 1);
    EXPECT_NE(in->connect(mat.get(), 3), nullptr); // no check after the first
    // The type taken from the first connection now binds the outside: a material is refused as the
    // source of a map input.
    EXPECT_FALSE(in->SetExternalConnection(mat.get(), -1));
    EXPECT_TRUE(in->disConnect(first));
    EXPECT_FALSE(in->disConnect(first));
    EXPECT_EQ(in->NumConnections(), 1);

    ICompoundIO* untyped = c->addInput();
    RefHolder<CompoundMember> notAMap(new CompoundMember);
    // A compound member is neither a material nor a map, so no type can be found for it. The
    // refusal leaves no half-made connection and no type behind, so the input can still take
    // either type.
    EXPECT_EQ(untyped->connect(notAMap.get(), 0), nullptr);
    EXPECT_EQ(untyped->NumConnections(), 0);
    EXPECT_EQ(untyped->GetType(), 0);

    // Only "not known", material and texture map are types.
    for (int type : {1, 13, 16, -1, 255})
        EXPECT_FALSE(untyped->SetType(type)) << type;
    EXPECT_TRUE(untyped->SetType(TYPE_MTL));
    EXPECT_EQ(untyped->GetType(), TYPE_MTL);
}

TEST(CompoundIO, AnInputsSourceFillsEveryConsumerSlotAndNoSourceEmptiesThem) {
    RefHolder<CompoundMap> c(new CompoundMap);
    ICompoundIO* in = c->addInput();
    RefHolder<Mtl> a(CreateHostMaterial(u"standard")), b(CreateHostMaterial(u"physical"));
    c->addMember(a.get());
    c->addMember(b.get());
    in->SetType(TYPE_TEXMAP);
    // The slots are spread over two materials, with two slots on the first one, so a source that
    // stopped at the first connection or the first object would be noticed.
    ASSERT_NE(in->connect(a.get(), 0), nullptr);
    ASSERT_NE(in->connect(a.get(), 3), nullptr);
    ASSERT_NE(in->connect(b.get(), 1), nullptr);
    Texmap* source = NewMap(u"Source");
    ASSERT_TRUE(in->SetExternalConnection(source, -1));
    EXPECT_EQ(a->GetSubTexmap(0), source);
    EXPECT_EQ(a->GetSubTexmap(3), source);
    EXPECT_EQ(b->GetSubTexmap(1), source);
    ReferenceTarget* r = nullptr;
    // The starting value 5 is no answer expected here, so reading -1 proves that the channel was
    // written.
    int channel = 5;
    ASSERT_TRUE(in->GetExternalConnection(r, &channel));
    EXPECT_EQ(r, source);
    EXPECT_EQ(channel, -1);

    // The same source again keeps the connection object.
    ReferenceTarget* held = nullptr;
    Interval valid;
    // GetExternalConnection gives the pair and not the connection object, so the block is read
    // directly to compare the objects.
    IParamBlock2* block = dynamic_cast<CompoundIOMap*>(in)->GetParamBlock(0);
    block->GetValue(CompoundIOMap::pExternalConnection, 0, held, valid);
    // Setting an equal source must not make a new connection object, since others may refer to the
    // one in place.
    ASSERT_TRUE(in->SetExternalConnection(source, -1));
    ReferenceTarget* again = nullptr;
    block->GetValue(CompoundIOMap::pExternalConnection, 0, again, valid);
    EXPECT_EQ(again, held);

    ASSERT_TRUE(in->SetExternalConnection(nullptr, -1));
    EXPECT_EQ(a->GetSubTexmap(0), nullptr);
    EXPECT_EQ(a->GetSubTexmap(3), nullptr);
    EXPECT_EQ(b->GetSubTexmap(1), nullptr);
    // The channel pointer may be null when just the object is wanted. Having no source is still a
    // successful answer, with a null object.
    ASSERT_TRUE(in->GetExternalConnection(r, nullptr));
    EXPECT_EQ(r, nullptr);
}

TEST(CompoundIO, RenamingAnInputTellsTheCompoundOnce) {
    RefHolder<CompoundMap> c(new CompoundMap);
    Listener heard;
    heard.SetRef(c.get());
    ICompoundIO* in = c->addInput();
    ICompoundIO* out = c->addOutput();
    out->SetName(u"result");
    // Naming an output sends no notice of a renamed input, and neither does adding the input or
    // the output.
    EXPECT_EQ(heard.Count(REFMSG_COMPOUND_INPUT_RENAMED), 0);
    in->SetName(u"colour");
    EXPECT_EQ(heard.Count(REFMSG_COMPOUND_INPUT_RENAMED), 1);
    EXPECT_EQ(c->GetInputName(0), WStr(u"colour"));

    // An output's inside connections changing is told too.
    Texmap* map = NewMap(u"M");
    c->addMember(map);
    out->connect(map, -1);
    // At least one notice is asked for and not an exact number, because connecting may change more
    // than the list of connections.
    EXPECT_GE(heard.Count(REFMSG_COMPOUND_OUTPUT_CONNECTIONS_CHANGED), 1);

    // An IO map made through its class descriptor belongs to no member, so a rename has no
    // compound to tell. It must pass quietly, and the count stays at 1.
    RefHolder<CompoundIOMap> loose(static_cast<CompoundIOMap*>(static_cast<Texmap*>(
        CompoundIOClassDescInstance().Create(FALSE))));
    EXPECT_EQ(loose->GetOwnerMember(), nullptr);
    loose->SetName(u"nobody hears");
    EXPECT_EQ(heard.Count(REFMSG_COMPOUND_INPUT_RENAMED), 1);
}

} // namespace
} // namespace Compounds
