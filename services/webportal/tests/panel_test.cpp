// The cloud panel in the real web engine, offscreen. Each test runs in a process of its own.

#include "platform/KrvlIdentitySDK/krvl_identity_sdk.h"
#include "platform/ZarnQtBridge/qzarnstyle.h"
#include "platform/ZarnQtBridge/tests/qt_test_app.h"
#include "platform/win/services/wininet.h"
#include "platform/zkernel/coreinterfaces.h"
#include "platform/zkernel/inode.h"
#include "platform/zkernel/notify.h"
#include "platform/zkernel/skyway.h"
#include "services/webportal/cloud_web_service_helper.h"
#include "services/webportal/tests/panel_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using webportal::WebPanel;
using webportal_test::HostFolder;
using webportal_test::HttpServer;
using webportal_test::TestPanel;
using webportal_test::WaitFor;
using webportal_test::WaitForReports;

// What the desktop was asked to open.
class Opened : public QObject {
    Q_OBJECT
public:
    // toString() gives the readable form of an address, so a blank shows as a blank and not as
    // "%20".
    QStringList urls;
    // QDesktopServices calls its handler by name through the meta-object, so this has to stay
    // invokable and keep the name given to setUrlHandler.
    Q_INVOKABLE void open(const QUrl& url) { urls << url.toString(); }
};

// Gives each test a host whose account is logged in but whose login is not valid, so a request for
// the user id has to sign in first. Tests change the account through SetAccount, then make a panel
// with Make() and load it themselves. The host folder is a member, so it is set up before the
// constructor's body and outlives the panel, which the destructor's body deletes.
class Panel : public ::testing::Test {
protected:
    Panel() {
        zarnqt_test::EnsureHost();
        KorvellSkyway::Account account;
        account.loggedIn = true;
        account.valid = false;
        account.userId = u"u-1";
        account.token = u"tok";
        HostKorvellSkyway().SetAccount(account);
        HostKorvellSkyway().ClearCalls();
    }
    ~Panel() override {
        // Null when the test made no panel here or has deleted it already; deleting null does
        // nothing. The panel goes before the service it listens to.
        delete panel_.data();
        webportal::CloudWebServiceHelper::destroyInstance();
        // The connection state belongs to the whole process and ErrorPageNamesTheCause changes it,
        // so it is set again here.
        ZarnSDK::Win::SetInternetConnectedState(true, 0x42);
    }
    // Makes and initialises the panel but loads nothing: the caller still has to call reload() or
    // doShow(). Without an alternate address both are the same, so the account's server type makes
    // no difference. The previous panel is not deleted here, so a test that wants a second one
    // deletes the first itself.
    TestPanel& Make(const QString& url, const QString& alternate = QString()) {
        panel_ = new TestPanel;
        panel_->panelUrl = url;
        panel_->alternateUrl = alternate.isNull() ? url : alternate;
        panel_->initializeWebPanel(QStringLiteral("Cloud"), 77);
        return *panel_;
    }
    QStringList Reports() const { return panel_->host()->reports; }
    // The reports as std::string, which gmock's HasSubstr can search.
    std::vector<std::string> ReportTexts() const {
        std::vector<std::string> texts;
        for (const auto& r : Reports())
            texts.push_back(r.toStdString());
        return texts;
    }

    HostFolder host_;
    QPointer<TestPanel> panel_;
};

TEST_F(Panel, PagesFromAFileAndFromAServerGetTheToken) {
    // A local panel typed as a path after "file://": '#' and '%' are parts of its names, not a
    // fragment or an escape.
    const auto file = host_.Copy("local.html", "pages/a #b%20c/local panel.html");
    TestPanel& panel = Make(QStringLiteral("file://") + QString::fromStdString(file.string()));
    panel.reload();
    // reload() puts the progress page up at once; the panel's own page takes its place after
    // loading.
    EXPECT_EQ(panel.shownPage(), panel.progressPage());
    ASSERT_TRUE(WaitForReports(panel, 1));
    // The page reports its path in encoded form: "a #b%20c" has to arrive as "a%20%23b%2520c",
    // with the '%' of the name itself encoded. Had the '#' begun a fragment, the path would end
    // there.
    EXPECT_EQ(Reports()[0],
              "local " + QUrl::fromLocalFile(QString::fromStdString(file.string())).path(QUrl::FullyEncoded) +
                  " token=tok user=u-1");
    // The page's script can report before the panel has swapped pages, so the swap is waited for.
    EXPECT_TRUE(WaitFor([&] { return panel.shownPage() == panel.mainPage(); }));

    HttpServer server;
    ASSERT_NE(server.Port(), 0);
    panel.panelUrl = server.Url("panel.html");
    panel.reload();
    // Reports add up over reloads, so the count to wait for is the total since the panel was made.
    ASSERT_TRUE(WaitForReports(panel, 2));
    EXPECT_EQ(Reports()[1], "panel ?scheme=dark&lang=en-US token=tok user=u-1");
    EXPECT_EQ(panel.shownPage(), panel.mainPage());
    // getUserId with a login that is not valid asks the host to sign in first.
    EXPECT_THAT(HostKorvellSkyway().Calls(), Contains("LogIn"));
}

TEST_F(Panel, ASecondOriginGetsNoToken) {
    HttpServer server;
    ASSERT_NE(server.Port(), 0);
    TestPanel& panel = Make(server.Url("navigate.html"));
    KorvellSkyway::Account account = HostKorvellSkyway().GetAccount();
    // With a valid login a permitted signIn() emits signedIn straight away, so the check below for
    // no "signed in" report does not depend on whether a sign-in could succeed.
    account.valid = true;
    HostKorvellSkyway().SetAccount(account);
    panel.reload();
    ASSERT_TRUE(WaitForReports(panel, 3));
    EXPECT_EQ(Reports()[0], "navigate token=tok user=u-1");
    // The account has a token, as the first report shows, so the empty values come from
    // callerTrusted() refusing the page on localhost.
    EXPECT_EQ(Reports()[1], "other token= user=");
    EXPECT_EQ(Reports()[2], "other loggedIn=true"); // not a secret
    EXPECT_EQ(panel.mainPage()->url().host(), "localhost");
    // Lets a report that is already under way arrive before its absence is checked.
    QCoreApplication::processEvents();
    EXPECT_THAT(ReportTexts(), Not(Contains(HasSubstr("signed in"))));

    // The alternate address (server type 1) is the panel's own too.
    account.serverEnvironment = 1;
    HostKorvellSkyway().SetAccount(account);
    // The main address leads to no page, so the fourth report can only come from the alternate
    // one. That is on localhost, the origin refused above, and gets the token now because it is
    // one of the panel's addresses.
    panel.panelUrl = server.Url("nothing-here.html");
    panel.alternateUrl = server.Url("panel.html", true);
    panel.reload();
    ASSERT_TRUE(WaitForReports(panel, 4));
    EXPECT_EQ(Reports()[3], "panel ?scheme=dark&lang=en-US token=tok user=u-1");
}

TEST_F(Panel, ErrorPageNamesTheCause) {
    TestPanel& panel =
        Make(QStringLiteral("http://127.0.0.1:%1/panel.html").arg(webportal_test::ClosedPort()));
    panel.reload();
    ASSERT_TRUE(WaitForReports(panel, 1));
    // The cause is passed to the error page in its query, after the scheme and the language. This
    // local page gets the token and the user id as well.
    EXPECT_EQ(Reports()[0], "error ?scheme=dark&lang=en-US&err=ServerNotAvailable token=tok user=u-1");
    EXPECT_EQ(panel.shownPage(), panel.errorPage());

    ZarnSDK::Win::SetInternetConnectedState(true, INTERNET_CONNECTION_LAN); // a LAN alone is offline
    QZarnStyle::getInstance(true)->setTheme(1);
    // retryLoadPanel() only emits loadPanel; the second report shows that the panel answers the
    // signal by loading again.
    panel.host()->retryLoadPanel();
    ASSERT_TRUE(WaitForReports(panel, 2));
    // The theme is shared by the process, so it is set back at once; the report already holds the
    // scheme it was loaded with.
    QZarnStyle::getInstance(true)->setTheme(0);
    EXPECT_EQ(Reports()[1], "error ?scheme=light&lang=en-US&err=InternetDisconnected token=tok user=u-1");

    // A local panel file that is not there fails the same way.
    panel.panelUrl =
        QUrl::fromLocalFile(QString::fromStdString((host_.Path() / "no such.html").string())).toString();
    panel.reload();
    ASSERT_TRUE(WaitForReports(panel, 3));
    // The connection still counts as offline from the step above, so that is the cause named and
    // not the missing file.
    EXPECT_THAT(Reports()[2].toStdString(), HasSubstr("err=InternetDisconnected"));
}

TEST_F(Panel, IdentityEventsFromAThreadReload) {
    HttpServer server;
    TestPanel& panel = Make(server.Url("panel.html"));
    panel.reload();
    ASSERT_TRUE(WaitForReports(panel, 1));
    // The next check is that nothing changes, which needs a settled start: a reload would bring
    // the progress page back.
    ASSERT_TRUE(WaitFor([&] { return panel.shownPage() == panel.mainPage(); }));

    idsdk_standin_send_event(IDSDK_EVENT_LOGIN, 999); // not a success: nothing
    idsdk_standin_wait_events();
    // The event comes from another thread, so the panel's reaction waits in this thread's queue.
    // Without this turn of the loop the check would pass before a wrong reload could begin.
    QCoreApplication::processEvents();
    EXPECT_EQ(panel.shownPage(), panel.mainPage());

    idsdk_standin_send_event(IDSDK_EVENT_LOGIN, IDSDK_STATUS_SUCCESS);
    idsdk_standin_wait_events();
    ASSERT_TRUE(WaitForReports(panel, 2));
    idsdk_standin_send_event(IDSDK_EVENT_LOGOUT, IDSDK_STATUS_SUCCESS);
    idsdk_standin_wait_events();
    ASSERT_TRUE(WaitForReports(panel, 3));
}

// reloadSynchronous() answers true when the page has loaded and either the login is not valid or
// the page signs in. It answers false when the time runs out, the load fails or the panel is
// deleted during the wait. The steps below go through these cases in turn.
TEST_F(Panel, ReloadSynchronous) {
    HttpServer server;
    // The page asks for the user id, which signs in when it can: here it cannot, so the login stays
    // invalid however the page's script and the end of its load interleave.
    KorvellSkyway::Account account = HostKorvellSkyway().GetAccount();
    account.logInSucceeds = false;
    HostKorvellSkyway().SetAccount(account);
    TestPanel& panel = Make(server.Url("panel.html"));
    EXPECT_TRUE(panel.reloadSynchronous(20000)) << "loaded, the login not valid: at once";

    account.logInSucceeds = true;
    account.valid = true;
    HostKorvellSkyway().SetAccount(account);
    panel.panelUrl = server.Url("signin.html");
    EXPECT_TRUE(panel.reloadSynchronous(20000)) << "loaded and signed in";
    EXPECT_TRUE(WaitFor([&] { return Reports().contains("signed in tok"); })); // the page's callback

    panel.panelUrl = server.Url("panel.html");
    // This case uses up its whole time limit, so the limit is short.
    EXPECT_FALSE(panel.reloadSynchronous(1500)) << "a valid login, and the page never signs in";

    panel.panelUrl = QStringLiteral("http://127.0.0.1:%1/").arg(webportal_test::ClosedPort());
    EXPECT_FALSE(panel.reloadSynchronous(20000)) << "the load failed";

    // The panel goes while the host waits: nothing of it is touched afterwards.
    panel.panelUrl = server.Url("panel.html");
    // The timer fires inside the event loop that reloadSynchronous() runs, so the panel is deleted
    // in the middle of its own call. From then on the reference `panel` dangles and only the
    // QPointer may be asked.
    QTimer::singleShot(100, [this] { delete panel_.data(); });
    EXPECT_FALSE(panel.reloadSynchronous(20000));
    EXPECT_TRUE(panel_.isNull());
    BroadcastNotification(NOTIFY_SYSTEM_SHUTDOWN); // its shutdown callback went with it
}

TEST_F(Panel, OnlyWebAddressesReachTheBrowser) {
    Opened opened;
    // Schemes that must be refused get a handler too: an address let through by mistake is then
    // recorded instead of being opened on the desktop.
    for (const char* scheme : {"http", "https", "file", "javascript", "mailto", "ftp", "data"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &opened, "open");
    HttpServer server;
    TestPanel& panel = Make(server.Url("browser.html"));
    panel.reload();
    ASSERT_TRUE(WaitForReports(panel, 1));
    EXPECT_EQ(opened.urls, QStringList{"https://cloud.example.org/help page?a=1#top"});
    // 4242 is the topic of TestHostObject, so launchHelp() asked the subclass and not the base,
    // which answers 0.
    EXPECT_THAT(IHelpSystem::GetInstance()->ShownTopics(), Contains(WStr(u"4242")));

    opened.urls.clear();
    auto* host = panel.host();
    // Calls the host object directly, without a page. Two of the ten addresses pass; the others
    // have another scheme, no host or no content.
    for (const char* url : {"http://example.org/", "HTTPS://Example.org/x", "https:relative",
                            "http:///nohost", "mailto:a@example.org", "ftp://example.org/",
                            "file:///etc/passwd", "data:text/html,x", "javascript:alert(1)", ""})
        host->launchBrowser(QString::fromLatin1(url), false);
    // The second address comes back with scheme and host in lower case.
    EXPECT_EQ(opened.urls, (QStringList{"http://example.org/", "https://example.org/x"}));
    // The handlers hold for the whole process and point at a local object, so they are taken back
    // before it goes.
    for (const char* scheme : {"http", "https", "file", "javascript", "mailto", "ftp", "data"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

TEST_F(Panel, DestroyedFirstAndShutDown) {
    HttpServer server;
    TestPanel& first = Make(server.Url("panel.html"));
    // No reload() is needed here: showing the panel loads its page, as the report below proves.
    first.doShow();
    EXPECT_TRUE(first.isInstanceVisible());
    ASSERT_TRUE(WaitForReports(first, 1));
    // The shutdown hides the panel and takes its callback back.
    BroadcastNotification(NOTIFY_SYSTEM_SHUTDOWN);
    EXPECT_FALSE(first.isInstanceVisible());
    first.doShow();
    BroadcastNotification(NOTIFY_SYSTEM_SHUTDOWN);
    // The first shutdown took the callback back, so the second one no longer hides the panel.
    EXPECT_TRUE(first.isInstanceVisible());

    // The panel goes before the service and the host's shutdown; events after it find nothing of it.
    delete panel_.data();
    idsdk_standin_send_event(IDSDK_EVENT_LOGIN, IDSDK_STATUS_SUCCESS);
    idsdk_standin_wait_events();
    QCoreApplication::processEvents();
    TestPanel& second = Make(server.Url("panel.html"));
    second.reload();
    ASSERT_TRUE(WaitForReports(second, 1));
    delete panel_.data();
    // The fixture's destructor calls destroyInstance() again, so it has to bear being called with
    // no instance left.
    webportal::CloudWebServiceHelper::destroyInstance();
    BroadcastNotification(NOTIFY_SYSTEM_SHUTDOWN);
    QCoreApplication::processEvents();
}

TEST_F(Panel, Addresses) {
    // A local object and not panel_, so the fixture's destructor has nothing of it to delete.
    TestPanel panel; // not initialised: only its addresses
    struct Case {
        const char* url;
        const char* scheme;
        const char* lang;
        const char* result;
    };
    // The parameters join an existing query with '&' and go before a fragment: "panel#start"
    // becomes "panel?scheme=dark&lang=en-US#start". In an existing query "%41" turns into "A", but
    // "%26" stays, since a bare '&' would split the value. Added values are encoded whole, so
    // "dark&evil=1" remains one value, "dark%26evil%3D1".
    const Case cases[] = {
        {"https://cloud.example.org/panel", "dark", "en-US",
         "https://cloud.example.org/panel?scheme=dark&lang=en-US"},
        {"https://cloud.example.org/panel?a=1", "light", "en-US",
         "https://cloud.example.org/panel?a=1&scheme=light&lang=en-US"},
        {"https://cloud.example.org/panel#start", "dark", "en-US",
         "https://cloud.example.org/panel?scheme=dark&lang=en-US#start"},
        {"https://cloud.example.org/my panel?q=a b", "dark", "en-US",
         "https://cloud.example.org/my%20panel?q=a%20b&scheme=dark&lang=en-US"},
        {"https://cloud.example.org/p?x=%41%26", "dark", "en-US",
         "https://cloud.example.org/p?x=A%26&scheme=dark&lang=en-US"},
        {"https://cloud.example.org/p", "dark&evil=1", "en#US",
         "https://cloud.example.org/p?scheme=dark%26evil%3D1&lang=en%23US"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(panel.appendUrlParameters(c.url, c.scheme, c.lang).toStdString(), c.result);
    }

    // The server type picks the address; a local address stays as it is.
    panel.panelUrl = "https://cloud.example.org/panel";
    panel.alternateUrl = "https://staging.example.org/panel";
    // Only type 1 takes the alternate address; 0, 2 and the unknown 7 all take the main one.
    for (const auto& [environment, base] :
         std::initializer_list<std::pair<int, const char*>>{{0, "https://cloud.example.org/panel"},
                                                            {1, "https://staging.example.org/panel"},
                                                            {2, "https://cloud.example.org/panel"},
                                                            {7, "https://cloud.example.org/panel"}}) {
        KorvellSkyway::Account account;
        account.serverEnvironment = environment;
        HostKorvellSkyway().SetAccount(account);
        EXPECT_EQ(panel.buildLocalizedPanelURL().toString().toStdString(),
                  std::string(base) + "?scheme=dark&lang=en-US");
    }
    panel.panelUrl = "file:///opt/pages/panel.html";
    EXPECT_EQ(panel.buildLocalizedPanelURL().toString(), "file:///opt/pages/panel.html");

    // Local pages: the path comes back whole, the parameters in the query.
    const QString path = "/opt/my pages/#1 100% /Error.html";
    // The path is a file name and not an address: read as an address, its '#' would start a
    // fragment and cut the path short.
    const QUrl error = WebPanel::localPageUrl(path, "dark", "en-US", "ServerNotAvailable");
    EXPECT_EQ(error.toLocalFile(), path);
    EXPECT_EQ(QUrlQuery(error).queryItemValue("err"), "ServerNotAvailable");
    EXPECT_EQ(QUrlQuery(error).queryItemValue("lang"), "en-US");
    // With no language and no cause given, those parameters are left out rather than added empty.
    const QUrl progress = WebPanel::localPageUrl(path, "light");
    EXPECT_EQ(progress.toLocalFile(), path);
    EXPECT_EQ(progress.query(), "scheme=light");
    // The error page is looked for below APP_MAIN_DIR, which the fixture's HostFolder has set to
    // its own folder.
    EXPECT_EQ(WebPanel::errorPagePath().toStdString(),
              (host_.Path() / "webportal/Html/ErrorPage/Error.html").string());
}

} // namespace

#include "panel_test.moc"
