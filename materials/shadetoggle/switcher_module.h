#pragma once
// What the module's parts share: its texts by id and its static descriptors.

#include "platform/zarnutil/wstr.h"

class FPInterfaceDesc;
class ParamBlockDesc2;

enum SwitcherTextId : int {
    kTextDescription = 1,
    kTextRollupTitle = 2,
    kTextClassName = 3,
    kTextSelection = 5,
    kTextInsertUndo = 7,
    kTextSortNumber = 8,
    kTextSortName = 9,
    kTextNames = 10,
    kTextMaterial = 11,
    kTextDeleteUndo = 13,
    kTextNone = 15,
    kTextNumMats = 16,
    kTextUILocked = 18,
    kTipSelection = 20,
    kTipNumMats = 22,
    kTipUILocked = 23,
    kTipInsert = 24,
    kTipDelete = 25,
    kTipSortNumber = 26,
    kTipSortName = 27,
    kTipSortMaterial = 28,
    kTipEmptySlot = 29,
};

// The text in the module's one buffer (overwritten by the next call), or null.
const MCHAR* GetString(int id);
FPInterfaceDesc* GetMtlSwitcherMixinDesc();
ParamBlockDesc2* GetMtlSwitcherBlockDesc();
// Says in the host log that a switcher was refused a material holding it.
void ReportSelfHolding();
