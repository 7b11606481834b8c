/*
 * Sets up the surroundings of the panel tests: a Python web server as a child process, a program
 * folder holding the local pages, and loops that wait for results. Constructing an HttpServer
 * blocks until the server has printed its port or the wait is given up, which leaves the port at
 * 0. Constructing a HostFolder points APP_MAIN_DIR at its folder, so it has to exist before a
 * panel looks for its local pages. The wait loops keep processing events, because a blocked test
 * thread would hold up the very calls it waits for.
 */
#include "services/webportal/tests/panel_fixture.h"

#include "platform/zarnutil/wstr.h"
#include "platform/zkernel/pathconfig.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QThread>

#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

// The web engine frees some of its own objects through a base of another size, which the address
// sanitizer would report as its first finding in every test; only read when it is built in.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
    return "new_delete_type_mismatch=0";
}

namespace webportal_test {

namespace fs = std::filesystem;

TestPanel::TestPanel(QWidget* parent) : WebPanel(new TestHostObject, parent) {}

HttpServer::HttpServer() {
    // The port is read from the server's output below; with the channels merged it is found
    // whichever stream carries it.
    process_.setProcessChannelMode(QProcess::MergedChannels);
    // A test that aborts (a sanitizer's finding) leaves no server behind holding the test runner's output.
    process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    // Port 0 lets the system choose a free one, so tests can run side by side. "-u" turns off
    // Python's buffering, without which the line with the port could stay in the pipe's buffer.
    process_.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"),
                    QStringLiteral("0"), QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                    QStringLiteral("--directory"), QStringLiteral(ZARN_TEST_DATA)});
    const QRegularExpression serving(QStringLiteral("port (\\d+)"));
    QByteArray output;
    QElapsedTimer clock;
    clock.start();
    // The text is gathered across reads because the line may come in pieces. The loop also ends
    // when the server exits or stays silent; the port is then 0, which tests can assert on.
    while (port_ == 0 && clock.elapsed() < 10000 && process_.waitForReadyRead(10000)) {
        output += process_.readAll();
        if (const auto match = serving.match(QString::fromUtf8(output)); match.hasMatch())
            port_ = match.captured(1).toInt();
    }
}

HttpServer::~HttpServer() {
    process_.kill();
    process_.waitForFinished(5000);
}

QString HttpServer::Url(const QString& page, bool second) const {
    return QStringLiteral("http://%1:%2/%3")
        .arg(second ? QStringLiteral("localhost") : QStringLiteral("127.0.0.1"))
        .arg(port_)
        .arg(page);
}

HostFolder::HostFolder() {
    // The process id keeps tests that run at the same time apart; a folder left by an earlier
    // process with the same id is removed first.
    folder_ = fs::current_path() / ("host_" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    Copy("Error.html", "webportal/Html/ErrorPage/Error.html");
    Copy("ready.js", "webportal/Html/ErrorPage/ready.js");
    Copy("Progress.html", "webportal/Html/ProgressPage/Progress.html");
    IPathConfigMgr::GetPathConfigMgr()->SetDir(APP_MAIN_DIR, WStr::FromUTF8(folder_.string() + "/").data());
}

HostFolder::~HostFolder() {
    // The overload with an error code does not throw on a failed removal, which a destructor must
    // not do.
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

fs::path HostFolder::Copy(const char* page, const fs::path& relative) {
    const fs::path to = folder_ / relative;
    fs::create_directories(to.parent_path());
    fs::copy_file(fs::path(ZARN_TEST_DATA) / page, to, fs::copy_options::overwrite_existing);
    return to;
}

bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents returns at once when nothing is pending, so the short sleep keeps the loop
        // from using a whole core.
        QThread::msleep(2);
    }
    // Asked once more, so a condition that came true in the last turn still counts.
    return done();
}

bool WaitForReports(const TestPanel& panel, int count) {
    return WaitFor([&] { return panel.host()->reports.size() >= count; });
}

int ClosedPort() {
    QTcpServer probe;
    // Port 0 gets a free port from the system; once the probe is closed, a connection to that
    // number is refused.
    probe.listen(QHostAddress::LocalHost, 0);
    const int port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace webportal_test
