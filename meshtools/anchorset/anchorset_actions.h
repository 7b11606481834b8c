#pragma once
// The module's action table (table 0x34024111 in context 0x2EE53AA1) and what each of its nine actions
// does.

#include "platform/zkernel/actiontable.h"

#include <memory>

namespace anchorset {

inline constexpr ActionTableId kActionTableId = 0x34024111;
inline constexpr ActionContextId kActionContextId = 0x2EE53AA1;
inline constexpr int kActionCount = 9;

enum ActionId {
    kPlacePivot = 0,
    kSelectionPivot = 1,
    kQuickPlace = 2,
    kBoundingBox = 3,
    kReorientBox = 4,
    kGridAtPivot = 5,
    kPointAtPivot = 6,
    kMoveObjectPivot = 7,
    kAlignPivot = 8,
};

class AnchorsetGUP_ActionTable : public ActionTable, public ActionCallback {
public:
    AnchorsetGUP_ActionTable();
    ~AnchorsetGUP_ActionTable() override;

    BOOL IsChecked(int cmdId) override;
    BOOL IsItemVisible(int cmdId) override;
    BOOL IsEnabled(int cmdId) override;
    ZarnBmpFileIcon* GetIcon(int cmdId) override;
    BOOL ExecuteAction(int id) override;

private:
    std::unique_ptr<ZarnBmpFileIcon> icons_[kActionCount];
};

// The table, created, built, its context registered and the table activated on the first request.
AnchorsetGUP_ActionTable* TheActionTable();
// Whether the table was made yet (it is never made twice).
bool ActionTableMade();

// Action 7: the first selected node's pivot moves onto the working pivot, the object staying where it
// is. False (nothing changes, no undo record) for a working pivot that cannot be inverted.
bool MoveObjectPivot();

} // namespace anchorset
