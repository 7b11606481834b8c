// The account service over the host's cloud account and the identity library's events.

#include "platform/KrvlIdentitySDK/krvl_identity_sdk.h"
#include "platform/win/services/wininet.h"
#include "platform/zarnutil/testing/stand_in_state.h"
#include "platform/zkernel/skyway.h"
#include "services/webportal/cloud_web_service_helper.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;
using webportal::CloudWebServiceHelper;
using webportal::IWebServiceHelper;

// The identity library's state file and its call log, in the test's working folder.
class IdentityState {
public:
    // Has to be made before the service: the service registers with the library when it is
    // created, and the library finds this state through the environment variable set here.
    explicit IdentityState(const std::string& state) {
        path_ = std::filesystem::current_path() / ("identity_" + std::to_string(::getpid()) + ".json");
        std::ofstream(path_, std::ios::trunc) << state;
        // The log is only added to, so one left by an earlier process with the same id would spoil
        // the expected calls.
        std::filesystem::remove(path_.string() + ".calls");
        ::setenv("KRVL_IDENTITY_STATE", path_.c_str(), 1);
    }
    ~IdentityState() {
        std::filesystem::remove(path_);
        std::filesystem::remove(path_.string() + ".calls");
    }
    std::vector<std::string> Calls() const { return zarn_testing::RecordedCalls(path_); }

private:
    std::filesystem::path path_;
};

// Starts each test with a default account and an empty call list, and ends it by destroying the
// service, so the next getInstance() makes and registers a new one.
class AccountService : public ::testing::Test {
protected:
    void SetUp() override {
        HostKorvellSkyway().SetAccount({});
        HostKorvellSkyway().ClearCalls();
    }
    void TearDown() override {
        CloudWebServiceHelper::destroyInstance();
        // A test may have installed a local account object that is gone once its body ends;
        // nothing may point at it afterwards.
        SetKorvellSkywayInterface(nullptr);
    }
};

TEST_F(AccountService, ForwardsToTheHostsAccount) {
    KorvellSkyway::Account account;
    account.loggedIn = true;
    account.valid = true;
    account.userName = u"Ada";
    account.userId = u"u-1";
    account.email = u"ada@example.org";
    // A letter outside ASCII shows that the host's UTF-16 text reaches QString unharmed.
    account.token = u"tok\u00E9n";
    HostKorvellSkyway().SetAccount(account);
    CloudWebServiceHelper& service = CloudWebServiceHelper::getInstance();
    EXPECT_EQ(webportal::getWebServiceHelperInstance(), static_cast<IWebServiceHelper*>(&service));
    EXPECT_EQ(&CloudWebServiceHelper::getInstance(), &service);
    EXPECT_TRUE(service.IsLoggedIn());
    EXPECT_TRUE(service.IsLoginValid());
    EXPECT_EQ(service.GetLoginUserName(), "Ada");
    EXPECT_EQ(service.GetUserId(), "u-1");
    EXPECT_EQ(service.GetUserEmail(), "ada@example.org");
    EXPECT_EQ(service.GetOAuth2AccessToken(), QString::fromUtf8("tok\u00E9n"));
    // SetUp emptied the call list, so the first entry comes from making the service.
    EXPECT_EQ(HostKorvellSkyway().Calls().front(), "RefreshSession"); // once, when made
    EXPECT_TRUE(service.LogOut());
    EXPECT_FALSE(service.IsLoggedIn());

    // Not logged in: LogOut answers false without asking the host.
    HostKorvellSkyway().ClearCalls();
    EXPECT_FALSE(service.LogOut());
    EXPECT_THAT(HostKorvellSkyway().Calls(), Not(Contains("LogOut")));
    // LogIn changes the host's account too, so the next IsLoggedIn() is true again.
    EXPECT_TRUE(service.LogIn());
    EXPECT_TRUE(service.IsLoggedIn());
}

TEST_F(AccountService, ServerTypesAndOtherAccountObjects) {
    CloudWebServiceHelper& service = CloudWebServiceHelper::getInstance();
    // Values without a type of their own, such as 3, 7 and -1, become Other. The same service
    // answers every case, so it has to ask for the environment each time and must not keep the
    // first answer.
    const std::pair<int, IWebServiceHelper::Server_Type> cases[] = {
        {0, IWebServiceHelper::Production}, {1, IWebServiceHelper::Alternate},
        {2, IWebServiceHelper::Staging},    {3, IWebServiceHelper::Other},
        {7, IWebServiceHelper::Other},      {-1, IWebServiceHelper::Other},
    };
    for (const auto& [environment, type] : cases) {
        KorvellSkyway::Account account;
        account.serverEnvironment = environment;
        HostKorvellSkyway().SetAccount(account);
        EXPECT_EQ(service.getServerType(), type) << environment;
    }
    // An account interface of another kind has no e-mail, token or environment to give.
    class Plain : public IKorvellSkyway {
        bool IsLoggedIn() override { return true; }
        bool IsLoginValid() override { return true; }
        bool LogIn() override { return true; }
        bool LogOut() override { return true; }
        WStr GetLoginUserName() override { return u"plain"; }
        WStr GetUserId() override { return u"p"; }
        void RefreshSession() override {}
    } plain;
    // Swapped in while the service exists: the answers below show that it looks the interface up
    // on each call. "p" is the id of the new object.
    SetKorvellSkywayInterface(&plain);
    EXPECT_EQ(service.GetUserEmail(), "");
    EXPECT_EQ(service.GetOAuth2AccessToken(), "");
    EXPECT_EQ(service.getServerType(), IWebServiceHelper::Other);
    EXPECT_EQ(service.GetUserId(), "p");
    EXPECT_EQ(CloudWebServiceHelper::GetResourceString(5), ""); // the library has no texts of its own
}

TEST(Connectivity, OnlyAConfiguredConnectionCountsAsOnline) {
    // The third value is the expected isOffline(). A LAN flag alone, the offline flag alone or no
    // flag counts as offline; a modem, a proxy or the configured flag counts as online, as does a
    // LAN with RAS installed. A failed call is offline even with the configured flag set.
    const std::tuple<bool, DWORD, bool> cases[] = {
        {true, INTERNET_CONNECTION_LAN, true},
        {true, INTERNET_CONNECTION_LAN | INTERNET_RAS_INSTALLED, false},
        {true, INTERNET_CONNECTION_MODEM, false},
        {true, INTERNET_CONNECTION_PROXY, false},
        {true, INTERNET_CONNECTION_CONFIGURED, false},
        {true, INTERNET_CONNECTION_OFFLINE, true},
        {true, 0, true},
        {false, INTERNET_CONNECTION_CONFIGURED, true}, // the call failed
    };
    for (const auto& [connected, flags, offline] : cases) {
        ZarnSDK::Win::SetInternetConnectedState(connected, flags);
        EXPECT_EQ(webportal::isOffline(), offline) << connected << " " << flags;
    }
    // The state is shared by the process, so a connected one is left for whatever runs next.
    ZarnSDK::Win::SetInternetConnectedState(true, INTERNET_CONNECTION_LAN | INTERNET_CONNECTION_CONFIGURED);
}

// Counts the signals, which arrive on the identity library's thread.
struct Signals {
    std::atomic<int> in{0}, out{0};
    void Watch(CloudWebServiceHelper& s) {
        // No receiver object is given, so the lambda runs directly on the thread that emits, hence
        // the atomic counters. It also holds `this`, so no event may come once this object is gone
        // while the service lives.
        QObject::connect(&s, &CloudWebServiceHelper::onLoggedIn, [this] { ++in; });
        QObject::connect(&s, &CloudWebServiceHelper::onLoggedOut, [this] { ++out; });
    }
};

TEST_F(AccountService, IdentityEventsBecomeSignals) {
    IdentityState identity("{}");
    Signals seen;
    seen.Watch(CloudWebServiceHelper::getInstance());
    // Each pair is an event and its status. Only status 1000 counts as a success: event 0 with it
    // comes twice, giving two logins, and event 1 once, giving one logout. The pairs {0, 999}, {1,
    // 1} and {2, 1000} give no signal.
    const std::pair<int, int> events[] = {{0, 1000}, {0, 999}, {1, 1000}, {1, 1}, {2, 1000}, {0, 1000}};
    for (const auto& [event, status] : events) {
        idsdk_standin_send_event(event, status);
        idsdk_standin_wait_events();
    }
    EXPECT_EQ(seen.in.load(), 2);
    EXPECT_EQ(seen.out.load(), 1);
}

TEST_F(AccountService, AnEventOnTheAskingThreadReachesReceiversThatAskAgain) {
    // The library completes a sign-in inside the caller's call: the event comes on that thread, and its
    // receiver (a panel reloading) asks for the instance and its account again.
    IdentityState identity("{}");
    CloudWebServiceHelper& service = CloudWebServiceHelper::getInstance();
    std::atomic<int> asked{0};
    // The direct connection makes the receiver run inside the event's delivery. The default kind
    // would queue it to the service's thread, as the event comes on another one, and the test
    // would prove nothing.
    QObject::connect(
        &service, &CloudWebServiceHelper::onLoggedIn, &service,
        [&] {
            // Would block here if the delivery of the event still held the lock that getInstance()
            // takes.
            CloudWebServiceHelper::getInstance().getServerType();
            ++asked;
        },
        Qt::DirectConnection);
    // The promise allows a wait with a time limit; joining a stuck thread would wait forever.
    std::promise<void> sent;
    std::thread caller([&] {
        idsdk_standin_send_event_here(IDSDK_EVENT_LOGIN, IDSDK_STATUS_SUCCESS);
        sent.set_value();
    });
    if (sent.get_future().wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "the event's receiver waits for the instance forever";
        std::_Exit(1); // the stuck thread holds the instance's lock: nothing further can end
    }
    caller.join();
    EXPECT_EQ(asked.load(), 1);
}

TEST_F(AccountService, EventsNeverMakeTheInstance) {
    // An event while the instance is being made, and one under way when it is gone.
    IdentityState identity(R"({"whileAdding": [{"event": 0, "status": 1000}],
                               "afterRemove": [{"event": 1, "status": 1000, "delayMs": 20}]})");
    CloudWebServiceHelper::getInstance();
    CloudWebServiceHelper::destroyInstance();
    idsdk_standin_wait_events();
    // Both events were delivered, the second after "remove". Had its receiver called
    // getInstance(), a second "add" would follow.
    EXPECT_THAT(identity.Calls(), ElementsAre("add", "delivered 0 1000", "remove", "delivered 1 1000"));
    // With the instance gone nothing is registered, and nothing made it again.
    idsdk_standin_send_event(0, 1000);
    idsdk_standin_wait_events();
    // Still the four entries from above: the event was delivered to nobody and caused no new
    // "add".
    EXPECT_EQ(identity.Calls().size(), 4u);
}

} // namespace
