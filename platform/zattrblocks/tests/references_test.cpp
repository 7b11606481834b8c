// References between objects that hold one another through parameter blocks: the dependents walk, the
// loop test, copies through a remap directory and the weak single reference.

#include "platform/zattrblocks/paramblock.h"
#include "platform/zkernel/dependents.h"

#include <gtest/gtest.h>

namespace {

enum { pOne, pMany };

class HolderDesc : public ClassDesc2 {
public:
    int IsPublic() override { return 0; }
    void* Create(BOOL) override { return nullptr; }
    const MCHAR* ClassName() override { return u"Holder"; }
    SClass_ID SuperClassID() override { return REF_TARGET_CLASS_ID; }
    Class_ID ClassID() override { return Class_ID(0x52, 0x52); }
    const MCHAR* Category() override { return u""; }
};
HolderDesc g_holderDesc;
// The table has no initial size, so it starts empty and needs Append or SetCount before an entry
// can be set.
ParamBlockDesc2 g_holderBlock(0, u"holder", 0, &g_holderDesc, P_AUTO_CONSTRUCT, 0,
                              {
                                  ParamDef(pOne, u"one", TYPE_REFTARG),
                                  ParamDef(pMany, u"many", TYPE_REFTARG | TYPE_TAB, P_VARIABLE_SIZE),
                              });

// Counts the living Holder objects; the tests compare it before and after to see whether a
// reference kept or freed one.
int g_alive = 0;

// Gives null both for an empty parameter and for a failed read, such as a table index out of
// range, so callers cannot tell the two apart.
ReferenceTarget* Ref(IParamBlock2* block, ParamID id, int tabIndex = 0) {
    ReferenceTarget* target = nullptr;
    Interval valid;
    return block->GetValue(id, 0, target, valid, tabIndex) ? target : nullptr;
}

// An object whose only reference is its block; copies go through the remap directory.
class Holder : public ReferenceTarget {
public:
    // The block arrives through SetReference(0) during construction. The call reaches Holder's own
    // version, and the members are already initialised when the constructor's body runs.
    Holder() {
        ++g_alive;
        g_holderDesc.MakeAutoParamBlocks(this);
    }
    ~Holder() override { --g_alive; }
    SClass_ID SuperClassID() override { return REF_TARGET_CLASS_ID; }
    int NumRefs() override { return 1; }
    ReferenceTarget* GetReference(int i) override { return i == 0 ? block.get() : nullptr; }
    void SetReference(int i, ReferenceTarget* target) override {
        if (i == 0)
            block = static_cast<IParamBlock2*>(target);
    }
    // Registers the copy before cloning the block, so that anything met on the way that refers to
    // this object finds the same copy. ReplaceReference then swaps the block made by the
    // constructor for the cloned one.
    ReferenceTarget* Clone(RemapDir& remap) override {
        auto* copy = new Holder;
        remap.AddEntry(this, copy);
        copy->ReplaceReference(0, remap.CloneRef(block.get()));
        // The cloned block has to name the copy as its owner; the copy test checks this through
        // GetOwner.
        copy->block->SetOwner(copy);
        return copy;
    }
    // Counts change messages alone, so other notifications do not disturb the tests' comparisons.
    RefResult NotifyRefChanged(const Interval&, ReferenceTarget*, PartID&, RefMessage message, BOOL) override {
        if (message == REFMSG_CHANGE)
            ++changes;
        return REF_SUCCEED;
    }
    ReferenceTarget* One() { return Ref(block.get(), pOne); }
    RefHolder<IParamBlock2> block;
    int changes = 0;
};

TEST(References, DependentsOfATargetAreTheBlocksHoldingItAndTheirOwnersHearThroughThem) {
    RefHolder<Holder> a(new Holder), b(new Holder);
    auto* leaf = new Holder;
    ASSERT_TRUE(a->block->SetValue(pOne, 0, leaf));
    // The table is empty, so index 0 does not exist until Append returns it.
    ASSERT_TRUE(b->block->SetValue(pMany, 0, leaf, 0) == FALSE); // no entry yet
    ASSERT_EQ(b->block->Append(pMany), 0);
    ASSERT_TRUE(b->block->SetValue(pMany, 0, leaf, 0));

    // The walk yields the direct dependents, which are the two blocks and not their owners, in the
    // order in which they took the leaf.
    DependentIterator it(leaf);
    std::vector<ReferenceMaker*> seen;
    while (ReferenceMaker* m = it.Next())
        seen.push_back(m);
    EXPECT_EQ(seen, (std::vector<ReferenceMaker*>{a->block.get(), b->block.get()}));
    it.Reset();
    EXPECT_EQ(it.Next(), a->block.get());
    EXPECT_EQ(DependentIterator(nullptr).Next(), nullptr);

    // The loop test reaches the owners through their blocks.
    EXPECT_TRUE(DependsOn(a.get(), leaf));
    EXPECT_FALSE(DependsOn(leaf, a.get()));
    const int before = a->changes;
    // The change travels from the leaf to a's block and from there to a, which hears it exactly
    // once.
    leaf->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
    EXPECT_EQ(a->changes, before + 1);
}

TEST(References, AReferenceThatWouldCloseALoopIsRefusedAndTheCallerKeepsTheObject) {
    RefHolder<Holder> a(new Holder);
    auto* b = new Holder;
    auto* c = new Holder;
    ASSERT_TRUE(a->block->SetValue(pOne, 0, b));
    ASSERT_TRUE(b->block->SetValue(pOne, 0, c));
    // c -> a would close a -> b -> c -> a; a block holding its own owner is a loop as well.
    EXPECT_FALSE(c->block->SetValue(pOne, 0, a.get()));
    EXPECT_FALSE(a->block->SetValue(pOne, 0, a.get()));
    EXPECT_EQ(c->One(), nullptr);
    // The arguments are the would-be holder and its target. Here a already reaches c through b, so
    // c's block may not hold a; a second path from a to c closes no loop.
    EXPECT_TRUE(MakesReferenceLoop(c->block.get(), a.get()));
    EXPECT_FALSE(MakesReferenceLoop(a->block.get(), c));

    // A refused object is not freed on the way: the caller still has it, and drops it.
    const int alive = g_alive;
    auto* fresh = new Holder;
    // Parameter 9 does not exist, and index 5 lies outside the empty table. Both sets fail without
    // touching the object's lifetime, so the count stays one above the start.
    EXPECT_FALSE(a->block->SetValue(ParamID(9), 0, fresh));
    EXPECT_FALSE(a->block->SetValue(pMany, 0, fresh, 5));
    EXPECT_EQ(g_alive, alive + 1);
    // Nothing holds the object, so this call frees it and the count returns to its earlier value.
    fresh->MaybeAutoDelete();
    EXPECT_EQ(g_alive, alive);
    // A held object survives MaybeAutoDelete.
    b->MaybeAutoDelete();
    EXPECT_EQ(a->One(), b);
}

TEST(References, ACopyThroughTheRemapDirectoryCopiesWhatItsBlockHoldsOnceEach) {
    RefHolder<Holder> top(new Holder);
    // Held twice by the same block, as the single reference and as table entry 0, to show that the
    // copy maps both places to one new object.
    auto* shared = new Holder;
    ASSERT_TRUE(top->block->SetValue(pOne, 0, shared));
    ASSERT_TRUE(top->block->SetCount(pMany, 2));
    ASSERT_TRUE(top->block->SetValue(pMany, 0, shared, 0));
    auto* only = new Holder;
    ASSERT_TRUE(top->block->SetValue(pMany, 0, only, 1));

    // Copies the whole tree under top through one remap directory; with a separate directory per
    // reference, the shared object would be copied twice.
    RefHolder<Holder> copy(CloneRefHierarchy(top.get()));
    ASSERT_TRUE(copy);
    ReferenceTarget* copiedShared = copy->One();
    EXPECT_NE(copiedShared, shared);
    EXPECT_EQ(Ref(copy->block.get(), pMany, 0), copiedShared);
    EXPECT_NE(Ref(copy->block.get(), pMany, 1), only);
    EXPECT_EQ(copy->block->GetOwner(), copy.get());
    // The copy's parts tell the copy, not the source.
    const int sourceChanges = top->changes;
    // The message must climb through the copied block to the copied owner. If the block still
    // named the source as owner, the wrong object could hear it.
    copiedShared->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
    EXPECT_EQ(top->changes, sourceChanges);
    EXPECT_GT(copy->changes, 0);
}

class Watcher : public ZarnSDK::SingleWeakRefMaker {
public:
    // Notes the message first, then passes it to the base class, which still has to do its own
    // handling of it.
    RefResult NotifyRefChanged(const Interval& i, ReferenceTarget* t, PartID& p, RefMessage m, BOOL pr) override {
        messages.push_back(m);
        return SingleWeakRefMaker::NotifyRefChanged(i, t, p, m, pr);
    }
    std::vector<RefMessage> messages;
};

TEST(References, AWeakSingleReferenceHearsItsTargetWithoutKeepingIt) {
    const int alive = g_alive;
    Watcher w;
    WStr name;
    w.GetClassName(name);
    EXPECT_EQ(name, WStr(u"ZarnSDK.SingleWeakRefMaker"));
    {
        RefHolder<Holder> h(new Holder);
        w.SetRef(h.get());
        EXPECT_EQ(w.GetRef(), h.get());
        EXPECT_EQ(h->NumDependents(), 1); // only the holder counts
        // An arbitrary message number must reach the watcher unchanged. The end of the scope then
        // frees the target, which adds REFMSG_TARGET_DELETED and sets the weak reference to null.
        h->NotifyDependents(FOREVER, PART_ALL, 0x13664852);
    }
    EXPECT_EQ(g_alive, alive);
    EXPECT_EQ(w.GetRef(), nullptr);
    EXPECT_EQ(w.messages, (std::vector<RefMessage>{0x13664852, REFMSG_TARGET_DELETED}));

    // Moving to another target stops hearing the first.
    RefHolder<Holder> x(new Holder), y(new Holder);
    w.SetRef(x.get());
    w.SetRef(y.get());
    // Drops whatever arrived while the targets were switched, so that the checks see just the two
    // notifications below.
    w.messages.clear();
    x->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
    EXPECT_TRUE(w.messages.empty());
    y->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
    EXPECT_EQ(w.messages.size(), 1u);
}

} // namespace
