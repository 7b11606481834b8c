// The client's dispatcher and its logging callback.

#include "halvex/hub/src/api/exportFrame.h"
#include "halvex/hub/src/logging/lgLog.h"
#include "halvex/hub/src/mt/mtEventQueue.h"

using namespace Corvane;

namespace {

const LgTraceLevel* const kApiLevel = registerTraceLevel("HalvexApi", __FILE__);

// A client callback that throws while the dispatcher runs it is logged under the export's name;
// the rest of the batch still runs.
MtEventQueue::FailureHandler reportUnder(const char* exportName) {
    return [exportName](std::exception_ptr error) { logExportException(exportName, error); };
}

} // namespace

extern "C" {

int32_t Halvex_Dispatcher_setNotificationCallback(void* userData, Halvex_NotificationCallback fn) {
    return runExport(__func__, kApiLevel, 0,
                     [&] { return MtEventQueue::process().setNotificationCallback(userData, fn) ? 1 : 0; });
}

int32_t Halvex_Dispatcher_clearNotificationCallback(void* userData, Halvex_NotificationCallback fn) {
    return runExport(__func__, kApiLevel, 0, [&] {
        return MtEventQueue::process().clearNotificationCallback(
                   userData, fn, reportUnder("Halvex_Dispatcher_clearNotificationCallback"))
                   ? 1
                   : 0;
    });
}

int32_t Halvex_Dispatcher_dispatch(void) {
    return runExport(__func__, nullptr, 0, [] {
        return MtEventQueue::process().dispatch(reportUnder("Halvex_Dispatcher_dispatch"));
    });
}

int32_t Halvex_Log_setLoggingCallback(void* userData, Halvex_LoggingCallback fn) {
    return runExport(__func__, kApiLevel, 0, [&] { return LgLog::setCallback(userData, fn) ? 1 : 0; });
}

int32_t Halvex_Log_clearLoggingCallback(void* userData, Halvex_LoggingCallback fn) {
    return runExport(__func__, kApiLevel, 0, [&] { return LgLog::clearCallback(userData, fn) ? 1 : 0; });
}

} // extern "C"
