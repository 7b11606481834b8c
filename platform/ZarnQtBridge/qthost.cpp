#include "platform/ZarnQtBridge/qthost.h"

#include "platform/ZarnQtBridge/command_panel.h"
#include "platform/ZarnQtBridge/cui_menus.h"
#include "platform/ZarnQtBridge/dialog_answers.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/mainthread.h"

#include <QApplication>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace ZarnSDK {

namespace {

struct State {
    std::unique_ptr<DialogAnswerer> answerer;
    std::unique_ptr<CuiMenuManager> menus;
};

State& TheState() {
    static State state;
    return state;
}

QtMessageHandler g_previousHandler = nullptr;
bool g_filtering = false;
bool g_offscreen = false;

// The offscreen platform has no window manager and no graphics: Qt's notes that it cannot do what one
// would (and the web engine's report of its set-up without them) are noise.
bool OffscreenNote(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (context.category && std::strcmp(context.category, "qt.webenginecontext") == 0)
        return type == QtInfoMsg || type == QtDebugMsg;
    if (type != QtWarningMsg)
        return false;
    for (const char* note : {"This plugin does not support", "QStandardPaths: XDG_RUNTIME_DIR not set",
                             "WebEngineContext used before QtWebEngineCore::initialize()",
                             "Sandboxing disabled by user", "No suitable graphics backend found"})
        if (message.startsWith(QLatin1String(note)))
            return true;
    return false;
}

void FilterMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (g_offscreen && OffscreenNote(type, context, message))
        return;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

void InstallFilter() {
    if (!g_filtering) {
        g_previousHandler = qInstallMessageHandler(FilterMessages);
        g_filtering = true;
    }
}

} // namespace

bool QtHost::PrepareApplication(bool gui) {
    const bool display =
        !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (gui && !display)
        qWarning("--gui needs a display (DISPLAY or WAYLAND_DISPLAY); running offscreen");
    gui = gui && display;
    if (!gui)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    g_offscreen = !gui;
    // The web engine's sandbox cannot run as the superuser; it is turned off only then.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Qt's own file dialogs, so that they are widgets the answers can reach on every platform.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    // What the web engine needs of the application before it is made.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    InstallFilter();
    return gui;
}

void QtHost::Start(bool interactive) {
    auto& state = TheState();
    if (state.answerer || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    g_offscreen = QGuiApplication::platformName() == QLatin1String("offscreen");
    InstallFilter();
    state.answerer = std::make_unique<DialogAnswerer>(interactive);
    qApp->installEventFilter(state.answerer.get());
    auto* main = new QMainWindow;
    main->setObjectName(QStringLiteral("ZarnMainWindow"));
    main->setWindowTitle(QStringLiteral("Zarn"));
    GetCOREInterface()->SetZarnMainWindow(main);
    CommandPanel::Install();
    // Main-thread tasks run from the event loop, those posted before it started first.
    if (auto* tasks = IMainThreadTaskManager::GetInstance()) {
        const auto run = [] {
            QMetaObject::invokeMethod(
                qApp, [] { IMainThreadTaskManager::GetInstance()->RunPendingTasks(); }, Qt::QueuedConnection);
        };
        tasks->SetWakeUp(run);
        if (tasks->PendingTasks() > 0)
            run();
    }
    state.menus = std::make_unique<CuiMenuManager>();
    GetCOREInterface()->SetICuiMenuManager(state.menus.get());
}

CuiMenuManager* QtHost::MenuManager() {
    return TheState().menus.get();
}

bool QtHost::Started() {
    return TheState().answerer != nullptr;
}

bool QtHost::Interactive() {
    return Started() && TheState().answerer->interactive();
}

bool QtHost::Busy() {
    return Started() && TheState().answerer->busy();
}

void QtHost::TurnEventLoop() {
    auto& state = TheState();
    if (!state.answerer)
        return;
    Interface* core = GetCOREInterface();
    core->GetRollupPanel().AnswerPages();
    state.answerer->takeUpOpenDialogs();
    QCoreApplication::processEvents();
    // The waits below wake at least this often, so that none outlasts a change no event tells of.
    QTimer wake;
    wake.start(100);
    QEventLoop loop;
    while (state.answerer->busy()) {
        loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        core->GetRollupPanel().AnswerPages();
        state.answerer->takeUpOpenDialogs();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void QtHost::AnswerWaitingWindows() {
    auto& state = TheState();
    if (!state.answerer)
        return;
    GetCOREInterface()->GetRollupPanel().AnswerPages();
    state.answerer->takeUpOpenDialogs();
    if (state.answerer->busy())
        TurnEventLoop();
}

int QtHost::FailedAnswers() {
    return Started()
               ? TheState().answerer->failedSteps() + GetCOREInterface()->GetRollupPanel().FailedAnswers()
               : 0;
}

void QtHost::DestroyWindows() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    Interface* core = GetCOREInterface();
    delete core->GetZarnMainWindow(); // with the windows attached to it
    core->SetZarnMainWindow(nullptr);
    // Windows without a parent; the others (a combo box's list, a dialog's own dialog) go with theirs.
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->parentWidget())
            windows.append(w);
    }
    for (const auto& w : windows)
        delete w.data(); // one may have taken others with it
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void QtHost::Stop() {
    if (auto* tasks = IMainThreadTaskManager::GetInstance())
        tasks->SetWakeUp(nullptr);
    DestroyWindows();
    auto& state = TheState();
    if (state.answerer && QCoreApplication::instance())
        qApp->removeEventFilter(state.answerer.get());
    state.answerer.reset();
    if (state.menus && GetCOREInterface()->GetICuiMenuManager() == state.menus.get())
        GetCOREInterface()->SetICuiMenuManager(nullptr);
    state.menus.reset();
    if (g_filtering)
        qInstallMessageHandler(g_previousHandler);
    g_filtering = false;
}

} // namespace ZarnSDK
