#pragma once
// The panel in the real web engine, offscreen: a concrete panel and host object of the test's own, the
// host's local pages in a program folder of the test's, and a local web server (Python's) that serves
// the pages of tests/data on 127.0.0.1 and, as a second origin, on localhost.

#include "services/webportal/framework_host_object.h"
#include "services/webportal/web_panel.h"

#include <QProcess>
#include <QStringList>

#include <filesystem>
#include <functional>

namespace webportal_test {

class TestHostObject : public webportal::FrameworkHostObject {
    Q_OBJECT
public:
    using FrameworkHostObject::FrameworkHostObject;
    int getContextHelpId() override { return 4242; }
    // What the pages report.
    Q_INVOKABLE void report(QString text) { reports << text; }
    QStringList reports;
};

class TestPanel : public webportal::WebPanel {
    Q_OBJECT
public:
    explicit TestPanel(QWidget* parent = nullptr);
    TestHostObject* host() const { return static_cast<TestHostObject*>(hostObject()); }
    QString panelUrl, alternateUrl;

protected:
    QString getPanelUrl() override { return panelUrl; }
    QString getAlternatePanelUrl() override { return alternateUrl; }
    QString panelName() override { return QStringLiteral("test panel"); }
};

class HttpServer {
public:
    HttpServer();
    ~HttpServer();
    // The address of a served page at the first origin, or (`second`) at the other.
    QString Url(const QString& page, bool second = false) const;
    int Port() const { return port_; }

private:
    QProcess process_;
    int port_ = 0;
};

// The host's program folder with the local pages below it.
class HostFolder {
public:
    HostFolder();
    ~HostFolder();
    const std::filesystem::path& Path() const { return folder_; }
    // A copy of a page of tests/data at `relative` below the folder.
    std::filesystem::path Copy(const char* page, const std::filesystem::path& relative);

private:
    std::filesystem::path folder_;
};

// Turns the event loop until `done` or `timeoutMs` passed; returns `done()`.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 20000);
// Waits until the host object has `count` reports.
bool WaitForReports(const TestPanel& panel, int count);
// A port nothing listens on.
int ClosedPort();

} // namespace webportal_test
