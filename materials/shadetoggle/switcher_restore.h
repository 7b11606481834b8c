#pragma once
// The undo records of slot editing. Each holds the materials it may have to put back, so that a deleted
// sub-material lives as long as its record.

#include "platform/zkernel/hold.h"
#include "platform/zkernel/mtl.h"

#include "materials/shadetoggle/mtl_switcher.h"

#include <vector>

class InsertMtlRestore : public RestoreObj {
public:
    InsertMtlRestore(MtlSwitcher* m, int slot) : m_(m), slot_(slot) {}
    void Restore(int isUndo) override;
    void Redo() override;
    int Size() override { return 24; }
    WStr Description() override { return u"InsertMtlRestore"; }

private:
    RefWatch<MtlSwitcher> m_; // reads null once the material is gone
    int slot_;
};

class DelSubRestore : public RestoreObj {
public:
    // `kind` 1: the delete left `selection` alone, so undo leaves it too. `position` is where the slot's
    // number stood in the display order before the delete.
    DelSubRestore(MtlSwitcher* m, int slot, int kind, int position);
    void Restore(int isUndo) override;
    void Redo() override;
    int Size() override { return 24; }
    WStr Description() override { return u"DelSubMtlRestore"; }

private:
    RefWatch<MtlSwitcher> m_; // reads null once the material is gone
    int slot_;
    int kind_;
    int selection_ = 1;
    RefHolder<Mtl> material_;
    WStr name_;
    int position_;
    int firstVisibleRow_ = 0;
};

// The slots at the end of the list that a resize adds or removes: their materials, names and numbers.
struct SlotCapture {
    std::vector<RefHolder<Mtl>> materials;
    std::vector<WStr> names;
    std::vector<int> numbers;
    void Take(MtlSwitcher& m, int from, int count);
    void PutBack(MtlSwitcher& m, int from) const;
};

// A resize by `n` slots at the end of the list: growing puts the captured slots back.
class ResizeRestore : public RestoreObj {
public:
    int Size() override { return 24; }

protected:
    ResizeRestore(MtlSwitcher* m, int n);
    // Grows the list by `n` slots that hold what was captured; null once the material is gone.
    MtlSwitcher* Grow();
    RefWatch<MtlSwitcher> m_; // reads null once the material is gone
    int n_;
    int active_;
    SlotCapture slots_;
};

class AddMtlsRestore : public ResizeRestore {
public:
    AddMtlsRestore(MtlSwitcher* m, int n) : ResizeRestore(m, n) {}
    // Takes the appended slots, which begin at `from`.
    void Capture(int from);
    void Restore(int isUndo) override;
    void Redo() override { Grow(); }
    WStr Description() override { return u"AddMtlsRestore"; }
};

class DeleteMtlsRestore : public ResizeRestore {
public:
    // Takes the last `n` slots, which are about to go.
    DeleteMtlsRestore(MtlSwitcher* m, int n);
    void Restore(int isUndo) override;
    void Redo() override;
    WStr Description() override { return u"DeleteMtlsRestore"; }
};
