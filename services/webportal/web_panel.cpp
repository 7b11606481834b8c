/*
 * Switches the one web view of a dock panel between three pages: progress, main and error.
 * initializeWebPanel has to run first, as the pages and the view are null until then and reload
 * returns at once. reload puts the progress page in view and starts the main page loading; that
 * page's loadFinished signal leads to mainPageLoadFinished, which brings in the main page or loads
 * the error page with a cause code. The main and error pages share one profile, which injects the
 * channel script, and one channel to the host object. pagesTrusted is handed to the host object as
 * its caller check and compares where those two pages are now with the panel's own addresses.
 */
#include "services/webportal/web_panel.h"

#include "platform/ZarnQtBridge/qzarnstyle.h"
#include "platform/ZarnQtBridge/translation_loader.h"
#include "platform/ZarnQtBridge/zarnqtbridge.h"
#include "platform/zarnutil/fileutil.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/notify.h"
#include "platform/zkernel/pathconfig.h"
#include "services/webportal/cloud_web_service_helper.h"
#include "services/webportal/framework_host_object.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGridLayout>
#include <QTextStream>
#include <QTimer>
#include <QUrlQuery>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace webportal {

namespace {

// The library's catalogues, installed for the host's language when it loads.
ZarnSDK::QzarnTranslationLoader g_translations(QStringLiteral("webportal"));

const QLatin1String kLocalPrefix("file:///");

// The file of a local panel address: the text after "file://" as it stands, a '#' or a '%' being part
// of a name there.
QString LocalPathOf(const QString& address) {
    return address.mid(kLocalPrefix.size() - 1);
}

QString LocalPage(const char* folder, const char* file) {
    Interface* core = GetCOREInterface();
    const WStr main = core ? WStr(core->GetDir(APP_MAIN_DIR)) : WStr();
    ZarnSDK::Util::Path path(main);
    path.Append(u"webportal").Append(u"Html").Append(WStr::FromUTF8(folder)).Append(WStr::FromUTF8(file));
    return QDir(QString::fromStdU16String(path.GetString().str())).absolutePath();
}

QString LanguageFolder() {
    return QString::fromStdU16String(ZarnSDK::Util::GetLanguagePackDirName().str());
}

// The origin of a web address: scheme, host and port (the scheme's own when none is written).
bool SameOrigin(const QUrl& a, const QUrl& b) {
    // An empty host is refused, so two empty addresses, or two without a host, do not count as the
    // same origin.
    if (a.scheme() != b.scheme() || a.host().isEmpty() || a.host() != b.host())
        return false;
    // An https address without a port thus equals the same one written with 443. Every scheme
    // other than https falls back to 80.
    const int defaultPort = a.scheme() == QLatin1String("https") ? 443 : 80;
    return a.port(defaultPort) == b.port(defaultPort);
}

// Only the paths count: a query or fragment is left out by toLocalFile, and cleanPath folds "."
// and "..", so "/a/b/../c.html" equals "/a/c.html".
bool SameLocalFile(const QUrl& a, const QUrl& b) {
    return a.isLocalFile() && b.isLocalFile() &&
           QDir::cleanPath(a.toLocalFile()) == QDir::cleanPath(b.toLocalFile());
}

} // namespace

// Null until initializeWebPanel. The widget is the panel's child and owns the layout and the view;
// a non-null webEngineView also serves as the mark that the panel has been built.
struct WebPanel::Ui {
    QWidget* widget = nullptr;
    QGridLayout* gridLayout = nullptr;
    QWebEngineView* webEngineView = nullptr;
};

WebPanel::WebPanel(FrameworkHostObject* host, QWidget* parent)
    : ZarnSDK::QzarnDockWidget(parent, Qt::WindowFlags()), host_(host), ui_(std::make_unique<Ui>()) {
    // As a child, the host object is deleted by the QObject base after the panel's own destructor
    // body. It may be null, so its uses are guarded.
    if (host_)
        host_->setParent(this);
}

WebPanel::~WebPanel() {
    // The flag is false when registration failed or when OnShutdown has already unregistered the
    // panel.
    if (shutdownRegistered_)
        UnRegisterNotification(&WebPanel::OnShutdown, this, NOTIFY_SYSTEM_SHUTDOWN);
    // The host object outlives this destructor body, while the check captures `this`; it has to be
    // dropped before the pages and the panel's members go.
    if (host_)
        host_->setCallerCheck(nullptr);
    // Pages go before the profile they were made on, and before the view and the channel they use.
    delete mainPage_.data();
    delete errorPage_.data();
    delete progressPage_.data();
    // Takes the layout, the view and the channel, which is the view's child, with it. Without
    // initializeWebPanel all these pointers are null, which delete accepts.
    delete ui_->widget;
    delete profile_.data();
}

void WebPanel::initializeWebPanel(const QString& title, int helpId) {
    // A second call changes nothing, so the notification, the connections and the script are not
    // set up twice.
    if (ui_->webEngineView)
        return;
    // The panel's form.
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("WebPanel"));
    resize(401, 720);
    setFloating(false);
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    ui_->widget = new QWidget(this);
    ui_->widget->setObjectName(QStringLiteral("widget"));
    ui_->gridLayout = new QGridLayout(ui_->widget);
    ui_->gridLayout->setObjectName(QStringLiteral("gridLayout"));
    ui_->gridLayout->setSpacing(6);
    ui_->gridLayout->setContentsMargins(11, 11, 11, 11);
    ui_->webEngineView = new QWebEngineView(ui_->widget);
    ui_->webEngineView->setObjectName(QStringLiteral("webEngineView"));
    ui_->gridLayout->addWidget(ui_->webEngineView, 0, 0, 1, 1);
    setWidget(ui_->widget);
    setWindowTitle(QCoreApplication::translate("WebPanel", "Korvell Quillan"));
    QMetaObject::connectSlotsByName(this);

    setWindowTitle(title);
    // The zoom factor belongs to the page, not to the view, so each page made below is given it as
    // well; otherwise the scale would jump when the view changes pages.
    const double zoom = ZarnSDK::GetUIScaleFactor(-1);
    ui_->webEngineView->setZoomFactor(zoom);
    ui_->webEngineView->setAcceptDrops(false);

    shutdownRegistered_ = RegisterNotification(&WebPanel::OnShutdown, this, NOTIFY_SYSTEM_SHUTDOWN) != 0;
    QtHelpers::DisableZarnAcceleratorsOnFocus(this, true);
    QtHelpers::SetWindowContextHelpId(this, helpId);

    if (host_) {
        connect(host_, &FrameworkHostObject::loadPanel, this, &WebPanel::reload);
        connect(host_, &FrameworkHostObject::loginStatusChanged, this, &WebPanel::reload);
        // Captures the bare `this`; the destructor clears the check before the panel goes.
        host_->setCallerCheck([this] { return pagesTrusted(); });
    }

    // qwebchannel.js defines the QWebChannel class that the panel's own script uses on its first
    // line, so it has to come first in the joined source.
    QString source;
    QFile channelScript(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (channelScript.open(QIODevice::ReadOnly))
        source = QString::fromLatin1(channelScript.readAll());
    source += getWebChannelInitializationJs();
    QWebEngineScript script;
    script.setName(QStringLiteral("webportalChannel"));
    script.setSourceCode(source);
    // The world of the page's own scripts, so that they see window.HostObject. It has to be the
    // same world as the one given to setWebChannel below.
    script.setWorldId(QWebEngineScript::MainWorld);
    // Runs ahead of the page's own scripts. HostObject itself appears somewhat later, once the
    // channel has connected and called back.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);

    // Nothing of the panel's browsing is kept on disk.
    profile_ = new QWebEngineProfile(this);
    // Inserted into the profile rather than a page, so both pages made on it get the script in
    // each document they load.
    profile_->scripts()->insert(script);
    // Switches off the engine's built-in error page, as the panel shows its own.
    profile_->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);

    // Belongs to the view. The registered name has to match the one the script looks up in
    // channel.objects.
    auto* channel = new QWebChannel(ui_->webEngineView);
    if (host_)
        channel->registerObject(QStringLiteral("realHostObject"), host_);

    mainPage_ = new QWebEnginePage(profile_, this);
    mainPage_->setZoomFactor(zoom);
    mainPage_->setWebChannel(channel, QWebEngineScript::MainWorld);
    // Only the main page reports here, so a failing error page does not start another round of
    // error handling.
    connect(mainPage_, &QWebEnginePage::loadFinished, this, &WebPanel::mainPageLoadFinished);
    errorPage_ = new QWebEnginePage(profile_, this);
    errorPage_->setZoomFactor(zoom);
    errorPage_->setWebChannel(channel, QWebEngineScript::MainWorld);
    // Made on the default profile and given no channel, this page gets neither the script nor the
    // host object; that is why pagesTrusted leaves it out.
    progressPage_ = new QWebEnginePage(QWebEngineProfile::defaultProfile(), this);
    progressPage_->setZoomFactor(zoom);
    // Loaded once, with the theme of this moment; reload merely shows it again.
    progressPage_->load(localPageUrl(progressPagePath(), themeScheme()));
}

QString WebPanel::themeScheme() const {
    const QZarnStyle* style = QZarnStyle::getInstance(true);
    // Theme 0 and a missing style both give "dark", any other theme "light".
    return style && style->theme() != 0 ? QStringLiteral("light") : QStringLiteral("dark");
}

QUrl WebPanel::buildLocalizedPanelURL() {
    QString url = getPanelUrl();
    // A local panel address wins over the server type: the alternate address is not asked for
    // then.
    if (url.startsWith(kLocalPrefix))
        return QUrl(url);
    if (CloudWebServiceHelper::getInstance().getServerType() == IWebServiceHelper::Alternate)
        url = getAlternatePanelUrl();
    return QUrl(appendUrlParameters(url, themeScheme(), LanguageFolder()));
}

QString WebPanel::appendUrlParameters(QString url, QString scheme, QString lang) {
    QUrl address(url, QUrl::TolerantMode);
    QUrlQuery query(address);
    // addQueryItem takes its text as already encoded, so a '&' in a value has to become "%26"
    // first or it would start a new parameter. With "light" and "en-US", "p?x=1#top" becomes
    // "p?x=1&scheme=light&lang=en-US#top". Parameters already present stay.
    query.addQueryItem(QStringLiteral("scheme"), QString::fromLatin1(QUrl::toPercentEncoding(scheme)));
    query.addQueryItem(QStringLiteral("lang"), QString::fromLatin1(QUrl::toPercentEncoding(lang)));
    address.setQuery(query);
    return address.toString(QUrl::FullyEncoded);
}

QUrl WebPanel::localPageUrl(const QString& path, const QString& scheme, const QString& lang,
                            const QString& err) {
    QUrl address = QUrl::fromLocalFile(path);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("scheme"), QString::fromLatin1(QUrl::toPercentEncoding(scheme)));
    // Null, not empty, decides: with the default arguments the address ends in "?scheme=dark",
    // while an empty but non-null `err` still adds both "lang" and "err".
    if (!err.isNull()) {
        query.addQueryItem(QStringLiteral("lang"), QString::fromLatin1(QUrl::toPercentEncoding(lang)));
        query.addQueryItem(QStringLiteral("err"), QString::fromLatin1(QUrl::toPercentEncoding(err)));
    }
    address.setQuery(query);
    return address;
}

QString WebPanel::errorPagePath() {
    return LocalPage("ErrorPage", "Error.html");
}

QString WebPanel::progressPagePath() {
    return LocalPage("ProgressPage", "Progress.html");
}

QString WebPanel::getAdditionalJsFunctions() {
    return QString();
}

QString WebPanel::getWebChannelInitializationJs() {
    // Calls over the channel are asynchronous, so each getter hands its result to a callback.
    // signIn stores the callback and connects the signal just once; a second signIn therefore
    // replaces the callback instead of having both called. The object literal is left open after
    // the comma of retryLoadPanel, so that the text of getAdditionalJsFunctions fits in before the
    // closing brackets.
    return QStringLiteral(R"(
new QWebChannel(qt.webChannelTransport, function(channel) {
    window.realHostObject = channel.objects.realHostObject;
    window.HostObject = {
        getOAuth2Token: function(tokenCallback) {
            window.realHostObject.getOAuth2Token(function(token) { tokenCallback(token); });
        },
        getUserId: function(userIdCallback) {
            window.realHostObject.getUserId(function(userId) { userIdCallback(userId); });
        },
        getIsLoggedIn: function(isLoggedInCallback) {
            window.realHostObject.getIsLoggedIn(function(loggedIn) { isLoggedInCallback(loggedIn); });
        },
        mkdir: function(path, mkdirCallback) {
            window.realHostObject.mkdir(path, function(made) { mkdirCallback(made); });
        },
        signIn: function(signInCallback) {
            window.HostObject.signInCallback = signInCallback;
            if (!window.HostObject.signInConnected) {
                window.HostObject.signInConnected = true;
                window.realHostObject.signedIn.connect(function(token) { window.HostObject.signInCallback(token); });
            }
            window.realHostObject.signIn();
        },
        launchBrowser: function(url, sign) { window.realHostObject.launchBrowser(url, sign); },
        launchHelp: function() { window.realHostObject.launchHelp(); },
        retryLoadPanel: function() { window.realHostObject.retryLoadPanel(); },
)") + getAdditionalJsFunctions() +
           QStringLiteral("   }; });");
}

QWebEnginePage* WebPanel::shownPage() const {
    return ui_->webEngineView ? ui_->webEngineView->page() : nullptr;
}

void WebPanel::reload() {
    if (!ui_->webEngineView || !mainPage_)
        return;
    // The pages are children of the panel, not of the view, so the view does not delete the page
    // it gives up and each can be shown again.
    ui_->webEngineView->setPage(progressPage_);
    // A local address is taken as typed, not through a URL, which would read '#' and '%'.
    const QString panel = getPanelUrl();
    if (panel.startsWith(kLocalPrefix))
        setupLocalPage(panel);
    else
        mainPage_->setUrl(buildLocalizedPanelURL());
}

void WebPanel::setupLocalPage(const QString& address) {
    const QString path = LocalPathOf(address);
    QFile file(path);
    // The failure is signalled from the event loop, not from within this call. reloadSynchronous
    // calls reload before it enters its loop, and a quit that came before exec would be lost,
    // leaving it to wait for the timeout.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // A panel file that is not there fails as a page that does not load.
        QTimer::singleShot(0, mainPage_, [page = mainPage_] {
            if (page)
                Q_EMIT page->loadFinished(false);
        });
        return;
    }
    QTextStream stream(&file);
    const QString html = stream.readAll();
    ui_->webEngineView->setEnabled(false);
    // The base address lets relative links resolve against the file's folder. fromLocalFile
    // encodes a '#' or '%' in the name, so it stays part of the path.
    mainPage_->setHtml(html, QUrl::fromLocalFile(path));
    ui_->webEngineView->setEnabled(true);
}

void WebPanel::mainPageLoadFinished(bool success) {
    if (!ui_->webEngineView)
        return;
    if (success) {
        ui_->webEngineView->setPage(mainPage_);
        return;
    }
    const QString code =
        isOffline() ? QStringLiteral("InternetDisconnected") : QStringLiteral("ServerNotAvailable");
    ui_->webEngineView->setPage(errorPage_);
    // Loaded anew on each failure, since the cause, theme and language may differ from last time.
    errorPage_->load(localPageUrl(errorPagePath(), themeScheme(), LanguageFolder(), code));
}

// Runs a local event loop that four signals can end. A failed load gives false; a good load
// without a valid login gives true at once; with a valid login the loop goes on until signedIn
// gives true or the timeout sets the result back to false. The loop is the context of the
// connections, so they end with it and the captured locals are not used afterwards.
bool WebPanel::reloadSynchronous(int timeoutMs) {
    if (!mainPage_ || !host_)
        return false;
    // The panel can be destroyed while the loop runs, so after exec only this pointer and the
    // locals may be touched.
    QPointer<WebPanel> self(this);
    bool result = false;
    QEventLoop loop;
    connect(host_, &FrameworkHostObject::signedIn, &loop, [&] {
        result = true;
        loop.quit();
    });
    connect(mainPage_, &QWebEnginePage::loadFinished, &loop, [&](bool ok) {
        result = ok;
        if (!ok || !host_->getIsLoginValid())
            loop.quit();
    });
    connect(this, &QObject::destroyed, &loop, [&] {
        result = false;
        loop.quit();
    });
    QTimer timeout;
    timeout.setSingleShot(true);
    connect(&timeout, &QTimer::timeout, &loop, [&] {
        result = false;
        loop.quit();
    });
    // The timer and all connections are in place before reload, so no signal is missed and the
    // time reload takes counts too.
    timeout.start(timeoutMs);
    reload();
    loop.exec();
    return self && result;
}

void WebPanel::doShow() {
    // Starting the load first means the panel comes up with the progress page, not with what it
    // showed before.
    reload();
    show();
    raise();
}

bool WebPanel::isInstanceVisible() const {
    return isVisible();
}

bool WebPanel::pagesTrusted() {
    const auto mainTrusted = [&] {
        const QUrl at = mainPage_ ? mainPage_->url() : QUrl();
        // An empty address means that nothing has been loaded into the page yet.
        if (at.isEmpty())
            return true;
        const QString panel = getPanelUrl();
        if (panel.startsWith(kLocalPrefix))
            return SameLocalFile(at, QUrl::fromLocalFile(LocalPathOf(panel)));
        // Either server's origin is accepted, whichever server type is set at the moment. Only the
        // origin counts, so the page may move to other paths on that server.
        return SameOrigin(at, QUrl(panel, QUrl::TolerantMode)) ||
               SameOrigin(at, QUrl(getAlternatePanelUrl(), QUrl::TolerantMode));
    };
    const auto errorTrusted = [&] {
        const QUrl at = errorPage_ ? errorPage_->url() : QUrl();
        // The error page's query with theme, language and cause does not matter, as SameLocalFile
        // compares paths alone.
        return at.isEmpty() || SameLocalFile(at, QUrl::fromLocalFile(errorPagePath()));
    };
    return mainTrusted() && errorTrusted();
}

void WebPanel::OnShutdown(void* param, NotifyInfo*) {
    auto* panel = static_cast<WebPanel*>(param);
    // Unregisters here and clears the flag, so that the destructor does not do it a second time.
    UnRegisterNotification(&WebPanel::OnShutdown, panel, NOTIFY_SYSTEM_SHUTDOWN);
    panel->shutdownRegistered_ = false;
    if (panel->isVisible())
        panel->hide();
}

} // namespace webportal
