#pragma once
// The cloud panel: a dock panel showing the maker's cloud service page (a remote address or a local HTML
// file) in a web view, with the host object published to it as "realHostObject" over a web channel.
// While the page loads it shows the local progress page; when the load fails, the local error page
// with the cause. Each host derives its own, with the page addresses.

#include "platform/ZarnQtBridge/qzarndockwidget.h"
#include "services/webportal/webportal_export.h"

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <memory>

struct NotifyInfo;

namespace webportal {

class FrameworkHostObject;

class WEBPORTAL_EXPORT WebPanel : public ZarnSDK::QzarnDockWidget {
    Q_OBJECT
public:
    // The host object becomes the panel's. Nothing loads before initializeWebPanel.
    WebPanel(FrameworkHostObject* host, QWidget* parent = nullptr);
    ~WebPanel() override;

    // Builds the view, the pages and the channel; once, by the concrete panel.
    void initializeWebPanel(const QString& title, int helpId);

    // The main page's address: a local "file:///" address as it stands, else the address of the server
    // type with the theme and language added.
    QUrl buildLocalizedPanelURL();
    // `url` with "scheme" and "lang" added to its query (before any fragment, the values encoded).
    virtual QString appendUrlParameters(QString url, QString scheme, QString lang);
    // The page script: the channel set-up and the page's HostObject.
    QString getWebChannelInitializationJs();

    // Waits until the page has loaded and, when the login is valid, until it has signed in: true then;
    // false when the load fails, nothing comes within `timeoutMs`, or the panel goes meanwhile.
    bool reloadSynchronous(int timeoutMs = 60000);
    // Reloads, then shows and raises the panel.
    void doShow();
    bool isInstanceVisible() const;

    // Where the local pages lie: below the host's program folder.
    static QString errorPagePath();
    static QString progressPagePath();
    // A local page's address with its parameters: the theme, and for the error page the language and
    // the cause.
    static QUrl localPageUrl(const QString& path, const QString& scheme, const QString& lang = QString(),
                             const QString& err = QString());

    FrameworkHostObject* hostObject() const { return host_; }
    QWebEnginePage* mainPage() const { return mainPage_; }
    QWebEnginePage* errorPage() const { return errorPage_; }
    QWebEnginePage* progressPage() const { return progressPage_; }
    // The page the view shows now.
    QWebEnginePage* shownPage() const;

public Q_SLOTS:
    void reload();
    void mainPageLoadFinished(bool success);

protected:
    // Members added to the page's HostObject (text of the form "name: function(...) {...},").
    virtual QString getAdditionalJsFunctions();
    virtual QString getAlternatePanelUrl() = 0;
    virtual QString getPanelUrl() = 0;
    // The concrete panel's name for itself; the library never asks for it.
    virtual QString panelName() = 0;

private:
    struct Ui;
    static void OnShutdown(void* param, NotifyInfo* info);
    void setupLocalPage(const QString& address);
    QString themeScheme() const;
    // True when every page that holds the channel is at one of the panel's own addresses.
    bool pagesTrusted();

    FrameworkHostObject* host_;
    std::unique_ptr<Ui> ui_;
    QPointer<QWebEngineProfile> profile_;
    QPointer<QWebEnginePage> mainPage_;
    QPointer<QWebEnginePage> errorPage_;
    QPointer<QWebEnginePage> progressPage_;
    bool shutdownRegistered_ = false;
};

} // namespace webportal
