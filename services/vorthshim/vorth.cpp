/*
 * Turns one request of a feature into an answer about its engine, starting an installation if the
 * engine is installable. Request starts an EngineRequest, queries the engine and then acts on the
 * status; a failing step goes through ReportFailure to the log and perhaps to a box. A failure
 * before the query is complete returns the defaults, a failed installation the queried values.
 */
#include "services/vorthshim/vorth.h"

#include "platform/zkernel/core.h"
#include "platform/zkernel/prompts.h"
#include "services/vorthshim/engine_request.h"
#include "services/vorthshim/module_resources.h"

namespace vorthshim {

namespace {

bool Quiet() {
    Interface* core = GetCOREInterface();
    return core && core->GetQuietMode(TRUE);
}

HWND MainWindow() {
    Interface* core = GetCOREInterface();
    return core ? core->GetMainHWND() : nullptr;
}

void Log(const WStr& text) {
    // The text is passed as an argument to "%s", so a percent sign in a display name is not read
    // as a format.
    if (Interface* core = GetCOREInterface())
        core->Log()->LogEntry(SYSLOG_INFO, 0, u"", u"%s", text.data());
}

// A box for the user unless the caller asked for silence. A quiet host shows none: `logWhenQuiet` puts
// the text into its log instead.
void Tell(const WStr& text, const WStr& title, UINT type, bool silent, bool logWhenQuiet) {
    if (silent)
        return;
    if (!Quiet())
        ZarnSDK::ZarnMessageBox(MainWindow(), text.data(), title.data(), type, 0, nullptr);
    else if (logWhenQuiet)
        Log(text);
}

// Logs before the silent and quiet checks, so the failure is recorded in either case. Tell is
// given false for logWhenQuiet, or a quiet host would get the line twice.
void ReportFailure(std::int32_t code, const WStr& feature, const WStr& displayName, const WStr& engine,
                   bool silent) {
    const WStr title = ErrorTitle(feature);
    const WStr text = ErrorText(code, displayName, engine);
    Log(text);
    Tell(text, title, MB_ICONERROR | MB_OK, silent, false);
}

EngineInfo Request(const WStr& engine, const WStr& feature, bool silent, const WStr& displayName) {
    const WStr name = displayName.isNull() ? DefaultDisplayName(feature) : displayName;
    EngineRequest request(silent);
    if (const std::int32_t code = request.Start(); code != 0) {
        ReportFailure(code, feature, name, engine, silent);
        return EngineInfo();
    }
    EngineInfo info;
    if (const std::int32_t code = request.QueryEngine(engine, info); code != 0) {
        ReportFailure(code, feature, name, engine, silent);
        return EngineInfo();
    }
    switch (info.status) {
    case kEngineInstallable:
        // The status moves from 3 to 4 only when the request succeeds.
        if (const std::int32_t code = request.Install(info, name); code != 0)
            ReportFailure(code, feature, name, engine, silent);
        else
            info.status = kEngineInstallRequested;
        break;
    case kEngineInstallRequested:
        Tell(InfoText(name), InfoTitle(feature), MB_ICONINFORMATION | MB_OK, silent, true);
        break;
    default:
        break;
    }
    return info;
}

} // namespace

EngineInfo Vorth::GetInteropInstall(const WStr& engine, const WStr& feature, bool silent,
                                    const WStr& displayName) {
    // Keeps the promise never to throw: an exception becomes the default values, without a box or
    // log line from here.
    try {
        return Request(engine, feature, silent, displayName);
    } catch (...) {
        return EngineInfo();
    }
}

} // namespace vorthshim
