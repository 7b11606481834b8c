#pragma once
// The module's texts by resource id, all loaded into one 256-character buffer: a text stays valid until
// the next lookup. Null when the module's handle is not known yet or the text is missing.

#include "platform/win/wintypes.h"
#include "platform/zarnutil/strbasic.h"

namespace anchorset {

enum TextId {
    kCategoryText = 101, // also the label of a pivot placement
    kDescriptionText = 102,
    kTableText = 103,
    kHoverColourText = 104,
    kDragColourText = 105,
    kSelectionPivotText = 106,
    kQuickPlaceText = 107,
    kBoxText = 108,
    kReorientBoxText = 109,
    kBoxColourText = 110,
    kPlacePivotText = 111,
    kGridText = 112,
    kPointText = 113,
    kGridNameText = 114,
    kPointNameText = 115,
    kMovePivotText = 116,
    kAlignPivotText = 117,
};

const MCHAR* GetString(int id);
HINSTANCE ModuleInstance();

} // namespace anchorset
