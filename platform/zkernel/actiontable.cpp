/*
 * Keeps tables of user commands and routes a command to whichever callback is active for its
 * table. A table builds and owns its items, which refer back to it for their state. The manager
 * holds plain pointers to registered tables, and a table removes itself when destroyed. To run a
 * command, register the table, activate it with a callback, then call ExecuteAction.
 */
#include "platform/zkernel/actiontable.h"

#include "platform/zresources/resources.h"

#include <algorithm>

namespace {

// A string that is not found becomes empty, so items never hold a null text.
WStr Text(HINSTANCE module, int id) {
    const MCHAR* text = ZarnSDK::ResourceManager::getString(static_cast<UINT>(id), module);
    return WStr(text ? text : u"");
}

} // namespace

ActionItem::ActionItem(ActionTable* table, const ActionDescription& d, HINSTANCE module)
    : table_(table), id_(d.mCmdID), description_(Text(module, d.mDescriptionResourceID)),
      shortName_(Text(module, d.mShortNameResourceID)), category_(Text(module, d.mCategoryResourceID)) {}

BOOL ActionItem::IsChecked() const {
    return table_->IsChecked(id_);
}
BOOL ActionItem::IsEnabled() const {
    return table_->IsEnabled(id_);
}
BOOL ActionItem::IsVisible() const {
    return table_->IsItemVisible(id_);
}
ZarnBmpFileIcon* ActionItem::GetIcon() const {
    return table_->GetIcon(id_);
}

ActionTable::ActionTable(ActionTableId id, ActionContextId contextId, const WStr& name)
    : id_(id), contextId_(contextId), name_(name) {}

ActionTable::~ActionTable() {
    // The manager may already be gone when a table is destroyed at program exit. Removing a table
    // that was never registered does nothing.
    if (IActionManager* manager = GetActionManager())
        manager->UnregisterActionTable(this);
}

void ActionTable::BuildActionTable(void*, int count, const ActionDescription* descriptions, HINSTANCE module) {
    // Adds to the items already there; null descriptions or a count below 1 add nothing.
    for (int i = 0; descriptions && i < count; ++i)
        items_.push_back(std::make_unique<ActionItem>(this, descriptions[i], module));
}

ActionItem* ActionTable::operator[](int i) const {
    return i >= 0 && i < Count() ? items_[static_cast<size_t>(i)].get() : nullptr;
}

// With duplicate ids the first item wins; the later ones can be reached only by index.
ActionItem* ActionTable::GetAction(int cmdId) const {
    for (const auto& item : items_) {
        if (item->GetId() == cmdId)
            return item.get();
    }
    return nullptr;
}

ActionCallback::~ActionCallback() = default;

BOOL IActionManager::RegisterActionContext(ActionContextId id, const MCHAR* name) {
    if (HasContext(id))
        return FALSE;
    // A null name is stored as empty text, because HasContext takes a null name to mean that the
    // id is not registered.
    contexts_.emplace_back(id, WStr(name ? name : u""));
    return TRUE;
}

BOOL IActionManager::RegisterActionTable(ActionTable* table) {
    if (!table || FindTable(table->GetId()))
        return FALSE;
    tables_.push_back(table);
    return TRUE;
}

BOOL IActionManager::ActivateActionTable(ActionCallback* cb, ActionTableId id) {
    ActionTable* table = FindTable(id);
    if (!table)
        return FALSE;
    // Replaces any callback already active, without telling it.
    table->SetCallback(cb);
    return TRUE;
}

BOOL IActionManager::DeactivateActionTable(ActionCallback* cb, ActionTableId id) {
    ActionTable* table = FindTable(id);
    // Only the active callback can deactivate. If A and then B activated the table, A's call
    // returns FALSE and B stays.
    if (!table || table->GetCallback() != cb)
        return FALSE;
    table->SetCallback(nullptr);
    return TRUE;
}

void IActionManager::UnregisterActionTable(ActionTable* table) {
    tables_.erase(std::remove(tables_.begin(), tables_.end(), table), tables_.end());
}

ActionTable* IActionManager::FindTable(ActionTableId id) const {
    for (ActionTable* table : tables_) {
        if (table->GetId() == id)
            return table;
    }
    return nullptr;
}

ActionTable* IActionManager::GetTable(int i) const {
    return i >= 0 && i < NumActionTables() ? tables_[static_cast<size_t>(i)] : nullptr;
}

bool IActionManager::HasContext(ActionContextId id) const {
    return ContextName(id) != nullptr;
}

const MCHAR* IActionManager::ContextName(ActionContextId id) const {
    for (const auto& [cid, name] : contexts_) {
        if (cid == id)
            return name.data();
    }
    return nullptr;
}

// The order of the checks decides the answer: an unknown command in an inactive table gives
// NoAction, not Inactive.
IActionManager::RunResult IActionManager::ExecuteAction(ActionTableId id, int cmdId) {
    ActionTable* table = FindTable(id);
    if (!table)
        return RunResult::NoTable;
    if (!table->GetAction(cmdId))
        return RunResult::NoAction;
    ActionCallback* cb = table->GetCallback();
    if (!cb)
        return RunResult::Inactive;
    return cb->ExecuteAction(cmdId) ? RunResult::Done : RunResult::NotDone;
}

namespace {

// A plain bool has no destructor, so it can still be read after the static manager is destroyed.
bool g_managerGone = false;

} // namespace

IActionManager::~IActionManager() {
    g_managerGone = true;
}

IActionManager* GetActionManager() {
    static IActionManager manager;
    return g_managerGone ? nullptr : &manager;
}
