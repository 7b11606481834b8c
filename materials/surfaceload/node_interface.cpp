/*
 * Describes a scripting interface named "Node" to the host: two functions, seven properties and
 * one enumeration, tied together by numeric ids. The descriptor is built once, when the module is
 * loaded or on an earlier call of NodeInterfaceDesc.
 */
#include "materials/surfaceload/node_interface.h"

namespace surfaceload {

namespace {

// Property rows below pair a getter id with a setter id. Height and reference have FP_NO_FUNCTION
// as setter and are thus read-only.
enum NodeFunction : FunctionID {
    fnGetName = 0,
    fnSetName = 1,
    fnGetPosition = 2,
    fnSetPosition = 3,
    fnGetWidth = 4,
    fnSetWidth = 5,
    fnGetHeight = 6,
    fnGetSelected = 7,
    fnSetSelected = 8,
    fnSelectChildren = 9,
    fnGetReference = 10,
    fnGetHideUnused = 11,
    fnSetHideUnused = 12,
    fnShowAllAdditionalParams = 13,
};
// Links the openMode parameter to its list of names at the end of the declaration; both must use
// the same id.
constexpr int kOpenModeEnum = 0;

FPInterfaceDeclaration NodeDeclaration() {
    FPParamDef show{u"show", 0, TYPE_bool};
    FPParamDef openMode{u"openMode", 0, TYPE_ENUM, kOpenModeEnum};
    // Value 0 is "topLevelOnly" in that list.
    openMode.defaultValue = FPValue::Int(0, TYPE_ENUM);
    return FPInterfaceDeclaration{
        kNodeInterfaceID,
        u"Node",
        0,
        nullptr,
        FP_MIXIN,
        {
            {fnSelectChildren, u"SelectChildren", 0, TYPE_VOID, -1, 0, {}},
            {fnShowAllAdditionalParams, u"ShowAllAdditionalParams", 0, TYPE_VOID, -1, 0, {show, openMode}},
        },
        {
            {fnGetName, fnSetName, u"name", 0, TYPE_TSTR_BV},
            {fnGetPosition, fnSetPosition, u"position", 0, TYPE_POINT2 | TYPE_BY_VAL},
            {fnGetWidth, fnSetWidth, u"width", 0, TYPE_INT},
            {fnGetHeight, FP_NO_FUNCTION, u"height", 0, TYPE_INT},
            {fnGetSelected, fnSetSelected, u"selected", 0, TYPE_bool},
            {fnGetHideUnused, fnSetHideUnused, u"hideUnusedNodeSlots", 0, TYPE_bool},
            {fnGetReference, FP_NO_FUNCTION, u"reference", 0, TYPE_REFTARG},
        },
        {{kOpenModeEnum, {{u"topLevelOnly", 0}, {u"recursive", 1}}}},
    };
}

} // namespace

FPInterfaceDesc& NodeInterfaceDesc() {
    // A function-local static exists from the first call on, whatever the order of static
    // initialisation.
    static FPInterfaceDesc desc(NodeDeclaration());
    return desc;
}

namespace {
// Initialising this reference is what builds the descriptor at load time, even though nothing
// reads the variable.
[[maybe_unused]] FPInterfaceDesc& g_nodeInterface = NodeInterfaceDesc();
} // namespace

} // namespace surfaceload
