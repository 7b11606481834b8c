/*
 * Keeps a stack of open levels, each a list of restore records, and two stacks of finished steps,
 * one for undo and one for redo. Put adds a record to the innermost level. Accept merges that
 * level into the one around it or, when it was the outermost, turns it into a step. Undo and Redo
 * move a step from one stack to the other, and refuse to run while a level is open.
 */
#include "platform/zkernel/hold.h"

namespace {
// Records made while restoring would undo the undo; the flag keeps Put from taking them.
struct Restoring {
    bool& flag;
    explicit Restoring(bool& f) : flag(f) { flag = true; }
    ~Restoring() { flag = false; }
};
} // namespace

RestoreObj::~RestoreObj() = default;

Hold theHold;

Hold::Hold() = default;
Hold::~Hold() = default;

void Hold::Begin() {
    levels_.emplace_back();
}

int Hold::Holding() const {
    return !levels_.empty() && suspended_ == 0 && !restoring_;
}

void Hold::Put(RestoreObj* rob) {
    std::unique_ptr<RestoreObj> owned(rob);
    if (owned && Holding())
        levels_.back().push_back(std::move(owned));
}

void Hold::Accept(const MCHAR* name) {
    if (levels_.empty())
        return;
    Records records = std::move(levels_.back());
    levels_.pop_back();
    if (!levels_.empty()) {
        // Appending keeps the records in time order: outer [A] and inner [B, C] become [A, B, C],
        // so a restore runs C, B, A.
        for (auto& r : records)
            levels_.back().push_back(std::move(r));
        return;
    }
    if (records.empty())
        return;
    undo_.push_back({WStr(name ? name : u""), std::move(records)});
    // The steps waiting for redo were made on top of a state that this new step has replaced.
    redo_.clear();
}

void Hold::RestoreAll(Records& records, int isUndo) {
    for (auto it = records.rbegin(); it != records.rend(); ++it)
        (*it)->Restore(isUndo);
}

void Hold::Cancel() {
    if (levels_.empty())
        return;
    Records records = std::move(levels_.back());
    levels_.pop_back();
    Restoring guard(restoring_);
    RestoreAll(records, FALSE);
}

void Hold::Restore() {
    if (levels_.empty())
        return;
    Records records = std::move(levels_.back());
    // A moved-from vector is not guaranteed to be empty; clearing it leaves the level open and
    // ready for new records.
    levels_.back().clear();
    Restoring guard(restoring_);
    RestoreAll(records, FALSE);
}

bool Hold::Undo() {
    if (undo_.empty() || !levels_.empty())
        return false;
    Step step = std::move(undo_.back());
    undo_.pop_back();
    {
        Restoring guard(restoring_);
        RestoreAll(step.records, TRUE);
    }
    redo_.push_back(std::move(step));
    return true;
}

bool Hold::Redo() {
    if (redo_.empty() || !levels_.empty())
        return false;
    Step step = std::move(redo_.back());
    redo_.pop_back();
    {
        Restoring guard(restoring_);
        // Oldest first, the reverse of RestoreAll, since a later change may build on an earlier
        // one.
        for (auto& r : step.records)
            r->Redo();
    }
    undo_.push_back(std::move(step));
    return true;
}

WStr Hold::UndoName() const {
    return undo_.empty() ? WStr() : undo_.back().name;
}

void Hold::Reset() {
    levels_.clear();
    undo_.clear();
    redo_.clear();
    suspended_ = 0;
}
