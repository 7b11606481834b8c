// Trace levels and trace output for clients, so that one trace shows the client and the hub.

#include "halvex/include/halvexApi.h"

#include "halvex/hub/src/api/exportFrame.h"
#include "halvex/hub/src/text/textConversion.h"

#include <cstdarg>
#include <memory>

using namespace Corvane;

namespace {

// Undoes the conversion made when the handle was given out, so the handle must come from
// HvxTrace_registerLevel or HvxTrace_MainTraceLevel. Null stays null.
LgTraceLevel* toLevel(HvxTraceLevelHandle handle) {
    return static_cast<LgTraceLevel*>(handle);
}

// The whole line is built in a local stream and handed over in one print call. The view passed to
// print points into that stream, so it ends with this function.
void printLine(const char* file, int32_t line, std::string_view message) {
    LgTraceManager& manager = LgTraceManager::instance();
    std::ostringstream text;
    manager.getTrace().beginPrint(text, file ? file : "", line) << message;
    manager.print(text.view());
}

} // namespace

extern "C" {

// Filled in while the library loads; the manager is created before the main level is asked for.
HvxTraceLevelHandle HvxTrace_MainTraceLevel = [] {
    LgTraceManager::instance();
    return static_cast<HvxTraceLevelHandle>(mainTraceLevel());
}();

HvxTraceLevelHandle HvxTrace_registerLevel(const char* name, const char* file) {
    return runExport(__func__, nullptr, nullptr, [&]() -> HvxTraceLevelHandle {
        return name ? registerTraceLevel(name, file) : nullptr;
    });
}

int32_t HvxTrace_isEnabled(HvxTraceLevelHandle level) {
    return runExport(__func__, nullptr, 0, [&] { return LgTrace::isEnabled(toLevel(level)) ? 1 : 0; });
}

HvxTraceScopeHandle HvxTrace_entering(HvxTraceLevelHandle level, const char* functionName, const char* file,
                                      int32_t line) {
    return runExport(__func__, nullptr, nullptr, [&]() -> HvxTraceScopeHandle {
        LgTraceManager& manager = LgTraceManager::instance();
        // A disabled level yields a null scope, which the client can still pass to
        // HvxTrace_exiting, where it does nothing.
        if (!LgTrace::isEnabled(toLevel(level)))
            return nullptr;
        // The client owns the scope until it passes it to HvxTrace_exiting.
        return std::make_unique<LgTraceScope>(manager.getTrace(), toLevel(level),
                                              functionName ? functionName : "", file ? file : "", line)
            .release();
    });
}

// Destroying the scope is what closes it, so a handle may be passed here only once.
void HvxTrace_exiting(HvxTraceScopeHandle scope) {
    runVoidExport(__func__, nullptr,
                  [&] { std::unique_ptr<LgTraceScope> closed(static_cast<LgTraceScope*>(scope)); });
}

void HvxTrace_print(const char* file, int32_t line, const char* message) {
    runVoidExport(__func__, nullptr, [&] { printLine(file, line, message ? message : ""); });
}

void HvxTrace_printFormatMsg(const char* file, int32_t line, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The lambda takes args by reference, since va_start has to run in the variadic function
    // itself. The wrapper must return normally, even when formatting fails, for va_end to be
    // reached.
    runVoidExport(__func__, nullptr,
                  [&] { printLine(file, line, format ? formatTraceMessage(format, args) : std::string()); });
    va_end(args);
}

void HvxTrace_printWide(const char* file, int32_t line, const HvxWideChar* message) {
    // The u"" literal shows that wide text here is made of 16-bit units, whatever the size of the
    // platform's wchar_t.
    runVoidExport(__func__, nullptr, [&] { printLine(file, line, wideToUtf8(message ? message : u"")); });
}

} // extern "C"
