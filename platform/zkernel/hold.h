#pragma once
// Undo: changes made between Begin and Accept are recorded as restore objects and become one undo step.

#include "platform/win/wintypes.h"
#include "platform/zarnutil/heap.h"
#include "platform/zarnutil/wstr.h"
#include "platform/zkernel/zkernel_export.h"

#include <memory>
#include <vector>

class ZKERNEL_EXPORT RestoreObj : public ZarnHeapOperators {
public:
    virtual ~RestoreObj();
    // Puts the state back as it was before the change; `isUndo` is non-zero for a user's undo.
    virtual void Restore(int isUndo) = 0;
    // Makes the change again after a restore.
    virtual void Redo() = 0;
    virtual int Size() { return 1; }
    virtual WStr Description() { return WStr(u"---"); }
};

class ZKERNEL_EXPORT Hold {
public:
    Hold();
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

    // Begins a level; levels nest, and an inner level's accept hands its records to the outer one.
    void Begin();
    // Takes ownership of the record. Outside a level, or while suspended or restoring, it is deleted.
    void Put(RestoreObj* rob);
    // Ends the level; the outermost accept makes its records one undo step named `name`.
    void Accept(const MCHAR* name);
    // Ends the level and restores what it recorded, newest first; nothing becomes undoable.
    void Cancel();
    // Restores the current level's records without ending it; they are discarded.
    void Restore();
    int Holding() const;
    // True while undo or redo puts records back: no new step is begun then.
    BOOL RestoreOrRedoing() const { return restoring_ ? TRUE : FALSE; }
    void Suspend() { ++suspended_; }
    void Resume() {
        if (suspended_ > 0)
            --suspended_;
    }
    int IsSuspended() const { return suspended_ > 0; }

    // The host's undo and redo of accepted steps. False when there is nothing to undo or redo.
    bool Undo();
    bool Redo();
    int UndoCount() const { return static_cast<int>(undo_.size()); }
    int RedoCount() const { return static_cast<int>(redo_.size()); }
    WStr UndoName() const;
    // Drops every level and step (the scene was reset).
    void Reset();

private:
    using Records = std::vector<std::unique_ptr<RestoreObj>>;
    struct Step {
        WStr name;
        Records records;
    };
    static void RestoreAll(Records& records, int isUndo);

    std::vector<Records> levels_;
    std::vector<Step> undo_;
    std::vector<Step> redo_;
    int suspended_ = 0;
    bool restoring_ = false;
};

ZKERNEL_EXPORT extern Hold theHold;
