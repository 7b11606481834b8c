/* A plain C client of the shared library: it compiles against the public headers alone and links
 * against libhalvex. Exit code 0 when every answer is as expected. */
#include "halvex/include/halvexApi.h"
#include "halvex/include/hvxXmlApi.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int failures = 0;

/* Counts a failure and goes on, so one run names each check that failed instead of stopping at the
   first. */
static void check(int condition, const char* what) {
    if (!condition) {
        fprintf(stderr, "failed: %s\n", what);
        ++failures;
    }
}

static int logged = 0;
static void onLog(void* userData, Halvex_Log_MessageType level, const char* text) {
    (void)userData;
    (void)level;
    (void)text;
    ++logged;
}

/* Allocator handed to the library for its result text. userData is the address of the caller's
   pointer, so the buffer is known to both sides and the caller must free it. */
static void* allocate(void* userData, uint64_t size) {
    char** buffer = (char**)userData;
    *buffer = (char*)malloc(size);
    return *buffer;
}

int main(void) {
    /* Registered ahead of initialize so that messages logged from there on are counted. */
    check(Halvex_Log_setLoggingCallback(NULL, onLog) == 1, "set logging callback");
    HalvexInitToken token = Halvex_Init_initialize("c client");
    check(token > 0, "initialize");
    check(Halvex_Init_isTokenInitialized(token) == 1, "token live");
    check(strcmp(Halvex_AppLink_stateToString(HALVEX_STARTED_LINK_STATE), "HALVEX_STARTED_LINK_STATE") == 0,
          "state text");
    /* No notification callback has been set, and dispatch reports that as -1. */
    check(Halvex_Dispatcher_dispatch() == -1, "dispatch without notification");
    check(Halvex_AppProcess_getLocalAppProcessId() > 0, "process id");

    HvxTraceScopeHandle scope = HvxTrace_entering(HvxTrace_MainTraceLevel, "main", __FILE__, __LINE__);
    HvxTrace_printFormatMsg(__FILE__, __LINE__, "%s %d\n", "formatted", 42);
    HvxTrace_printWide(__FILE__, __LINE__, u"wide\n");
    HvxTrace_exiting(scope);

    HvxXmlDocumentId doc = HvxXml_parseDocument("<root a=\"1\"/>");
    check(doc > 0, "parse");
    check(HvxXml_openElement(doc, "root", 0) == HVX_XML_OK, "open");
    int32_t a = 0;
    check(HvxXml_getIntAttribute(doc, "a", &a) == HVX_XML_OK && a == 1, "attribute");
    char* printed = NULL;
    check(HvxXml_copyElementToString(doc, 0, allocate, &printed) == HVX_XML_OK, "print");
    /* The null test comes first because printed stays null if the library never asked for memory. */
    check(printed && strcmp(printed, "<root a=\"1\"/>") == 0, "printed text");
    free(printed);
    check(HvxXml_closeDocument(doc) == HVX_XML_OK, "close");

    /* Finalized while the callback is still set, so messages logged here count towards the total
       checked next. */
    check(Halvex_Init_finalize(token) == 1, "finalize");
    check(logged >= 2, "log messages reached the callback");
    check(Halvex_Log_clearLoggingCallback(NULL, onLog) == 1, "clear logging callback");
    printf("%d passed, %d failed\n", 16 - failures, failures);
    return failures == 0 ? 0 : 1;
}
