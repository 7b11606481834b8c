// The shared library offers exactly the flat interface: no C++ symbol leaks out of it.

#include <gtest/gtest.h>

#include "halvex/tests/testSupport.h"

#include <set>
#include <sstream>

using namespace halvex_test;

namespace {

// The expected dynamic symbols, functions and the one variable alike. Adding, renaming or removing
// an export means changing this list as well. Its order has no effect, because the test compares
// sets.
const char* const kExports[] = {
    "Halvex_AppDir_getAllInfos",
    "Halvex_AppDir_getAllLatestInfos",
    "Halvex_AppDir_getLatestInfo",
    "Halvex_AppInfo_getArchitecture",
    "Halvex_AppInfo_getExecutablePath",
    "Halvex_AppInfo_getIconPath",
    "Halvex_AppInfo_getName",
    "Halvex_AppInfo_getNumericVersion",
    "Halvex_AppInfo_getStartWrapperPath",
    "Halvex_AppInfo_getStringVersion",
    "Halvex_AppInfo_isInstalled",
    "Halvex_AppLink_addEventCallback",
    "Halvex_AppLink_addFeedbackCallback",
    "Halvex_AppLink_addLinkStartedCallback",
    "Halvex_AppLink_addMessageCallback",
    "Halvex_AppLink_eventToString",
    "Halvex_AppLink_getExistingAppLinks",
    "Halvex_AppLink_getInitiator",
    "Halvex_AppLink_getRemoteAddress",
    "Halvex_AppLink_getRemoteAppInfo",
    "Halvex_AppLink_getRemoteAppLink",
    "Halvex_AppLink_getRemoteAppName",
    "Halvex_AppLink_getRemoteAppProcessId",
    "Halvex_AppLink_getState",
    "Halvex_AppLink_isServerRunning",
    "Halvex_AppLink_removeEventCallback",
    "Halvex_AppLink_removeFeedbackCallback",
    "Halvex_AppLink_removeLinkStartedCallback",
    "Halvex_AppLink_removeMessageCallback",
    "Halvex_AppLink_sendEvent",
    "Halvex_AppLink_sendFeedback",
    "Halvex_AppLink_sendMessage",
    "Halvex_AppLink_start",
    "Halvex_AppLink_startServer",
    "Halvex_AppLink_startServerOnPort",
    "Halvex_AppLink_stateToString",
    "Halvex_AppLink_stop",
    "Halvex_AppLink_stopServer",
    "Halvex_AppProcess_getEnvironment",
    "Halvex_AppProcess_getLocalAppInfo",
    "Halvex_AppProcess_getLocalAppName",
    "Halvex_AppProcess_getLocalAppProcessId",
    "Halvex_AppProcess_start",
    "Halvex_Dispatcher_clearNotificationCallback",
    "Halvex_Dispatcher_dispatch",
    "Halvex_Dispatcher_setNotificationCallback",
    "Halvex_Init_finalize",
    "Halvex_Init_initialize",
    "Halvex_Init_isInitialized",
    "Halvex_Init_isTokenInitialized",
    "Halvex_Log_clearLoggingCallback",
    "Halvex_Log_setLoggingCallback",
    "HvxTrace_MainTraceLevel",
    "HvxTrace_entering",
    "HvxTrace_exiting",
    "HvxTrace_isEnabled",
    "HvxTrace_print",
    "HvxTrace_printFormatMsg",
    "HvxTrace_printWide",
    "HvxTrace_registerLevel",
    "HvxXml_addComment",
    "HvxXml_addElement",
    "HvxXml_closeDocument",
    "HvxXml_closeElement",
    "HvxXml_copyDocumentToString",
    "HvxXml_copyElementToString",
    "HvxXml_createDocument",
    "HvxXml_getDoubleAttribute",
    "HvxXml_getElementName",
    "HvxXml_getIntAttribute",
    "HvxXml_getNbElements",
    "HvxXml_getStringAttribute",
    "HvxXml_getText",
    "HvxXml_isDocumentIdValid",
    "HvxXml_openElement",
    "HvxXml_parseDocument",
    "HvxXml_removeElement",
    "HvxXml_setDoubleAttribute",
    "HvxXml_setIntAttribute",
    "HvxXml_setStringAttribute",
    "HvxXml_setText",
};

// Has nm list the library's dynamic symbols and compares the names with the list above. A leaked
// C++ symbol would appear under its mangled name, which is not in the list, and fail the test.
TEST(Exports, DynamicSymbolTableHoldsExactlyTheFlatInterface) {
    // -D reads the dynamic symbol table rather than the ordinary one, and --defined-only drops the
    // symbols that the library merely imports from others.
    const ChildResult nm = runChild({"/usr/bin/nm", "-D", "--defined-only", HALVEX_LIBRARY});
    ASSERT_EQ(nm.exitCode, 0) << nm.err;
    std::set<std::string> exported;
    std::string dataSymbol;
    for (const std::string& line : splitLines(nm.out)) {
        std::istringstream fields(line);
        std::string address, type, name;
        // A defined symbol prints as address, type letter and name, for example "0000000000001140
        // T Halvex_Init_initialize". An undefined one has no address, which would shift the
        // fields, so the parsing relies on --defined-only.
        fields >> address >> type >> name;
        exported.insert(name);
        if (name == "HvxTrace_MainTraceLevel")
            dataSymbol = type;
    }
    // Set equality fails in both directions: on an expected name that is missing and on an
    // exported name that is not expected.
    EXPECT_EQ(exported, std::set<std::string>(std::begin(kExports), std::end(kExports)));
    // nm prints B for a global symbol in the zero-initialised data section. Giving the variable a
    // non-zero initial value would move it to another section and change the letter.
    EXPECT_EQ(dataSymbol, "B"); // the one exported variable
}

} // namespace
