#pragma once
// The host's action system: tables of actions (buttons, menu items, shortcuts) by table id, each table
// under an action context, run through the callback its module activates it with. Scripts run an action
// by table id and action id (runAction 0x34024111 0).

#include "platform/win/wintypes.h"
#include "platform/zarnutil/wstr.h"
#include "platform/zkernel/zkernel_export.h"

#include <memory>
#include <vector>

using ActionTableId = int;
using ActionContextId = int;

// An action's icon: an image of the host's icon folders by name.
class ZKERNEL_EXPORT ZarnBmpFileIcon {
public:
    explicit ZarnBmpFileIcon(const MCHAR* name) : name_(name ? name : u"") {}
    const WStr& Name() const { return name_; }

private:
    WStr name_;
};

// One action of a table built from descriptions: its texts come from the module's resources.
struct ActionDescription {
    int mCmdID;
    int mDescriptionResourceID;
    int mShortNameResourceID;
    int mCategoryResourceID;
};

class ActionTable;

class ZKERNEL_EXPORT ActionItem {
public:
    ActionItem(ActionTable* table, const ActionDescription& description, HINSTANCE module);
    int GetId() const { return id_; }
    const WStr& GetDescription() const { return description_; }
    const WStr& GetShortName() const { return shortName_; }
    const WStr& GetCategory() const { return category_; }
    // The table's answers.
    BOOL IsChecked() const;
    BOOL IsEnabled() const;
    BOOL IsVisible() const;
    ZarnBmpFileIcon* GetIcon() const;

private:
    ActionTable* table_;
    int id_;
    WStr description_, shortName_, category_;
};

class ActionCallback;

class ZKERNEL_EXPORT ActionTable {
public:
    ActionTable(ActionTableId id, ActionContextId contextId, const WStr& name);
    virtual ~ActionTable();
    ActionTable(const ActionTable&) = delete;
    ActionTable& operator=(const ActionTable&) = delete;

    // The actions of the descriptions; `accelerators` is not used by the headless host.
    void BuildActionTable(void* accelerators, int count, const ActionDescription* descriptions, HINSTANCE module);

    ActionTableId GetId() const { return id_; }
    ActionContextId GetContextId() const { return contextId_; }
    const WStr& GetName() const { return name_; }
    int Count() const { return static_cast<int>(items_.size()); }
    // Null outside the table.
    ActionItem* operator[](int i) const;
    ActionItem* GetAction(int cmdId) const;

    // What a table of its own answers; the host's defaults otherwise.
    virtual BOOL IsChecked(int /*cmdId*/) { return FALSE; }
    virtual BOOL IsItemVisible(int /*cmdId*/) { return TRUE; }
    virtual BOOL IsEnabled(int /*cmdId*/) { return TRUE; }
    virtual ZarnBmpFileIcon* GetIcon(int /*cmdId*/) { return nullptr; }

    // The callback the table is active with; null while inactive.
    ActionCallback* GetCallback() const { return callback_; }
    void SetCallback(ActionCallback* cb) { callback_ = cb; }

private:
    ActionTableId id_;
    ActionContextId contextId_;
    WStr name_;
    std::vector<std::unique_ptr<ActionItem>> items_;
    ActionCallback* callback_ = nullptr;
};

class ZKERNEL_EXPORT ActionCallback {
public:
    virtual ~ActionCallback();
    // TRUE when the action was carried out.
    virtual BOOL ExecuteAction(int id) = 0;
};

class ZKERNEL_EXPORT IActionManager {
public:
    IActionManager() = default;
    ~IActionManager();
    IActionManager(const IActionManager&) = delete;
    IActionManager& operator=(const IActionManager&) = delete;
    // Registering a context or a table twice changes nothing; both answer whether it was new.
    BOOL RegisterActionContext(ActionContextId id, const MCHAR* name);
    BOOL RegisterActionTable(ActionTable* table);
    // The table gets the callback that runs its actions; FALSE for a table not registered.
    BOOL ActivateActionTable(ActionCallback* cb, ActionTableId id);
    BOOL DeactivateActionTable(ActionCallback* cb, ActionTableId id);
    // Takes the table out (its module unloads).
    void UnregisterActionTable(ActionTable* table);
    ActionTable* FindTable(ActionTableId id) const;
    int NumActionTables() const { return static_cast<int>(tables_.size()); }
    ActionTable* GetTable(int i) const;
    bool HasContext(ActionContextId id) const;
    const MCHAR* ContextName(ActionContextId id) const;

    enum class RunResult { Done, NotDone, NoTable, NoAction, Inactive };
    // Runs the action through its table's callback.
    RunResult ExecuteAction(ActionTableId table, int cmdId);

private:
    std::vector<ActionTable*> tables_;
    std::vector<std::pair<ActionContextId, WStr>> contexts_;
};

// Null once the host's manager is gone (at the process's end, before tables that outlive it).
ZKERNEL_EXPORT IActionManager* GetActionManager();
