/*
 * Gives scripts a web panel they can show, hide and wait for, and gives the panel's page a host
 * object that makes folders and reports when the page is done. ShowPanel creates the panel once,
 * clears pageDone and turns the event loop until a page has loaded. The page then calls done(),
 * which sets pageDone, and WaitForPage polls that flag, so a script calls show before waitForPage.
 */
#include "platform/zarnhost/cloud_panel.h"

#include "platform/ZARNScrpt/script.h"
#include "platform/zarnutil/ini.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/fpinterface.h"
#include "platform/zkernel/pathconfig.h"
#include "platform/zsettings/configmanager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <system_error>
#include <vector>

namespace zarnhost {

namespace {

namespace fs = std::filesystem;

// The text is passed as an argument to a fixed format, so a percent sign in a folder name is not
// read as a format.
void Log(DWORD type, const std::string& text) {
    if (Interface* core = GetCOREInterface())
        core->Log()->LogEntry(type, 0, u"cloud panel", u"%s", WStr::FromUTF8(text).data());
}

QString Setting(const char* key) {
    ConfigManager settings(ConfigManager::GetInstance().getIniFile(), u"CloudPanel", 0);
    WStr value;
    return settings.getString(WStr::FromUTF8(key), value) ? QString::fromStdU16String(value.str())
                                                          : QString();
}

QString HostPage() {
    Interface* core = GetCOREInterface();
    const std::string program = core ? WStr(core->GetDir(APP_MAIN_DIR)).ToUTF8() : std::string();
    return QUrl::fromLocalFile(QString::fromStdString(program + "webportal/Html/Panel/Panel.html"))
        .toString();
}

// One part of a page's folder path: a name, not a way up or round.
bool PlainPart(const std::string& part) {
    if (part.empty() || part == "." || part == "..")
        return false;
    // The unsigned type lets bytes from 0x80 up pass, so UTF-8 names are accepted; as signed chars
    // they would be negative and fail the first test.
    for (const unsigned char c : part)
        if (c < 0x20 || c == 0x7F || c == '\\')
            return false;
    return true;
}

} // namespace

fs::path CloudHostObject::Folder() {
    return ZarnSDK::Util::ToFsPath(IPathConfigMgr::GetPathConfigMgr()->GetRoot().str()) / "cloud";
}

bool CloudHostObject::mkdir(QString path) {
    const std::string text = path.toStdString();
    const auto refuse = [&](const std::string& why) {
        Log(SYSLOG_WARN, "refused to make the folder \"" + text + "\": " + why);
        return false;
    };
    if (text.empty() || text.front() == '/')
        return refuse("not a path below the panel's folder");
    // Every part is checked before anything is made, so that a refused path leaves nothing behind.
    std::vector<std::string> parts;
    // A double slash yields an empty part, which PlainPart refuses, while a single slash at the
    // end adds none: "a//b" is refused, "a/b/" gives a and b.
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find('/', start), text.size());
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    for (const auto& part : parts)
        if (!PlainPart(part))
            return refuse("\"" + part + "\" is not a folder name");
    std::error_code ec;
    fs::path at = Folder();
    fs::create_directories(at, ec);
    for (const auto& part : parts) {
        at /= part;
        // symlink_status does not follow links, so a link is refused at its own level, before the
        // path can go through it and out of the panel's folder.
        const fs::file_status status = fs::symlink_status(at, ec);
        if (fs::is_symlink(status))
            return refuse(at.string() + " is a link");
        if (fs::exists(status) && !fs::is_directory(status))
            return refuse(at.string() + " is not a folder");
        // create_directory returns false without an error if the folder has appeared since the
        // check, so only a set ec counts as failure.
        if (!fs::exists(status) && !fs::create_directory(at, ec) && ec)
            return refuse(ec.message());
    }
    Log(SYSLOG_INFO, "made the folder " + at.string());
    return true;
}

void CloudHostObject::done() {
    pageDone = true;
}

CloudPanel::CloudPanel(QWidget* parent) : WebPanel(new CloudHostObject, parent) {}

QString CloudPanel::getAdditionalJsFunctions() {
    return QStringLiteral("        done: function() { window.realHostObject.done(); },\n");
}

QString CloudPanel::getPanelUrl() {
    const QString url = Setting("PanelUrl");
    return url.isEmpty() ? HostPage() : url;
}

// Falls back in steps: its own setting, then PanelUrl, then the local Panel.html.
QString CloudPanel::getAlternatePanelUrl() {
    const QString url = Setting("AlternatePanelUrl");
    return url.isEmpty() ? getPanelUrl() : url;
}

namespace {

// Becomes null when the panel is destroyed, so it must be tested again after each turn of the
// event loop.
QPointer<CloudPanel> g_panel;

void Say(const std::string& text) {
    the_listener.puts(WStr::FromUTF8("cloudPanel: " + text + "\n"));
}

// Turns the event loop until `done` or the time is up.
bool TurnUntil(const std::function<bool()>& done, int seconds) {
    // The condition is tested between passes capped at 50 ms, and once more at the end to count a
    // change in the last pass. The LL keeps the product from overflowing an int: 3000000 seconds
    // is 3000000000 ms.
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < seconds * 1000LL)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    return done();
}

// Shows the panel (made at the first call) and waits until its page, or the error page, has loaded.
bool ShowPanel() {
    if (!g_panel) {
        Interface* core = GetCOREInterface();
        g_panel = new CloudPanel(core ? core->GetZarnMainWindow() : nullptr);
        g_panel->initializeWebPanel(QStringLiteral("Cloud"), 7701);
    }
    CloudPanel* panel = g_panel;
    // Cleared before the page loads, so that a done() from an earlier showing does not count but
    // one sent during this load does.
    panel->host()->pageDone = false;
    int mainResult = -1, errorResult = -1;
    // Declared after the two results and so destroyed before them, which ends the connections
    // before the lambdas' references to those locals dangle.
    QObject context;
    QObject::connect(panel->mainPage(), &QWebEnginePage::loadFinished, &context,
                     [&](bool ok) { mainResult = ok; });
    QObject::connect(panel->errorPage(), &QWebEnginePage::loadFinished, &context,
                     [&](bool ok) { errorResult = ok; });
    panel->doShow();
    // A result of -1 means not finished. If the main page fails (0), the wait goes on until the
    // error page has finished too, well or badly; a panel destroyed meanwhile also ends it.
    const bool settled =
        TurnUntil([&] { return !g_panel || mainResult == 1 || (mainResult == 0 && errorResult != -1); }, 60);
    const std::string address = g_panel ? g_panel->buildLocalizedPanelURL().toString().toStdString() : "";
    if (!settled || !g_panel) {
        Say(address + " did not finish loading");
        return false;
    }
    if (mainResult == 1) {
        Say(address + " loaded");
        return true;
    }
    Say(address + " did not load; the error page shows " + g_panel->errorPage()->url().query().toStdString());
    return false;
}

bool WaitForPage(int seconds) {
    const bool done = TurnUntil([] { return g_panel && g_panel->host()->pageDone; }, seconds);
    Say(done ? "the page is done" : "the page did not say it was done");
    return done;
}

enum CloudPanelFunctions : FunctionID { fnShow, fnHide, fnWaitForPage };

class CloudPanelInterface : public FPStaticInterface {
public:
    CloudPanelInterface()
        : FPStaticInterface(FPInterfaceDeclaration{
              Interface_ID(0x3C1D0A77, 0x51E84B20),
              u"cloudPanel",
              0,
              nullptr,
              0,
              {{fnShow, u"show", 0, TYPE_bool, -1, 0, {}},
               {fnHide, u"hide", 0, TYPE_VOID, -1, 0, {}},
               {fnWaitForPage, u"waitForPage", 0, TYPE_bool, -1, 0, {{u"seconds", 0, TYPE_INT}}}},
              {},
              {}}) {}

protected:
    // Showing and waiting turn the event loop inside the call, so the script stays here, up to
    // about 60 seconds for show, while other events are handled.
    FPStatus Dispatch(FunctionID fid, TimeValue, FPValue& result, FPParams* p) override {
        switch (fid) {
        case fnShow:
            result = FPValue::Bool(ShowPanel());
            return FPS_OK;
        case fnHide:
            if (g_panel)
                g_panel->hide();
            return FPS_OK;
        case fnWaitForPage:
            result = FPValue::Bool(WaitForPage(p->params[0].AsInt()));
            return FPS_OK;
        default:
            return FPS_NO_SUCH_FUNCTION;
        }
    }
};

CloudPanelInterface g_cloudPanelInterface;

} // namespace

} // namespace zarnhost
