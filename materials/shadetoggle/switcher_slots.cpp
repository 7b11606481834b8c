// Slot editing: insert, delete, append and resize, each with its undo record, and the display order that
// follows them.

#include "materials/shadetoggle/mtl_switcher.h"
#include "materials/shadetoggle/switcher_restore.h"
#include "platform/zkernel/animate.h"
#include "platform/zkernel/core.h"

#include <algorithm>

namespace {

// Slot edits change three things that must agree: the material table, the name table and
// displayOrder_, which holds the numbers 1 to the slot count, each once, in the order the rows
// show them. An edit puts its undo record first, then suspends recording and animation for its own
// table changes, and notifies once the tables match. InsertSlot, DeleteSlot, DeleteLastSlot and
// AppendSlot change one slot; ResizeWithUndo repeats the last two under a single record, while
// SetNumMaterials resizes the tables directly.
constexpr int kRows = 30;

TimeValue Now() {
    Interface* core = GetCOREInterface();
    return core ? core->GetTime() : 0;
}

// Where `number` stands in the order, or -1.
int PositionOf(const Tab<int>& order, int number) {
    for (int i = 0; i < order.Count(); ++i) {
        if (order[i] == number)
            return i;
    }
    return -1;
}

// Takes `number` out of the order and closes the gap in the numbering.
void DropNumber(Tab<int>& order, int number) {
    const int at = PositionOf(order, number);
    if (at >= 0)
        order.Delete(at, 1);
    // Dropping 2 from 3 1 4 2 leaves 3 1 4, which becomes 2 1 3, again without a gap.
    for (int& entry : order) {
        if (entry > number)
            --entry;
    }
}

// Set-key mode and undo recording stay off for the edit's own table changes.
class EditScope {
public:
    EditScope() {
        SuspendAnimate();
        theHold.Suspend();
    }
    ~EditScope() {
        theHold.Resume();
        ResumeAnimate();
    }
    EditScope(const EditScope&) = delete;
    EditScope& operator=(const EditScope&) = delete;
};

} // namespace

void MtlSwitcher::ClampFirstVisibleRow() {
    // With 34 slots the first row can be at most 4, which shows the last 30; with 12 slots the
    // difference is negative and 0 wins.
    firstVisibleRow_ = std::max(0, std::min(firstVisibleRow_, SlotCount() - kRows));
}

void MtlSwitcher::ResetDisplayOrder(int count) {
    if (count < 1)
        count = SlotCount();
    displayOrder_.ZeroCount();
    for (int n = 1; n <= count; ++n)
        displayOrder_.AppendItem(n);
}

void MtlSwitcher::ResizeDisplayOrder(int count) {
    count = std::max(count, 0);
    // Growing 3 1 2 to four gives 3 1 2 4, so a sort is kept. Shrinking relies on the highest
    // number being equal to the length: the second loop ends because that number is there to drop.
    while (displayOrder_.Count() < count) {
        const int next = displayOrder_.Count() + 1;
        displayOrder_.AppendItem(next);
    }
    // The highest numbers go, wherever a sort put them.
    while (displayOrder_.Count() > count)
        DropNumber(displayOrder_, displayOrder_.Count());
}

void MtlSwitcher::InsertSlot(int a) {
    if (!pblock_ || a < 0 || a >= SlotCount() || SlotCount() >= kMaxSwitcherSlots)
        return;
    const int active = GetActiveIndex();
    // The record has to be put before EditScope suspends recording. Within ResizeWithUndo
    // recording is already suspended, so single-slot edits add no records of their own.
    if (theHold.Holding())
        theHold.Put(new InsertMtlRestore(this, a));
    EditScope scope;
    suppressNotify_ = true;
    pblock_->Insert(switcher_names, a, 1);
    const int number = a + 1;
    // Looked up before the loop renumbers the entries. Inserting at slot 1 into 2 1 3 finds number
    // 2 at position 0; the entries become 3 1 4 and the new 2 goes in front, so the new row stands
    // just before the one it displaced.
    const int at = std::max(PositionOf(displayOrder_, number), 0);
    for (int& entry : displayOrder_) {
        if (entry >= number)
            ++entry;
    }
    displayOrder_.Insert(at, 1, &number);
    pblock_->Insert(switcher_materialList, a, 1);
    // While locked, the selection follows its material: inserting at slot 1 with slot 3 active
    // makes slot 4 active.
    if (UILocked() && active >= a)
        SelectByIndex(active + 1, true);
    suppressNotify_ = false;
    pblock_->SetValue(switcher_nummats, 0, SlotCount());
    NotifyChanged();
}

void MtlSwitcher::DeleteSlot(int a) {
    if (!pblock_ || SlotCount() <= 1 || a < 0 || a >= SlotCount())
        return;
    const int active = GetActiveIndex();
    const bool locked = UILocked();
    suppressNotify_ = true;
    // Taken before DropNumber removes the entry, because undo needs the place where it stood.
    const int position = PositionOf(displayOrder_, a + 1);
    DropNumber(displayOrder_, a + 1);
    if (theHold.Holding())
        theHold.Put(new DelSubRestore(this, a, locked && active < a ? 1 : 0, position));
    EditScope scope;
    pblock_->Delete(switcher_names, a, 1);
    // `active` is an index from 0 and `selection` counts from 1, so writing it unchanged selects
    // one slot lower. With slot 5 active, deleting slot 2 writes 5, which is slot 4, where the
    // same material now sits.
    if (locked && a < active)
        pblock_->SetValue(switcher_selection, Now(), active);
    suppressNotify_ = false;
    pblock_->Delete(switcher_materialList, a, 1);
    ClampFirstVisibleRow();
    NotifyChanged();
}

void MtlSwitcher::DeleteLastSlot() {
    if (!pblock_ || SlotCount() <= 1)
        return;
    const int last = SlotCount() - 1;
    if (theHold.Holding()) {
        const bool kind = UILocked() && editor_ && last < editor_->MarkedIndex();
        theHold.Put(new DelSubRestore(this, last, kind ? 1 : 0, PositionOf(displayOrder_, last + 1)));
    }
    EditScope scope;
    suppressNotify_ = true;
    pblock_->Delete(switcher_materialList, last, 1);
    pblock_->Delete(switcher_names, last, 1);
    suppressNotify_ = false;
    DropNumber(displayOrder_, last + 1);
    // Moves the view up with the shortened list; the clamp below brings a -1 back to 0.
    --firstVisibleRow_;
    const TimeValue t = Now();
    if (pblock_->GetInt(switcher_selection, t) > last)
        pblock_->SetValue(switcher_selection, t, last);
    ClampFirstVisibleRow();
    NotifyChanged();
}

void MtlSwitcher::AppendSlot() {
    if (!pblock_ || SlotCount() >= kMaxSwitcherSlots)
        return;
    const int count = SlotCount();
    AddMtlsRestore* record = nullptr;
    // The record goes in before recording is suspended but is filled at the end, when the appended
    // slot exists to be captured.
    if (theHold.Holding()) {
        record = new AddMtlsRestore(this, 1);
        theHold.Put(record);
    }
    EditScope scope;
    suppressNotify_ = true;
    pblock_->SetCount(switcher_names, count + 1);
    displayOrder_.AppendItem(count + 1);
    pblock_->SetCount(switcher_materialList, count + 1);
    pblock_->SetValue(switcher_nummats, 0, count + 1);
    if (record)
        record->Capture(count);
    suppressNotify_ = false;
    NotifyChanged();
}

void MtlSwitcher::SetNumMaterials(int count) {
    count = std::clamp(count, 1, kMaxSwitcherSlots);
    const int before = SlotCount();
    if (!pblock_ || count == before)
        return;
    // Both flags span the two SetCount calls, between which the tables differ in length.
    resizing_ = true;
    suppressNotify_ = true;
    if (count < before) {
        pblock_->SetCount(switcher_names, count);
        pblock_->SetCount(switcher_materialList, count);
        const TimeValue t = Now();
        if (pblock_->GetInt(switcher_selection, t) > count)
            pblock_->SetValue(switcher_selection, t, count);
    } else {
        pblock_->SetCount(switcher_materialList, count);
        pblock_->SetCount(switcher_names, count);
    }
    ResizeDisplayOrder(count);
    resizing_ = false;
    suppressNotify_ = false;
    NotifyChanged();
    if (editor_) {
        if (count > before)
            editor_->RefreshRows();
        else
            editor_->Reload();
    }
}

void MtlSwitcher::ResizeWithUndo(int count) {
    if (!pblock_)
        return;
    count = std::clamp(count, 1, kMaxSwitcherSlots);
    const int before = SlotCount();
    if (count == before)
        return;
    resizing_ = true;
    if (count < before) {
        if (theHold.Holding())
            theHold.Put(new DeleteMtlsRestore(this, before - count));
        // One record stands for the whole resize, so recording is off while the slots go one by
        // one.
        theHold.Suspend();
        for (int i = 0; i < before - count && SlotCount() > 1; ++i)
            DeleteLastSlot();
        if (GetActiveIndex() > SlotCount() - 1)
            SelectByIndex(SlotCount() - 1, true);
        theHold.Resume();
    } else {
        AddMtlsRestore* record = nullptr;
        if (theHold.Holding()) {
            record = new AddMtlsRestore(this, count - before);
            theHold.Put(record);
        }
        theHold.Suspend();
        for (int i = before; i < count; ++i)
            AppendSlot();
        if (record)
            record->Capture(before);
        theHold.Resume();
    }
    ClampFirstVisibleRow();
    resizing_ = false;
    if (!theHold.RestoreOrRedoing())
        NotifyChanged();
}
