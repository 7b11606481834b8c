// The list of targets: a table of "targetParameters" blocks, their operations with undo records and
// macro lines, the pick mode that adds them, and the published "Conform" interface.

#include "meshtools/conform/conform_mod.h"

#include "meshtools/conform/conform_module.h"
#include "meshtools/conform/conform_rollup.h"
#include "meshtools/conform/target_pick.h"
#include "platform/ZARNScrpt/macrorec.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/hold.h"
#include "platform/zkernel/hostlog.h"
#include "platform/zkernel/inode.h"

#include <algorithm>

namespace {

// Brings the rollup's rows in line with the block once the host has undone (first) or redone (second)
// the block's own changes.
class RefreshTargetListOnUndo : public RestoreObj {
public:
    // Restore does the work and Redo stays empty, so the record must be put before the changes it
    // follows: undo walks the records backwards and reaches it last.
    explicit RefreshTargetListOnUndo(ConformMod* mod) : mod_(mod) {}
    void Restore(int) override { mod_->RefreshRollupTargets(); }
    void Redo() override {}
    int Size() override { return sizeof(*this); }

private:
    ConformMod* mod_;
};

// The mirror of the record above: only Redo acts. It must be put after the changes, because redo
// replays the records in the order they were made.
class RefreshTargetListOnRedo : public RestoreObj {
public:
    explicit RefreshTargetListOnRedo(ConformMod* mod) : mod_(mod) {}
    void Restore(int) override {}
    void Redo() override { mod_->RefreshRollupTargets(); }
    int Size() override { return sizeof(*this); }

private:
    ConformMod* mod_;
};

// The index is a raw table index, not a position among the valid targets. Null comes back for a
// null block, an entry that cannot be read, or one that holds no parameter block; the node is not
// checked here, so callers that need a live target test it themselves.
IParamBlock2* TargetBlock(IParamBlock2* pb, int index) {
    ReferenceTarget* t = nullptr;
    Interval valid = FOREVER;
    if (!pb || !pb->GetValue(pb_targets, 0, t, valid, index))
        return nullptr;
    return dynamic_cast<IParamBlock2*>(t);
}

// The value goes out as given, so callers turn a 0-based position into the script's 1-based index
// first: row 0 is passed as 1.
void Record(const MCHAR* fn, int value) {
    macroRecorder->FunctionCall(fn, 1, 0, mr_int, value);
    macroRecorder->EmitScript();
}

const MCHAR* EnableLine(bool enable) {
    return enable ? u"$.modifiers[#Conform].EnableTarget" : u"$.modifiers[#Conform].DisableTarget";
}

// The descriptor is a function-local static, built on the first call, so GetDesc() gets a complete
// one whatever the order of static initialisation. Its ids are those Dispatch() switches on, and
// each declared return type has to agree with the kind of FPValue set there.
FPInterfaceDesc& InterfaceDesc() {
    static FPInterfaceDesc desc(FPInterfaceDeclaration{
        CONFORM_INTERFACE_ID,
        u"Conform",
        0,
        &ConformClassDescInstance(),
        FP_MIXIN,
        {
            {ConformMod::fnVersion, u"version", 0, TYPE_INT, -1, 0, {}},
            {ConformMod::fnTargetCount, u"targetCount", 0, TYPE_INT, -1, 0, {}},
            {ConformMod::fnAppendTarget, u"appendTarget", 0, TYPE_bool, -1, 0, {{u"target", 0, TYPE_INODE}}},
            {ConformMod::fnGetTarget, u"getTarget", 0, TYPE_INODE, -1, 0, {{u"index", 0, TYPE_INDEX}}},
            {ConformMod::fnRemoveTarget, u"removeTarget", 0, TYPE_bool, -1, 0, {{u"index", 0, TYPE_INDEX}}},
            {ConformMod::fnRemoveAllTargets, u"removeAllTargets", 0, TYPE_VOID, -1, 0, {}},
            {ConformMod::fnEnableTarget, u"enableTarget", 0, TYPE_bool, -1, 0, {{u"index", 0, TYPE_INDEX}}},
            {ConformMod::fnDisableTarget, u"disableTarget", 0, TYPE_bool, -1, 0, {{u"index", 0, TYPE_INDEX}}},
            {ConformMod::fnIsTargetEnabled, u"isTargetEnabled", 0, TYPE_bool, -1, 0, {{u"index", 0, TYPE_INDEX}}},
        },
        {},
        {}});
    return desc;
}

// Builds the descriptor during static initialisation, without waiting for a GetDesc() call;
// nothing reads the reference itself.
[[maybe_unused]] FPInterfaceDesc& g_interface = InterfaceDesc();

} // namespace

FPInterfaceDesc* ConformMod::GetDesc() {
    return &InterfaceDesc();
}

// Counts only entries whose node still exists, so the result can be smaller than the table's own
// count.
int ConformMod::CountTargets() const {
    Tab<int> valid;
    GetValidTargetIndices(valid);
    return valid.Count();
}

// Translates positions into table indices. With a live entry, a dead one and another live one, the
// result is {0, 2}, so position 1 means table index 2. The indices ascend, which RemoveTargets()
// relies on; without a parameter block the result is empty.
void ConformMod::GetValidTargetIndices(Tab<int>& out) const {
    out.ZeroCount();
    IParamBlock2* pb = pblock_.get();
    const int n = pb ? pb->Count(pb_targets) : 0;
    for (int i = 0; i < n; ++i) {
        IParamBlock2* block = TargetBlock(pb, i);
        if (block && block->GetINode(pb_target_node))
            out.AppendItem(i);
    }
}

// Takes a 0-based position among the valid targets and gives null outside that range. The valid
// list is gathered anew on each call, so a position is good only until the table changes.
IParamBlock2* ConformMod::ValidTargetBlock(int position) const {
    Tab<int> valid;
    GetValidTargetIndices(valid);
    if (position < 0 || position >= valid.Count())
        return nullptr;
    return TargetBlock(pblock_.get(), valid[position]);
}

// On false, info is left untouched, so callers test the result before reading it.
bool ConformMod::GetTargetInfo(int position, TargetInfo& info) const {
    IParamBlock2* block = ValidTargetBlock(position);
    if (!block)
        return false;
    info.enabled = block->GetInt(pb_target_enabled) != 0;
    info.node = block->GetINode(pb_target_node);
    return true;
}

// Disabled targets count as well, so a node that is switched off in the list still cannot be added
// a second time through the pick mode or the script interface.
bool ConformMod::IsTarget(INode* node) const {
    if (!node)
        return false;
    const int n = CountTargets();
    for (int i = 0; i < n; ++i) {
        TargetInfo info;
        if (GetTargetInfo(i, info) && info.node == node)
            return true;
    }
    return false;
}

// Does not look for repeats or dependency loops itself: Dispatch() and TargetPickItem::Filter()
// refuse those beforehand. Undo records are put only while a hold is open, so a caller that wants
// an undo step opens one.
void ConformMod::AddTarget(INode* node, bool record) {
    if (!node || !pblock_)
        return;
    if (theHold.Holding())
        theHold.Put(new RefreshTargetListOnUndo(this));
    // Has to run before the append: an entry that has no block yet is just what pruning deletes.
    PruneTargets();
    IParamBlock2* block = CreateParameterBlock2(&ConformTargetBlockDesc(), this);
    block->SetValue(pb_target_node, 0, node);
    block->SetValue(pb_target_enabled, 0, 1);
    if (record) {
        macroRecorder->FunctionCall(u"$.modifiers[#Conform].AppendTarget", 1, 0, mr_reftarg, node);
        macroRecorder->EmitScript();
    }
    // Append() makes the entry and gives its index; SetValue() then places the finished block, its
    // node and enabled flag already set, in that entry.
    const int at = pblock_->Append(pb_targets);
    pblock_->SetValue(pb_targets, 0, static_cast<ReferenceTarget*>(block), at);
    if (Interface* core = GetCOREInterface())
        core->Log()->LogEntry(SYSLOG_DEBUG, 0, u"Conform", u"Num target entries post-add:%d\n",
                              pblock_->Count(pb_targets));
    RebuildRollupTargets();
    if (theHold.Holding())
        theHold.Put(new RefreshTargetListOnRedo(this));
}

// The bits in rows are positions among the valid targets, not table indices. The array may be
// shorter than the list; positions past its end are kept.
void ConformMod::RemoveTargets(const BitArray& rows, bool record) {
    if (!pblock_)
        return;
    if (theHold.Holding())
        theHold.Put(new RefreshTargetListOnUndo(this));
    Tab<int> valid;
    GetValidTargetIndices(valid);
    // Runs from the last position down, since a deletion shifts the later entries. With valid {0,
    // 2, 3} and rows 0 and 2 set, table index 3 goes first, then 0. The macro lines come out as 3,
    // then 1, and so stay right when played in that order.
    for (int k = valid.Count() - 1; k >= 0; --k) {
        if (k < rows.GetSize() && rows[k]) {
            pblock_->Delete(pb_targets, valid[k], 1);
            // The line carries the position the script's index means: among the valid targets.
            if (record)
                Record(u"$.modifiers[#Conform].RemoveTarget", k + 1);
        }
    }
    // Waits until the loop is done, because pruning earlier would shift the table under the
    // indices held in valid.
    PruneTargets();
    if (theHold.Holding())
        theHold.Put(new RefreshTargetListOnRedo(this));
    RefreshRollupTargets();
}

// Serves the rollup's enable boxes and does nothing without a rollup. A row inside the selection
// switches the whole selection; a row outside it switches alone. With rows 1 and 3 selected, a
// click on 3 sets both, a click on 2 sets only 2.
void ConformMod::SetTargetEnabled(bool enable, int row, bool record) {
    if (!rollup_ || !pblock_)
        return;
    // Rows are positions among the valid targets; the block's table is reached through the valid list.
    Tab<int> valid;
    GetValidTargetIndices(valid);
    auto set = [&](int r) {
        if (IParamBlock2* block = TargetBlock(pblock_.get(), valid[r]))
            block->SetValue(pb_target_enabled, 0, enable ? 1 : 0);
        if (record)
            Record(EnableLine(enable), r + 1);
    };
    const std::vector<int> selected = SelectedRows();
    const bool inSelection = std::find(selected.begin(), selected.end(), row) != selected.end();
    if (inSelection) {
        theHold.Begin();
        theHold.Put(new RefreshTargetListOnUndo(this));
        for (int r : selected) {
            // The lambda indexes valid without a check, so every selected row is tested against
            // the current list first.
            if (r >= 0 && r < valid.Count())
                set(r);
        }
    } else if (row >= 0 && row < valid.Count()) {
        theHold.Begin();
        theHold.Put(new RefreshTargetListOnUndo(this));
        set(row);
    } else {
        // Leaves before a hold has been opened, so there is nothing to accept.
        return;
    }
    RefreshRollupTargets();
    theHold.Put(new RefreshTargetListOnRedo(this));
    theHold.Accept(GetString(kEnableTargetsText));
}

// The script's way to the flag: it works without a rollup, opens no hold of its own and writes no
// macro line. False means that the position is out of range.
bool ConformMod::SetTargetEnabledAt(int position, bool enable) {
    IParamBlock2* block = ValidTargetBlock(position);
    if (!block)
        return false;
    block->SetValue(pb_target_enabled, 0, enable ? 1 : 0);
    RefreshRollupTargets();
    return true;
}

// Drops entries that have no block or whose node is gone, from the end so that deletions do not
// move the entries still to be checked. Afterwards positions and table indices agree until another
// node disappears.
void ConformMod::PruneTargets() {
    if (!pblock_)
        return;
    for (int i = pblock_->Count(pb_targets) - 1; i >= 0; --i) {
        IParamBlock2* block = TargetBlock(pblock_.get(), i);
        if (!block || !block->GetINode(pb_target_node))
            pblock_->Delete(pb_targets, i, 1);
    }
    RefreshRollupTargets();
}

// FPS_OK says only that the id was known; a refusal, such as a bad index or a repeated node, is
// reported through result. Indices are used here as 0-based positions among the valid targets.
FPStatus ConformMod::Dispatch(FunctionID fid, TimeValue, FPValue& result, FPParams* p) {
    if (fid < fnVersion || fid > fnIsTargetEnabled)
        return FPS_NO_SUCH_FUNCTION;
    FPParams none;
    FPParams& params = p ? *p : none;
    auto position = [&] { return params.params[0].AsInt(); };
    Tab<int> valid;
    switch (fid) {
    case fnVersion:
        result = FPValue::Int(1);
        break;
    case fnTargetCount:
        result = FPValue::Int(CountTargets());
        break;
    case fnAppendTarget: {
        INode* node = params.params[0].AsNode();
        // A node that depends on the modifier would evaluate itself: refused like a repeat.
        if (IsTarget(node) || (node && DependsOn(node, this))) {
            result = FPValue::Bool(false);
            break;
        }
        AddTarget(node, false);
        result = FPValue::Bool(true);
        break;
    }
    case fnGetTarget: {
        TargetInfo info;
        result = FPValue::Node(GetTargetInfo(position(), info) ? info.node : nullptr);
        break;
    }
    case fnRemoveTarget: {
        const int at = position();
        GetValidTargetIndices(valid);
        const bool ok = at >= 0 && at < valid.Count();
        if (ok) {
            pblock_->Delete(pb_targets, valid[at], 1);
            RefreshRollupTargets();
        }
        result = FPValue::Bool(ok);
        break;
    }
    case fnRemoveAllTargets: {
        const int n = CountTargets();
        // The bit array is sized to the valid targets, so setting all of it selects each position
        // RemoveTargets() looks at. No result is set, as the function is declared void.
        if (n > 0) {
            BitArray all(n);
            all.SetAll();
            RemoveTargets(all, false);
        }
        break;
    }
    case fnEnableTarget:
    case fnDisableTarget:
        result = FPValue::Bool(SetTargetEnabledAt(position(), fid == fnEnableTarget));
        break;
    case fnIsTargetEnabled: {
        TargetInfo info;
        // The && order matters: info.enabled is read only once GetTargetInfo() has filled it.
        result = FPValue::Bool(GetTargetInfo(position(), info) && info.enabled);
        break;
    }
    default:
        break;
    }
    return FPS_OK;
}

// --- Pick mode ---

TargetPickItem& TargetPickItem::Instance() {
    static TargetPickItem item;
    return item;
}

BOOL TargetPickItem::HitTest(Interface* ip, HWND hWnd, ViewExp*, IPoint2 m, int) {
    return ip && ip->PickNode(hWnd, m, this) != nullptr;
}

// The hold is opened here because AddTarget() puts its refresh records only while one is open;
// entry and records thus form one undo step.
BOOL TargetPickItem::Pick(Interface* ip, ViewExp* vpt) {
    INode* node = vpt ? vpt->GetClosestHit() : nullptr;
    if (!node || !mod_)
        return FALSE;
    (void)ip;
    theHold.Begin();
    mod_->AddTarget(node, true);
    theHold.Accept(GetString(kAddTargetText));
    return FALSE;
}

// Together with ExitMode() this keeps the pick button in step with the mode, however the mode is
// entered or left. The rollup may be closed meanwhile, hence the null test.
void TargetPickItem::EnterMode(Interface*) {
    if (mod_ && mod_->MainRollup())
        mod_->MainRollup()->SetPickChecked(true);
}

void TargetPickItem::ExitMode(Interface*) {
    if (mod_ && mod_->MainRollup())
        mod_->MainRollup()->SetPickChecked(false);
}

// Refuses nodes already in the list and nodes that depend on the modifier, which would close a
// reference loop. The test message marks whatever it reaches; the flag is cleared first, since a
// mark left by an earlier test would rule out a good node.
BOOL TargetPickItem::Filter(INode* node) {
    if (!node || !mod_ || mod_->IsTarget(node))
        return FALSE;
    node->ClearAFlag(A_DEPENDENCY_TEST);
    mod_->NotifyDependents(FOREVER, 0, REFMSG_TEST_DEPENDENCY, NOTIFY_ALL, TRUE);
    return node->TestAFlag(A_DEPENDENCY_TEST) ? FALSE : TRUE;
}
