// Slot editing and its undo records: insert, delete (the last slot too), append and resize, the display
// order that follows them, and the limits of the slot count.

#include "materials/shadetoggle/tests/switcher_fixtures.h"
#include "platform/zkernel/hold.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// One undo step around `edit`.
template <class Edit>
void Step(Edit edit) {
    // Whatever edit() records between Begin and Accept forms a single undo entry, so one Undo() in
    // a test takes back the whole edit and one Redo() repeats it.
    theHold.Begin();
    edit();
    theHold.Accept(u"edit");
}

// theHold outlives the single test, so it is emptied before and after each one; otherwise Undo()
// could reach a record left by another test, whose switcher is already gone.
class SlotEditing : public ::testing::Test {
protected:
    void SetUp() override { theHold.Reset(); }
    void TearDown() override { theHold.Reset(); }
    // Sorts a copy and compares it with 1, 2, 3 and so on. {3, 1, 2} passes; {1, 1, 3} fails at
    // the second place, where 2 is expected. An empty list passes.
    static bool IsPermutation(const std::vector<int>& order) {
        std::vector<int> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        for (size_t i = 0; i < sorted.size(); ++i)
            if (sorted[i] != int(i) + 1)
                return false;
        return true;
    }
};

TEST_F(SlotEditing, InsertUndoRedoAndTheLockedActiveMaterial) {
    SwitcherFixture f(4);
    f.Select(3);
    Mtl* active = f.m->GetActiveMaterial();
    f.m->Block()->SetValue(switcher_uilocked, 0, 1);
    // The new slot is empty and shows as 0 in Slots(). Material 3 moves from index 2 to index 3,
    // so under the lock the selection has to move with it for the active pointer to stay the same.
    Step([&] { f.m->InsertSlot(1); });
    EXPECT_EQ(f.Slots(), (std::vector<int>{1, 0, 2, 3, 4}));
    EXPECT_EQ(f.m->GetActiveMaterial(), active);
    EXPECT_EQ(f.Order(), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(f.m->Block()->GetInt(switcher_nummats), 5);

    ASSERT_TRUE(theHold.Undo());
    EXPECT_EQ(f.Slots(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(f.m->GetActiveMaterial(), active);
    ASSERT_TRUE(theHold.Redo());
    EXPECT_EQ(f.Slots(), (std::vector<int>{1, 0, 2, 3, 4}));

    // Unlocked, the number stays and so names another material.
    f.m->Block()->SetValue(switcher_uilocked, 0, 0);
    // Number 2 names the empty slot here. After the insert at 0 the slots read {0, 1, 0, 2, 3, 4},
    // and the same number names material 1.
    f.Select(2);
    f.m->InsertSlot(0);
    EXPECT_EQ(f.Selection(), 2);
    // Out of range: nothing.
    f.m->InsertSlot(-1);
    // An index equal to the count is one past the last slot; it is refused and does not act as an
    // append. The count of 6 comes from the insert at 0 alone.
    f.m->InsertSlot(f.m->SlotCount());
    EXPECT_EQ(f.m->SlotCount(), 6);
}

TEST_F(SlotEditing, DeleteKeepsTheLockedMaterialAndUndoPutsTheSlotBackWhereItWasListed) {
    SwitcherFixture f(5);
    f.m->Block()->SetValue(switcher_uilocked, 0, 1);
    f.Select(4);
    Mtl* active = f.m->GetActiveMaterial();
    // A sorted list: slot 2 is listed fourth.
    f.m->SortDisplayOrder(MtlSwitcher::SortKind::Number, true);
    const std::vector<int> sorted = f.Order();
    // Index 1 is number 2. The order {5, 4, 3, 2, 1} loses its 2, and the numbers above it drop by
    // one, giving {4, 3, 2, 1}. The selection goes from 4 to 3 for the same reason.
    Step([&] { f.m->DeleteSlot(1); });
    EXPECT_EQ(f.Slots(), (std::vector<int>{1, 3, 4, 5}));
    EXPECT_EQ(f.Selection(), 3);
    EXPECT_EQ(f.m->GetActiveMaterial(), active);
    EXPECT_EQ(f.Order(), (std::vector<int>{4, 3, 2, 1}));

    ASSERT_TRUE(theHold.Undo());
    EXPECT_EQ(f.Slots(), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(f.m->SlotName(1), WStr(u"s2"));
    // The slot must return to its old place in the list, not to the end, and the other numbers
    // must shift up again.
    EXPECT_EQ(f.Order(), sorted);
    EXPECT_EQ(f.Selection(), 4);
    ASSERT_TRUE(theHold.Redo());
    EXPECT_EQ(f.Slots(), (std::vector<int>{1, 3, 4, 5}));

    // Unlocked: the active slot goes and the number names the next one.
    f.m->Block()->SetValue(switcher_uilocked, 0, 0);
    // After the redo the slots are {1, 3, 4, 5}, so number 2 is material 3. Deleting it leaves {1,
    // 4, 5}, and number 2 then names material 4.
    f.Select(2);
    f.m->DeleteSlot(1);
    EXPECT_EQ(f.Selection(), 2);
    EXPECT_EQ(f.m->GetActiveMaterial(), f.m->GetSubMtl(1));
}

TEST_F(SlotEditing, TheLastSlotDeletesAndComesBackUnderUndo) {
    SwitcherFixture f(3);
    f.Select(3);
    f.m->SortDisplayOrder(MtlSwitcher::SortKind::Number, true);
    // Number 3 is both selected and listed first. Once it is gone the selection falls to 2, the
    // new last slot, and undo must restore the selection as well as the slot.
    Step([&] { f.m->DeleteLastSlot(); });
    EXPECT_EQ(f.Slots(), (std::vector<int>{1, 2}));
    EXPECT_EQ(f.Order(), (std::vector<int>{2, 1}));
    EXPECT_EQ(f.Selection(), 2);
    ASSERT_TRUE(theHold.Undo());
    EXPECT_EQ(f.Slots(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(f.Order(), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(f.Selection(), 3);
    ASSERT_TRUE(theHold.Redo());
    EXPECT_EQ(f.m->SlotCount(), 2);

    // With one slot left nothing goes.
    f.m->DeleteLastSlot();
    // The call before this one takes the count from 2 to 1; this one and DeleteSlot(0) must both
    // leave the remaining slot in place.
    f.m->DeleteLastSlot();
    f.m->DeleteSlot(0);
    EXPECT_EQ(f.m->SlotCount(), 1);
    EXPECT_EQ(f.Order(), (std::vector<int>{1}));
}

TEST_F(SlotEditing, AppendAndItsUndoMoveASelectionOnTheRemovedSlot) {
    SwitcherFixture f(2);
    Step([&] { f.m->AppendSlot(); });
    EXPECT_EQ(f.m->SlotCount(), 3);
    EXPECT_EQ(f.Order(), (std::vector<int>{1, 2, 3}));
    // The selection is made outside the undo step. Undoing the append removes slot 3 from under
    // it, so the number has to fall to 2.
    f.Select(3);
    ASSERT_TRUE(theHold.Undo());
    EXPECT_EQ(f.m->SlotCount(), 2);
    EXPECT_EQ(f.Selection(), 2);
    ASSERT_TRUE(theHold.Redo());
    EXPECT_EQ(f.m->SlotCount(), 3);

    // Appending through a negative sub-material slot puts the material there.
    RefHolder<Mtl> extra(new KnownMtl(9));
    Step([&] { f.m->SetSubMtl(-1, extra.get()); });
    EXPECT_EQ(f.m->SlotCount(), 4);
    EXPECT_EQ(f.m->GetSubMtl(3), extra.get());
}

TEST_F(SlotEditing, ResizeWithUndoBringsBackTheDeletedMaterials) {
    SwitcherFixture f(6);
    f.Select(6);
    f.m->SortDisplayOrder(MtlSwitcher::SortKind::Number, true);
    // Slots 4 to 6 go, although the descending order lists them first. Their materials, names and
    // the selection of 6 must all come back with one undo.
    Step([&] { f.m->ResizeWithUndo(3); });
    EXPECT_EQ(f.Slots(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(f.Order(), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(f.Selection(), 3);
    ASSERT_TRUE(theHold.Undo());
    EXPECT_EQ(f.Slots(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(f.m->SlotName(5), WStr(u"s6"));
    EXPECT_EQ(f.Selection(), 6);
    // Only the validity of the order is checked after this undo: each number from 1 to 6 must
    // occur once, at whatever place.
    EXPECT_TRUE(IsPermutation(f.Order()));
    ASSERT_TRUE(theHold.Redo());
    EXPECT_EQ(f.m->SlotCount(), 3);

    // Growing adds empty slots at the end, which Slots() shows as 0.
    Step([&] { f.m->ResizeWithUndo(5); });
    EXPECT_EQ(f.Slots(), (std::vector<int>{1, 2, 3, 0, 0}));
    ASSERT_TRUE(theHold.Undo());
    EXPECT_EQ(f.m->SlotCount(), 3);
}

TEST_F(SlotEditing, TheSlotCountStaysWithinOneTo9999) {
    SwitcherFixture f(2);
    struct Case {
        int asked;
        int count;
    };
    // The names table and the display order must keep as many entries as there are slots, even
    // when the asked count is clamped: asking for 10000 gives 9999 of each.
    for (const Case c : {Case{0, 1}, Case{-4, 1}, Case{9999, 9999}, Case{10000, 9999}, Case{7, 7}}) {
        f.m->Block()->SetValue(switcher_nummats, 0, c.asked);
        EXPECT_EQ(f.m->SlotCount(), c.count) << c.asked;
        EXPECT_EQ(f.m->Block()->Count(switcher_names), c.count) << c.asked;
        EXPECT_EQ(f.m->DisplayOrder().Count(), c.count) << c.asked;
        f.m->ResizeWithUndo(c.asked);
        EXPECT_EQ(f.m->SlotCount(), c.count) << c.asked;
    }
    f.m->SetNumMaterials(9999);
    // At the upper limit, each of the three ways to add a slot must do nothing.
    f.m->AppendSlot();
    f.m->InsertSlot(0);
    f.m->SetSubMtl(-1, nullptr);
    EXPECT_EQ(f.m->SlotCount(), 9999);
}

TEST_F(SlotEditing, ShrinkingDropsTheHighestNumbersWhereverTheyAreListed) {
    SwitcherFixture f(5);
    f.m->SortDisplayOrder(MtlSwitcher::SortKind::Number, true);
    // Numbers 5 and 4 stand at the front of {5, 4, 3, 2, 1}. Cutting the tail instead would leave
    // {5, 4, 3}, numbers that name no slot in a list of three.
    f.m->SetNumMaterials(3);
    EXPECT_EQ(f.Order(), (std::vector<int>{3, 2, 1}));
    // The new number goes to the end; the earlier descending sort is not applied again.
    f.m->SetNumMaterials(4);
    EXPECT_EQ(f.Order(), (std::vector<int>{3, 2, 1, 4}));
    // A names table of another size resizes the list after it.
    f.m->Block()->SetCount(switcher_names, 6);
    EXPECT_EQ(f.m->SlotCount(), 6);
}

} // namespace
