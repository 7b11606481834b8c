// The undo records of slot editing.

#include "materials/shadetoggle/switcher_restore.h"

#include "platform/zkernel/core.h"

#include <algorithm>

namespace {
// A record keeps what is needed to reverse one slot edit and replays it through MtlSwitcher or,
// for a single deletion, directly on the parameter block. A deletion's record must be made while
// the slot still exists, since its constructor reads the contents; an append's record is filled
// once the slots are there. The switcher is watched, not owned, so a record whose material is gone
// does nothing. Slots count from 0, `selection` and the display order from 1.
TimeValue Now() {
    Interface* core = GetCOREInterface();
    return core ? core->GetTime() : 0;
}
} // namespace

void InsertMtlRestore::Restore(int) {
    if (MtlSwitcher* m = m_.get())
        m->DeleteSlot(slot_);
}

void InsertMtlRestore::Redo() {
    if (MtlSwitcher* m = m_.get())
        m->InsertSlot(slot_);
}

DelSubRestore::DelSubRestore(MtlSwitcher* m, int slot, int kind, int position)
    : m_(m), slot_(slot), kind_(kind), position_(position) {
    theHold.Suspend();
    selection_ = m->Block()->GetInt(switcher_selection, 0);
    material_ = m->SlotMaterial(slot);
    name_ = m->SlotName(slot);
    firstVisibleRow_ = m->FirstVisibleRow();
    theHold.Resume();
}

void DelSubRestore::Restore(int isUndo) {
    MtlSwitcher* m = m_.get();
    if (!isUndo || !m)
        return;
    IParamBlock2* block = m->Block();
    // A slot equal to the count is valid: if the last of 5 slots was deleted, 4 remain and slot 4
    // goes back at the end.
    if (slot_ < 0 || slot_ > m->SlotCount())
        return;
    if (m->Editor())
        m->Editor()->ClearFrames();
    // The two tables differ in length between the inserts, so dependents are not told until both
    // match again.
    m->SetSuppressNotify(true);
    block->Insert(switcher_materialList, slot_, 1);
    block->SetValue(switcher_materialList, 0, material_.get(), slot_);
    block->Insert(switcher_names, slot_, 1);
    block->SetValue(switcher_names, 0, name_.data(), slot_);
    block->SetValue(switcher_nummats, 0, block->Count(switcher_names));
    // The number goes back where it stood; the numbers from it on move up by one.
    Tab<int>& order = m->DisplayOrderForEdit();
    const int number = slot_ + 1;
    // Undoing the delete of number 2 from 3 2 1 4: the order now reads 2 1 3, this loop makes it 3
    // 1 4, and inserting 2 at position 1 gives 3 2 1 4 again.
    for (int& entry : order) {
        if (entry >= number)
            ++entry;
    }
    const int at = std::clamp(position_, 0, order.Count());
    order.Insert(at, 1, &number);
    m->SetFirstVisibleRow(firstVisibleRow_);
    m->ClampFirstVisibleRow();
    m->SetSuppressNotify(false);
    if (kind_ == 0 && block->GetInt(switcher_selection, Now()) != selection_)
        block->SetValue(switcher_selection, Now(), selection_);
    m->NotifyChanged();
    if (m->Editor())
        m->Editor()->RefreshRows();
}

void DelSubRestore::Redo() {
    if (MtlSwitcher* m = m_.get())
        m->DeleteSlot(slot_);
}

void SlotCapture::Take(MtlSwitcher& m, int from, int count) {
    materials.clear();
    names.clear();
    numbers.clear();
    for (int slot = std::max(from, 0); slot < from + count && slot < m.SlotCount(); ++slot) {
        materials.emplace_back(m.SlotMaterial(slot));
        names.push_back(m.SlotName(slot));
        numbers.push_back(slot + 1);
    }
}

void SlotCapture::PutBack(MtlSwitcher& m, int from) const {
    IParamBlock2* block = m.Block();
    for (size_t i = 0; i < materials.size(); ++i) {
        const int slot = from + static_cast<int>(i);
        if (slot >= m.SlotCount())
            break;
        block->SetValue(switcher_materialList, 0, materials[i].get(), slot);
        block->SetValue(switcher_names, 0, names[i].data(), slot);
    }
}

ResizeRestore::ResizeRestore(MtlSwitcher* m, int n) : m_(m), n_(n), active_(m->GetActiveIndex()) {}

MtlSwitcher* ResizeRestore::Grow() {
    MtlSwitcher* m = m_.get();
    if (!m)
        return nullptr;
    // The old count is the first new slot, so it is read before growing: with 4 slots and `n_` 2,
    // the captured contents go to slots 4 and 5.
    const int from = m->SlotCount();
    m->Block()->SetValue(switcher_nummats, 0, from + n_);
    theHold.Suspend();
    slots_.PutBack(*m, from);
    theHold.Resume();
    return m;
}

void AddMtlsRestore::Capture(int from) {
    if (MtlSwitcher* m = m_.get())
        slots_.Take(*m, from, n_);
}

void AddMtlsRestore::Restore(int) {
    MtlSwitcher* m = m_.get();
    if (!m)
        return;
    for (int i = 0; i < n_ && m->SlotCount() > 1; ++i)
        m->DeleteLastSlot();
}

DeleteMtlsRestore::DeleteMtlsRestore(MtlSwitcher* m, int n) : ResizeRestore(m, n) {
    // Runs before the deletion: of 6 slots with `n` 2, slots 4 and 5 are captured.
    slots_.Take(*m, m->SlotCount() - n, n);
}

void DeleteMtlsRestore::Restore(int) {
    // The deleted slots come back with what they held, and the choice with them.
    MtlSwitcher* m = Grow();
    if (!m)
        return;
    if (m->GetActiveIndex() != active_)
        m->Block()->SetValue(switcher_selection, Now(), active_ + 1);
    m->NotifyChanged();
}

void DeleteMtlsRestore::Redo() {
    MtlSwitcher* m = m_.get();
    // Writing `nummats` reaches SetNumMaterials, which also brings the selection back into the
    // shortened list.
    if (m && m->SlotCount() - n_ > 0)
        m->Block()->SetValue(switcher_nummats, 0, m->SlotCount() - n_);
}
