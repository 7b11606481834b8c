/*
 * Serves the module's user-visible texts by id and its instance handle, both through one
 * ModuleTexts object that pairs each id with an English string.
 */
#include "meshtools/anchorset/anchorset_texts.h"

#include "platform/zresources/resources.h"

namespace anchorset {

namespace {

// Its address is what matters, not its value: it gives ModuleTexts a location inside this module.
const int kAnchor = 0;

// Built on first call, so it can be used while other static objects of the module are still being
// constructed, as happens when the module state asks for the instance handle at load. A new text
// id needs its entry here.
ZarnSDK::ModuleTexts& Texts() {
    static ZarnSDK::ModuleTexts texts{&kAnchor,
                                      {{kCategoryText, u"Working Pivot Snap"},
                                       {kDescriptionText, u"Snaps the working pivot to mesh components"},
                                       {kTableText, u"Working Pivot Snap"},
                                       {kHoverColourText, u"Pivot Snap: Component Under Cursor"},
                                       {kDragColourText, u"Pivot Snap: Snap Target"},
                                       {kSelectionPivotText, u"Working Pivot from Selection"},
                                       {kQuickPlaceText, u"Quick Place Working Pivot"},
                                       {kBoxText, u"Show Bounding Box"},
                                       {kReorientBoxText, u"Reorient Bounding Box"},
                                       {kBoxColourText, u"Pivot Snap: Bounding Box"},
                                       {kPlacePivotText, u"Place Working Pivot"},
                                       {kGridText, u"Grid at Working Pivot"},
                                       {kPointText, u"Point at Working Pivot"},
                                       {kGridNameText, u"PivotGrid"},
                                       {kPointNameText, u"PivotPoint"},
                                       {kMovePivotText, u"Move Object Pivot to Working Pivot"},
                                       {kAlignPivotText, u"Align Working Pivot"}}};
    return texts;
}

} // namespace

// The action table's constructor allows for a null result, so callers that need a real string
// should do the same.
const MCHAR* GetString(int id) {
    return Texts().Load(id);
}

HINSTANCE ModuleInstance() {
    return Texts().Module();
}

} // namespace anchorset
