#include "platform/ZarnQtBridge/qthost.h"

#include "platform/ZarnQtBridge/dialog_answers.h"
#include "platform/zkernel/core.h"

#include <QApplication>
#include <QMainWindow>
#include <QPointer>

#include <memory>

namespace ZarnSDK {

namespace {

struct State {
    std::unique_ptr<DialogAnswerer> answerer;
};

State& TheState() {
    static State state;
    return state;
}

QtMessageHandler g_previousHandler = nullptr;

// The offscreen platform has no window manager: Qt's notes that it cannot do what one would are noise.
void FilterMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && QGuiApplication::platformName() == QLatin1String("offscreen") &&
        (message.startsWith(QLatin1String("This plugin does not support")) ||
         message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))))
        return;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
    else
        qt_message_output(type, context, message);
}

} // namespace

void QtHost::Start(bool interactive) {
    auto& state = TheState();
    if (state.answerer || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    // Qt's own file dialogs, so that they are widgets the answers can reach on every platform.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    g_previousHandler = qInstallMessageHandler(FilterMessages);
    state.answerer = std::make_unique<DialogAnswerer>(interactive);
    qApp->installEventFilter(state.answerer.get());
    auto* main = new QMainWindow;
    main->setObjectName(QStringLiteral("ZarnMainWindow"));
    main->setWindowTitle(QStringLiteral("Zarn"));
    GetCOREInterface()->SetZarnMainWindow(main);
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
    state.answerer->takeUpOpenDialogs();
    QCoreApplication::processEvents();
    while (state.answerer->busy())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

int QtHost::FailedAnswers() {
    return Started() ? TheState().answerer->failedSteps() : 0;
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
    DestroyWindows();
    auto& state = TheState();
    if (state.answerer && QCoreApplication::instance())
        qApp->removeEventFilter(state.answerer.get());
    state.answerer.reset();
    qInstallMessageHandler(g_previousHandler);
}

} // namespace ZarnSDK
