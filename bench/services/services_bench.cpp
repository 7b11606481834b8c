// The installation bridges and the cloud panel, each against the least its work could cost:
// - one GetInteropInstall (bind the engine-management library, query a present engine, release it all)
//   against loading the same library, looking up its fifteen entry points and unloading it;
// - a page's token request over the panel's channel against a call of an empty host method, both
//   timed by the page itself in the real web engine (offscreen).

#include "bench/ratio_reporter.h"
#include "platform/ZarnQtBridge/qthost.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/pathconfig.h"
#include "platform/zkernel/skyway.h"
#include "services/vorthshim/vorth.h"
#include "services/webportal/framework_host_object.h"
#include "services/webportal/web_panel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// The size is fixed at 15: with a name taken out and the size left, the last element would be a
// null pointer handed to dlsym.
constexpr std::array<const char*, 15> kEntryPoints = {"krvlvorthsdk_engineinformation_querytype",
                                                      "krvlvorthsdk_engineinformation_queryversion",
                                                      "krvlvorthsdk_engineinformation_querystatus",
                                                      "krvlvorthsdk_engineinformation_querylocation",
                                                      "krvlvorthsdk_engineinformationcollection_count",
                                                      "krvlvorthsdk_engineinformationcollection_at",
                                                      "krvlvorthsdk_enginemanager_queryrequiredengine",
                                                      "krvlvorthsdk_enginemanager_constructrequiredengine",
                                                      "krvlvorthsdk_enginemanager_installengine",
                                                      "krvlvorthsdk_enginemanager_queryengines",
                                                      "krvlvorthsdk_getversion",
                                                      "krvlvorthsdk_getlasterror",
                                                      "krvlvorthsdk_acquireinstance",
                                                      "krvlvorthsdk_releaseinstance",
                                                      "krvlvorthsdk_getenginemanager"};

// The host's program folder with the library's stand-in in it, below the working folder (the system's
// temporary folder is writable by others, which the wrapper refuses).
struct ProgramFolder {
    // The process id keeps runs that go on side by side apart. The folder must stay declared
    // before the library, whose path is built from it.
    fs::path folder = fs::current_path() / ("services_bench_" + std::to_string(::getpid()));
    fs::path library = folder / "krvl_vorth_sdk.so";
    ProgramFolder() {
        // The umask decides the mode of a new folder and may leave it writable by the group; the
        // chmod that follows sets it to 0755 whatever the umask.
        fs::create_directories(folder);
        ::chmod(folder.c_str(), 0755);
        fs::copy_file(KRVL_VORTH_LIBRARY, library, fs::copy_options::overwrite_existing);
        // The stream is a temporary, so the file is written and closed by the end of the
        // statement, before the environment variable names it.
        std::ofstream(folder / "state.json") << R"({"record": false})";
        ::setenv("KRVL_VORTH_SDK_STATE", (folder / "state.json").c_str(), 1);
        IPathConfigMgr::GetPathConfigMgr()->SetDir(APP_MAIN_DIR,
                                                   WStr::FromUTF8(folder.string() + "/").data());
    }
    ~ProgramFolder() { fs::remove_all(folder); }
};
ProgramFolder* g_program = nullptr;

void BM_GetInteropInstall(benchmark::State& state) {
    for (auto _ : state) {
        const vorthshim::EngineInfo info =
            vorthshim::Vorth::GetInteropInstall(u"vorth-render", u"Bench", true, u"");
        // Without this check a lookup that fails early would pass for a fast one.
        if (info.status != vorthshim::kEnginePresent)
            state.SkipWithError("the engine was not found");
        benchmark::DoNotOptimize(info);
    }
}

void BM_DlopenDlsymDlclose(benchmark::State& state) {
    for (auto _ : state) {
        // RTLD_NOW binds all the library's undefined functions at load, so that work is part of
        // the time. The matching dlclose in each iteration gives the handle back, so handles do
        // not pile up.
        void* library = ::dlopen(g_program->library.c_str(), RTLD_NOW | RTLD_LOCAL);
        for (const char* name : kEntryPoints)
            benchmark::DoNotOptimize(::dlsym(library, name));
        ::dlclose(library);
    }
}

// The object that the page calls back. Its invokable methods reach the script through Qt's
// meta-object, which is why the file includes its own moc output at the end. A negative `reported`
// means that no answer has come yet; a measured duration is zero or more.
class BenchHost : public webportal::FrameworkHostObject {
    Q_OBJECT
public:
    using FrameworkHostObject::FrameworkHostObject;
    int getContextHelpId() override { return 0; }
    Q_INVOKABLE void empty() {}
    Q_INVOKABLE void report(double milliseconds) { reported = milliseconds; }
    double reported = -1;
};

class BenchPanel : public webportal::WebPanel {
    Q_OBJECT
public:
    explicit BenchPanel(QString page) : WebPanel(new BenchHost), page_(std::move(page)) {}
    // The cast holds because the constructor hands WebPanel a BenchHost.
    BenchHost* host() const { return static_cast<BenchHost*>(hostObject()); }

protected:
    // Both addresses name the same page, so a fall back to the alternate one still loads the
    // benchmark's script.
    QString getPanelUrl() override { return page_; }
    QString getAlternatePanelUrl() override { return page_; }
    QString panelName() override { return QStringLiteral("bench"); }

private:
    QString page_;
};
BenchPanel* g_panel = nullptr;

constexpr int kCallsPerRun = 200;

// The page's answers arrive as events on this thread, so a wait has to turn the event loop; a
// plain sleep would never see them. The condition is read once more after the loop, so false means
// that it was still unmet when the time ran out.
bool TurnUntil(const std::function<bool()>& done, int milliseconds = 60000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    return done();
}

// Each iteration is one call, timed by the page over a run of kCallsPerRun sequential calls.
void PageCalls(benchmark::State& state, const char* kind) {
    for (auto _ : state) {
        // Reset before each run, or the time of the previous one would end the wait at once.
        g_panel->host()->reported = -1;
        g_panel->mainPage()->runJavaScript(QStringLiteral("runCalls('%1', %2)").arg(kind).arg(kCallsPerRun));
        if (!TurnUntil([] { return g_panel->host()->reported >= 0; })) {
            state.SkipWithError("the page did not answer");
            return;
        }
        // The page reports milliseconds for the whole run, and the library wants seconds for one
        // call: 40 ms over 200 calls gives 0.0002 s, shown as 200 microseconds.
        state.SetIterationTime(g_panel->host()->reported / 1000.0 / kCallsPerRun);
    }
}

void BM_PageTokenRequest(benchmark::State& state) {
    PageCalls(state, "token");
}

void BM_PageEmptyCall(benchmark::State& state) {
    PageCalls(state, "empty");
}

BENCHMARK(BM_GetInteropInstall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DlopenDlsymDlclose)->Unit(benchmark::kMicrosecond);
// The iteration count is fixed because the library would otherwise choose it from the manual time,
// which is 1/200 of what an iteration really takes. Thirty iterations make 6,000 calls.
BENCHMARK(BM_PageTokenRequest)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(30);
BENCHMARK(BM_PageEmptyCall)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(30);

// Each call starts from the callback of the one before, so the calls never overlap. With n = 200,
// next() makes calls while i is 0 to 199, and its 201st entry reports the elapsed time instead.
const char* kPage = R"(<!DOCTYPE html><html><body><script>
window.runCalls = function (kind, n) {
    var start = performance.now(), i = 0;
    function next() {
        if (i++ === n) { window.realHostObject.report(performance.now() - start); return; }
        if (kind === 'token') HostObject.getOAuth2Token(function () { next(); });
        else window.realHostObject.empty(function () { next(); });
    }
    next();
};
</script></body></html>)";

} // namespace

int main(int argc, char** argv) {
    ZarnStartCOREInterface();
    ProgramFolder program;
    g_program = &program;
    // Written into the program folder, so it is removed together with it.
    std::ofstream(program.folder / "bench.html") << kPage;

    ZarnSDK::QtHost::PrepareApplication(false);
    QApplication application(argc, argv);
    ZarnSDK::QtHost::Start(false);
    // The account is in place before the panel exists, so the page's first token request already
    // finds it logged in.
    KorvellSkyway::Account account;
    account.loggedIn = account.valid = true;
    account.token = u"eyJhbGciOiJSUzI1NiJ9.bench-token";
    HostKorvellSkyway().SetAccount(account);
    {
        // The inner block destroys the panel before the QApplication that it depends on.
        BenchPanel panel(
            QUrl::fromLocalFile(QString::fromStdString((program.folder / "bench.html").string())).toString());
        g_panel = &panel;
        panel.initializeWebPanel(QStringLiteral("bench"), 0);
        bool loaded = false;
        // Connected before reload(), so that the end of the load cannot be missed.
        QObject::connect(panel.mainPage(), &QWebEnginePage::loadFinished, [&](bool ok) { loaded = ok; });
        panel.reload();
        // The page's HostObject comes with the channel, after the load.
        TurnUntil([&] { return loaded; });
        bool channel = false;
        // The script's result comes back asynchronously, so each try asks and then turns the loop
        // for up to 50 ms; 400 tries give about 20 seconds. A late answer to an earlier try counts
        // too. A failed load skips the polling.
        for (int tries = 0; loaded && !channel && tries < 400; ++tries) {
            panel.mainPage()->runJavaScript(QStringLiteral("!!window.HostObject"),
                                            [&](const QVariant& v) { channel = v.toBool(); });
            TurnUntil([&] { return channel; }, 50);
        }
        // Only a message: the run goes on, since the engine benchmarks do not need the page.
        if (!channel)
            std::fprintf(stderr, "services_bench: the page's channel did not come up\n");
        const int status =
            bench::RunWithRatios(argc, argv,
                                 {{"BM_GetInteropInstall", "BM_DlopenDlsymDlclose", bench::AtMost(1.5)},
                                  {"BM_PageTokenRequest", "BM_PageEmptyCall", bench::AtMost(1.2)}});
        g_panel = nullptr;
        return status;
    }
}

#include "services_bench.moc"
