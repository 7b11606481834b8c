// The switcher material: delegation, the active slot and its clamping, selection by number and by name,
// look-through, the published functions, saving and loading, time changes and sorts.

#include "materials/shadetoggle/tests/switcher_fixtures.h"
#include "materials/shadetoggle/switcher_module.h"
#include "platform/zkernel/ioapi.h"

#include <gtest/gtest.h>

namespace {

// Every delegated query, as one row of numbers, so that a switcher and a material compare whole.
std::vector<float> Answers(Mtl& m) {
    // One context serves all the shading queries; the colour that Shade() leaves in it becomes an
    // entry of the row.
    ShadeContext sc;
    m.Shade(sc);
    Color std;
    float mono = -1;
    const bool hasColor = m.EvalColorStdChannel(sc, ID_STD_CHANNEL_DIFFUSE, std);
    const bool hasMono = m.EvalMonoStdChannel(sc, ID_STD_CHANNEL_DIFFUSE, mono);
    // Time 5 lies inside the interval 0 to 10 that KnownMtl reports.
    const Interval dv = m.DisplacementValidity(5);
    // Only the channel that KnownMtl fills is taken from each colour, and a refused evaluation or
    // an endless interval is written as -1. KnownMtl(2) gives {2, 2, 2, 3, 4, 5, 6, 1, 2, 7, 0,
    // 10, 0, 2, 8, 1}.
    return {m.GetAmbient().r,
            m.GetDiffuse().g,
            m.GetSpecular().b,
            m.GetShininess(),
            m.GetShinStr(),
            m.GetXParency(),
            m.WireSize(),
            m.GetPixelSampler(0, FALSE) ? 1.0f : 0.0f,
            sc.out.c.r,
            m.EvalDisplacement(sc),
            float(dv.Start()),
            float(dv.End() == TIME_PosInfinity ? -1 : dv.End()),
            m.IsOutputConst(sc, 1) ? 1.0f : 0.0f,
            hasColor ? std.r : -1.0f,
            hasMono ? mono : -1.0f,
            m.SupportTexDisplay() ? 1.0f : 0.0f};
}

TEST(SwitcherDelegation, EachQueryIsTheActiveSubMaterialsAnswerAndEmptyIsNeutral) {
    SwitcherFixture f(3);
    f.Select(2);
    EXPECT_EQ(Answers(*f.m.get()), Answers(*f.m->GetSubMtl(1)));
    EXPECT_EQ(f.m->VPDisplaySubMtl(), 1);

    f.m->SetSubMtl(1, nullptr);
    // The neutral row: black and zero, no sampler, validity without end on either side, constant
    // output, both channel evaluations refused and no texture display.
    const std::vector<float> expected{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, float(TIME_NegInfinity), -1, 1, -1, -1, 0};
    EXPECT_EQ(Answers(*f.m.get()), expected);
    EXPECT_EQ(f.m->VPDisplaySubMtl(), -1);
    // Not delegated: self-illumination and the supports.
    EXPECT_TRUE(f.m->GetSelfIllumColorOn());
    EXPECT_FALSE(f.m->SupportsShaders());
    EXPECT_TRUE(f.m->SupportsRenderElements());
}

TEST(SwitcherDelegation, ShadingSetsTheGBufferIdAndReshadingKeepsTheMaterialNumber) {
    SwitcherFixture f(2);
    f.m->SetGBufID(7);
    ShadeContext sc;
    sc.mtlNum = 3;
    f.m->Shade(sc);
    // KnownMtl::Shade() writes only the colour, so the 7 has to come from the switcher.
    EXPECT_EQ(sc.out.gbufId, 7);

    IReshadeFragment frag;
    // PreShade() stores sc.mtlNum, here 3, in integer channel 0. PostShade() reads from the
    // channel that next names and moves next past it, from 0 to 1.
    f.m->PreShade(sc, &frag);
    int next = 0;
    f.m->PostShade(sc, &frag, next);
    EXPECT_EQ(frag.GetIntChannel(0), 3);
    EXPECT_EQ(next, 1);
    EXPECT_FLOAT_EQ(sc.out.c.b, 1.0f); // the sub-material's post-shade

    // With no active material the stored number is -1. The context still holds blue 1 from the
    // pass above, so a 0 afterwards shows that PostShade() cleared the colour. next starts from 0
    // again because the fragment is a new one.
    f.m->SetSubMtl(0, nullptr);
    IReshadeFragment empty;
    f.m->PreShade(sc, &empty);
    next = 0;
    f.m->PostShade(sc, &empty, next);
    EXPECT_EQ(empty.GetIntChannel(0), -1);
    EXPECT_FLOAT_EQ(sc.out.c.b, 0.0f); // cleared
}

TEST(SwitcherSelection, ReadsAndSetsAreClampedToTheList) {
    SwitcherFixture f(4);
    struct Case {
        int set;
        int stored;
        int active;
    };
    // stored is a number from 1 and active the index one below it. With four slots, 0 and -5 rise
    // to 1, while 9 and 100000 drop to 4.
    for (const Case c : {Case{0, 1, 0}, Case{-5, 1, 0}, Case{3, 3, 2}, Case{4, 4, 3}, Case{9, 4, 3},
                         Case{100000, 4, 3}}) {
        f.Select(c.set);
        EXPECT_EQ(f.Selection(), c.stored) << c.set;
        EXPECT_EQ(f.m->GetActiveIndex(), c.active) << c.set;
    }
    // The count drops under a stored selection: the read gives the last slot.
    f.Select(4);
    // This shrinks the material list through the block, not through SetNumMaterials(), so the read
    // has to cope with the shorter list: index 1 is the last of two.
    f.m->Block()->SetCount(switcher_materialList, 2);
    EXPECT_EQ(f.m->GetActiveIndex(), 1);
}

TEST(SwitcherSelection, PublishedFunctionsSelectByNumberAndByNameInDisplayOrder) {
    SwitcherFixture f(5);
    FPInterface* fpi = dynamic_cast<FPInterface*>(f.m->GetInterface(MTLSWITCHER_FP_INTERFACE));
    ASSERT_NE(fpi, nullptr);
    FPValue result;
    // A number outside the list is refused here, not clamped as when the parameter is set: 6 would
    // be stored as 5 there. The call itself still succeeds, with a null material as its result and
    // the selection untouched.
    for (int bad : {0, 6, -1}) {
        FPParams p{FPValue::Int(bad)};
        ASSERT_EQ(fpi->Invoke(fn_selectMaterialByID, result, &p), FPS_OK);
        EXPECT_EQ(result.AsMtl(), nullptr) << bad;
        EXPECT_EQ(f.Selection(), 1) << bad;
    }
    FPParams three{FPValue::Int(3)};
    fpi->Invoke(fn_selectMaterialByID, result, &three);
    EXPECT_EQ(result.AsMtl(), f.m->GetSubMtl(2));

    // Two slots of one name: the one listed first wins; case does not matter.
    f.m->SetSlotName(1, u"Blue");
    f.m->SetSlotName(4, u"blue");
    FPParams blue{FPValue::String(u"BLUE")};
    fpi->Invoke(fn_selectMaterialByName, result, &blue);
    EXPECT_EQ(f.Selection(), 2);
    // In the order {1, 2, 3, 4, 5} the search meets slot 2 first. Descending, slot 5 comes before
    // slot 2, so the same name now selects 5.
    f.m->SortDisplayOrder(MtlSwitcher::SortKind::Number, true);
    fpi->Invoke(fn_selectMaterialByName, result, &blue);
    EXPECT_EQ(f.Selection(), 5);
    EXPECT_EQ(result.AsMtl(), f.m->GetSubMtl(4));
    fpi->Invoke(fn_selectedName, result);
    EXPECT_EQ(result.AsString(), WStr(u"blue"));

    FPParams none{FPValue::String(u"")};
    fpi->Invoke(fn_selectMaterialByName, result, &none);
    EXPECT_EQ(result.AsMtl(), nullptr);
    EXPECT_EQ(f.Selection(), 5);
    // Missing parameters and an unknown function are errors of the call and show in the status,
    // unlike a bad number, which gives FPS_OK and a null result.
    EXPECT_EQ(fpi->Invoke(fn_selectMaterialByName, result, nullptr), FPS_FAIL);
    EXPECT_EQ(fpi->Invoke(FunctionID(9), result), FPS_NO_SUCH_FUNCTION);
    EXPECT_NE(f.m->GetInterface(ZarnSDK::MTLSWITCHER_INTERFACE), nullptr);
}

TEST(SwitcherNames, SlotAndSubAnimNames) {
    SwitcherFixture f(2);
    f.m->SetSlotName(1, u"");
    EXPECT_EQ(f.m->GetSubMtlSlotName(0), WStr(u"(1) s1"));
    EXPECT_EQ(f.m->GetSubMtlSlotName(1), WStr(u"(2)"));
    // The parameter block is sub-animation 0, so two slots make three, and slot i is found at i +
    // 1.
    EXPECT_EQ(f.m->NumSubs(), 3);
    EXPECT_EQ(f.m->SubAnimName(0, false), WStr(u"Switcher Material"));
    // Only the first 11 characters are compared, up to the space after the material's name; what
    // follows is left open.
    EXPECT_EQ(f.m->SubAnimName(1).str().substr(0, 11), u"(1) s1: m1 ");
    f.m->SetSubMtl(1, nullptr);
    EXPECT_EQ(f.m->SubAnimName(2), WStr(u"(2): None"));
    // A new switcher names its first slot.
    RefHolder<MtlSwitcher> fresh(new MtlSwitcher(FALSE));
    // No count was set, so 10 is the constructor's own default.
    EXPECT_EQ(fresh->SlotCount(), 10);
    EXPECT_EQ(fresh->SlotName(0), WStr(u"material1"));
}

TEST(SwitcherLookThrough, GivesTheInnermostAndRefusesAListThatHoldsItself) {
    SwitcherFixture outer(2), middle(2), inner(2);
    outer.m->SetSubMtl(0, middle.m.get());
    middle.m->SetSubMtl(0, inner.m.get());
    // The chain runs outer, middle, inner, then the KnownMtl in inner's first slot. Without
    // recursion one step is taken, to middle; with it the walk goes on until it meets a material
    // that is not a switcher.
    EXPECT_EQ(outer.m->GetWrappedObject(false), middle.m.get());
    EXPECT_EQ(outer.m->GetWrappedObject(true), inner.m->GetSubMtl(0));

    // Itself, or one that holds it: refused, the slot keeps its material.
    Mtl* before = inner.m->GetSubMtl(1);
    inner.m->SetSubMtl(1, inner.m.get());
    // outer holds middle, which holds inner, so accepting outer here would close a circle over
    // three switchers. The check therefore has to search the whole depth, not just the direct
    // slots.
    inner.m->SetSubMtl(1, outer.m.get());
    // The same refusal must hold when the list is set through the parameter block, and there it is
    // reported as false.
    EXPECT_FALSE(inner.m->Block()->SetValue(switcher_materialList, 0, static_cast<Mtl*>(outer.m.get()), 1));
    EXPECT_EQ(inner.m->GetSubMtl(1), before);

    // A damaged scene may still hold a circle: look-through stops at the repeat, delegation is neutral.
    RefHolder<Mtl> first(inner.m->GetSubMtl(0));
    // SetReference() does not refuse the circle as SetValue() does, which lets the test build one.
    // The holder named first keeps the replaced material alive so that it can be put back.
    inner.m->Block()->SetReference(0, outer.m.get());
    EXPECT_EQ(outer.m->GetWrappedObject(true), outer.m.get());
    // Without a guard this query would go round from outer to middle to inner and back without
    // end; it has to give the answer of an empty slot.
    EXPECT_FLOAT_EQ(outer.m->GetShininess(), 0.0f);
    inner.m->Block()->SetReference(0, first.get()); // the circle holds itself alive: break it
}

TEST(SwitcherSave, ReloadKeepsSlotOrderAndRefusesBrokenChunks) {
    SwitcherFixture f(4);
    f.m->SetName(u"Switch");
    f.m->SortDisplayOrder(MtlSwitcher::SortKind::Number, true);
    ZarnSDK::MemorySave save;
    ASSERT_EQ(f.m->Save(&save), IO_OK);

    RefHolder<MtlSwitcher> loaded(new MtlSwitcher(TRUE));
    ZarnSDK::MemoryLoad load(save.Bytes());
    ASSERT_EQ(loaded->Load(&load), IO_OK);
    EXPECT_EQ(loaded->GetName(), WStr(u"Switch"));
    // The host hands back the saved block: the order follows its list, in slot order.
    loaded->ReplaceReference(0, f.m->Block()->Clone());
    // The source was sorted descending before saving, yet the loaded switcher lists 1 to 4: the
    // display order is rebuilt and the sort is not kept.
    EXPECT_EQ(std::vector<int>(loaded->DisplayOrder().begin(), loaded->DisplayOrder().end()),
              (std::vector<int>{1, 2, 3, 4}));

    // A count far beyond the list, and a count chunk that breaks off.
    auto bytes = save.Bytes();
    const std::vector<std::uint8_t> huge{0x20, 0x40, 10, 0, 0, 0, 0, 0, 0, 0x80};
    bytes.insert(bytes.end(), huge.begin(), huge.end());
    RefHolder<MtlSwitcher> big(new MtlSwitcher(TRUE));
    // Here the block is in place before Load() runs, the reverse of the case above, so the order
    // already has its four entries when the extra chunk is read.
    big->ReplaceReference(0, f.m->Block()->Clone());
    ZarnSDK::MemoryLoad hugeLoad(bytes);
    ASSERT_EQ(big->Load(&hugeLoad), IO_OK);
    // The order must keep the length of the block's list, whatever count the chunk claims.
    EXPECT_EQ(big->DisplayOrder().Count(), 4);
    auto cut = save.Bytes();
    // Without its last two bytes the data ends in the middle of a chunk, and Load() has to report
    // that as an error.
    cut.resize(cut.size() - 2);
    ZarnSDK::MemoryLoad cutLoad(cut);
    EXPECT_EQ(RefHolder<MtlSwitcher>(new MtlSwitcher(TRUE))->Load(&cutLoad), IO_ERROR);
}

TEST(SwitcherClone, CopiesTheListAndResetsTheOrder) {
    SwitcherFixture f(3);
    f.m->SortDisplayOrder(MtlSwitcher::SortKind::Number, true);
    RefHolder<MtlSwitcher> copy(static_cast<MtlSwitcher*>(f.m->Clone()));
    EXPECT_EQ(copy->SlotCount(), 3);
    // The clone shares its sub-materials with the source, hence the equal pointers, but has a
    // parameter block of its own that names the copy as owner.
    EXPECT_EQ(copy->GetSubMtl(2), f.m->GetSubMtl(2));
    EXPECT_EQ(copy->Block()->GetOwner(), copy.get());
    // The source is listed {3, 2, 1}; the copy starts again in slot order.
    EXPECT_EQ(std::vector<int>(copy->DisplayOrder().begin(), copy->DisplayOrder().end()),
              (std::vector<int>{1, 2, 3}));
}

TEST(SwitcherTime, ATimeChangeThatChangesTheActiveSlotRedrawsTheEditor) {
    SwitcherFixture f(3);
    RecordingEditor editor;
    f.m->SetEditor(&editor);
    Interface* core = GetCOREInterface();
    core->SetTime(10); // first seen: slot 0
    EXPECT_TRUE(editor.Called("RedrawActiveSwatch"));
    // Cleared so that the next check sees only what the change to time 20 causes. The active slot
    // is the same at both times, so no swatch redraw is expected.
    editor.calls.clear();
    core->SetTime(20);
    EXPECT_FALSE(editor.Called("RedrawActiveSwatch"));
    f.Select(3);
    core->SetTime(0);
    EXPECT_TRUE(editor.Called("RedrawActiveSwatch"));
    // editor is declared after f and so is destroyed first; detaching it keeps the switcher from
    // holding a pointer to a dead object.
    f.m->SetEditor(nullptr);
}

TEST(SwitcherSort, NamesAndMaterialsSortWithEmptiesLastAndDescendingTurnsItAll) {
    SwitcherFixture f(5);
    const std::vector<const MCHAR*> names{u"delta", u"", u"Alpha", u"charlie", u"alpha"};
    for (int i = 0; i < 5; ++i)
        f.m->SetSlotName(i, names[size_t(i)]);
    // Case is ignored, so Alpha in slot 3 and alpha in slot 5 tie and the lower number goes first.
    // Then come charlie, delta and the slot without a name.
    f.m->SortDisplayOrder(MtlSwitcher::SortKind::Record, false, CompareSlotNames);
    EXPECT_EQ(f.Order(), (std::vector<int>{3, 5, 4, 1, 2}));
    // Descending is the exact reverse of the ascending list, so the nameless slot comes first and
    // the tie turns to 5 before 3.
    f.m->SortDisplayOrder(MtlSwitcher::SortKind::Record, true, CompareSlotNames);
    EXPECT_EQ(f.Order(), (std::vector<int>{2, 1, 4, 5, 3}));
    f.m->SetSubMtl(0, nullptr);
    f.m->SortDisplayOrder(MtlSwitcher::SortKind::Record, false, CompareSlotMaterials);
    // The materials are still named m2 to m5 after the fixture, so they keep slot order, and the
    // emptied slot 1 goes last.
    EXPECT_EQ(f.Order(), (std::vector<int>{2, 3, 4, 5, 1}));
    f.m->SortDisplayOrder(MtlSwitcher::SortKind::Number, true);
    EXPECT_EQ(f.Order(), (std::vector<int>{5, 4, 3, 2, 1}));
}

// The comparators as any other comparator is sorted: through the records and the C library's sort.
int ThroughRecordsByName(const void* a, const void* b) {
    // The wrapper gives the same answers from another address, so the sort cannot take it for
    // CompareSlotNames itself.
    return CompareSlotNames(a, b);
}
int ThroughRecordsByMaterial(const void* a, const void* b) {
    return CompareSlotMaterials(a, b);
}

TEST(SwitcherSort, OwnComparatorsGiveTheOrderTheRecordSortGives) {
    // Case, prefixes, names alike but for case (ties by number), letters beyond ASCII, names cut at 255.
    const std::vector<WStr> names{u"beta",  u"Beta",     u"",         u"bet",  u"\u00c4rger", u"\u00e4rger",
                                  u"Zulu", u"zulu one", WStr(std::u16string(300, u'x').c_str()),
                                  WStr(std::u16string(256, u'x').c_str()), u"alpha"};
    SwitcherFixture f(static_cast<int>(names.size()));
    // The materials take their names in steps of 7 through the 11 names, so their order differs
    // from that of the slots: slot index 1 gets names[7], "zulu one", and index 2 gets names[3],
    // "bet". Indexes 3 and 7 stay empty. The two names made of x are both longer than 255, so once
    // cut they are alike and the slot number decides.
    for (size_t i = 0; i < names.size(); ++i) {
        f.m->SetSlotName(int(i), names[i]);
        // Materials named alike but for case, and two empty slots.
        f.m->SetSubMtl(int(i), i % 4 == 3 ? nullptr : new KnownMtl(float(i), names[(i * 7) % names.size()].data()));
    }
    for (bool descending : {false, true}) {
        const std::pair<SortComparator, SortComparator> pairs[] = {{CompareSlotNames, ThroughRecordsByName},
                                                                   {CompareSlotMaterials, ThroughRecordsByMaterial}};
        for (const auto& [own, reference] : pairs) {
            // The reference sort runs first and its order is copied out, because the second sort
            // rearranges the same list.
            f.m->SortDisplayOrder(MtlSwitcher::SortKind::Record, descending, reference);
            const std::vector<int> expected = f.Order();
            f.m->SortDisplayOrder(MtlSwitcher::SortKind::Record, descending, own);
            // Any difference in how the two paths treat case, ties, cut names or empty slots shows
            // here; the printed value tells which direction failed.
            EXPECT_EQ(f.Order(), expected) << descending;
        }
    }
}

} // namespace
