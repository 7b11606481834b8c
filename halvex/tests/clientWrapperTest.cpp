/*
 * Checks the C++ wrappers over the hub's C interface against a fake hub whose call log shows what
 * a wrapper asked for. Much of it is about ownership: an AppLink that owns its id removes the
 * callbacks registered through it and then stops the link when it is destroyed or given another
 * id, while a copy or a non-owning link leaves the hub alone. These tests clear the log, let a
 * scope end or assign a new id, and compare the calls that followed. The rest covers text buffers,
 * application lookup, environments, starting, callback holders and initialization tokens.
 */
#include "halvex/include/halvexClient.h"

#include "halvex/tests/fakeHubLayers.h"
#include "halvex/tests/testSupport.h"

#include <gtest/gtest.h>

using namespace halvex_test;
using namespace HalvexClient;

namespace {

class ClientWrappers : public ::testing::Test {
protected:
    FakeHub hub;
};

TEST_F(ClientWrappers, DefaultAndCopiedLinksOwnNothing) {
    {
        AppLink none;
        EXPECT_EQ(none.id(), -1);
        EXPECT_FALSE(none.isOwned());
    }
    // The fake numbers links from 1, so the ids used with adopt and the constructor follow the
    // order of these calls.
    hub.links.addLink();
    {
        AppLink owner;
        owner.adopt(1);
        EXPECT_TRUE(owner.isOwned());
        owner.addEventCallback(nullptr, noop::event);
        hub.log.clear();
        {
            AppLink copy(owner);
            EXPECT_FALSE(copy.isOwned());
            EXPECT_EQ(copy.id(), 1);
        }
        // The copy has been destroyed by now. It shared id 1 with the owner, so a stop here would
        // have ended a link that is still in use.
        EXPECT_EQ(hub.log.calls(), std::vector<std::string>{});
        hub.log.clear();
    }
    // Callbacks have to go before the stop, while the link still exists to remove them from.
    EXPECT_EQ(hub.log.calls(), (std::vector<std::string>{"removeEventCallback 1", "stop 1"}));
}

TEST_F(ClientWrappers, OwningLinkRemovesWhatItRegisteredThenStops) {
    hub.links.addLink();
    int a = 0, b = 0;
    {
        AppLink link(1);
        link.setOwned(true);
        link.addEventCallback(&a, noop::event);
        link.addMessageCallback(&a, noop::message);
        link.addEventCallback(&b, noop::otherEvent);
        link.addEventCallback(&a, noop::event); // tracked once
        hub.log.clear();
    }
    // Two event removals for three event registrations, since the repeated pair counts once. The
    // message callback goes first although an event callback was registered before it.
    EXPECT_EQ(hub.log.calls(), (std::vector<std::string>{"removeMessageCallback 1", "removeEventCallback 1",
                                                         "removeEventCallback 1", "stop 1"}));
}

TEST_F(ClientWrappers, NotOwningAnyMoreForgetsTheTrackedCallbacks) {
    hub.links.addLink();
    {
        AppLink link;
        link.adopt(1);
        link.addFeedbackCallback(nullptr, noop::feedback);
        link.removeFeedbackCallback(nullptr, noop::feedback);
        link.addMessageCallback(nullptr, noop::message);
        // Giving up ownership drops the list of tracked callbacks, so the message callback above
        // stays registered when the wrapper is destroyed.
        link.setOwned(false);
        hub.log.clear();
    }
    EXPECT_EQ(hub.log.calls(), std::vector<std::string>{});
}

TEST_F(ClientWrappers, AssignmentReleasesTheOldLinkAndKeepsOwning) {
    hub.links.addLink();
    hub.links.addLink();
    AppLink link;
    link.adopt(1);
    link.addEventCallback(nullptr, noop::event);
    hub.log.clear();
    // The new id replaces the old one only after link 1 has been cleaned up as in a destructor,
    // and the wrapper then owns link 2.
    link = 2;
    EXPECT_EQ(hub.log.calls(), (std::vector<std::string>{"removeEventCallback 1", "stop 1"}));
    EXPECT_TRUE(link.isOwned());
    EXPECT_EQ(link.id(), 2);
    link.adopt(2); // same id: nothing changes
    // Gives link 2 up so that the destructor at the end of the test does not stop it.
    link.setOwned(false);
}

TEST_F(ClientWrappers, TextMessagesCarryTheirTerminator) {
    FakeLink& fake = hub.links.addLink();
    fake.connected = true;
    AppLink link(1);
    EXPECT_EQ(link.sendMessage(std::string("abc")), 1);
    // The explicit length of 4 keeps the trailing zero byte in the expected text; without it the
    // string would end at "abc".
    EXPECT_EQ(fake.sentMessages, std::vector<std::string>{std::string("abc\0", 4)});
}

TEST_F(ClientWrappers, RemoteTexts) {
    FakeLink& fake = hub.links.addLink();
    AppLink link(1);
    struct Case {
        std::vector<std::string> answers; // what the link says on the first and second call
        std::string expected;
    };
    // The first answer sets the room and the second fills it. "long address" followed by "short"
    // gives the shorter text, while "short" followed by "much longer address" is cut to the 5
    // characters that fit, "much ".
    for (const Case& c :
         {Case{{"127.0.0.1"}, "127.0.0.1"}, Case{{""}, ""}, Case{{"long address", "short"}, "short"},
          Case{{"short", "much longer address"}, "much "}}) {
        FakeLink& fresh = hub.links.addLink();
        fresh.addresses = c.answers;
        // The last key in the fake's table is the link just added, so each case reads its own pair
        // of answers.
        EXPECT_EQ(AppLink(hub.links.links.rbegin()->first).getRemoteAddress(), c.expected);
    }
    fake.appName = "Viewer";
    EXPECT_EQ(link.getRemoteAppName(), "Viewer");
    hub.log.clear();
    EXPECT_EQ(AppLink(99).getRemoteAppName(), ""); // gone: one call only
    EXPECT_EQ(hub.log.calls(), std::vector<std::string>{});
    EXPECT_FALSE(AppLink(99).isValid());
    EXPECT_TRUE(link.isValid());
}

TEST_F(ClientWrappers, ApplicationsAndTheirLinks) {
    hub.directory.add("Painter", {1, 2, 3, 4});
    hub.directory.add("Viewer", {2, 0, 0, 0});
    hub.directory.add("viewer", {3, 0, 0, 0});
    EXPECT_EQ(AppInfo::getAllInfos().size(), 3u);
    // "Viewer" and "viewer" count as one name because case is ignored. Of the two, id 2 has the
    // higher version, 3 against 2, and it is also what the lookup of "VIEWER" finds.
    EXPECT_EQ(AppInfo::getAllLatestInfos().size(), 2u);
    EXPECT_EQ(AppInfo(0).getNumericVersion(), (std::vector<uint32_t>{1, 2, 3, 4}));
    // An unknown id gives four zeros, the same length as a real version, so callers can index the
    // result without checking it first.
    EXPECT_EQ(AppInfo(9).getNumericVersion(), (std::vector<uint32_t>{0, 0, 0, 0}));
    EXPECT_FALSE(AppInfo(9).isValid());
    EXPECT_EQ(AppInfo::getLatestInfo("VIEWER").id(), 2);
    hub.links.existing = {5, 6};
    const std::vector<AppLink> links = AppLink::getExistingAppLinks(AppInfo(1));
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[1].id(), 6);
    EXPECT_FALSE(links[0].isOwned());
    EXPECT_TRUE(AppLink::startServerOnPort(0));
    // One past 65535, the largest TCP port. Port 0 above is accepted.
    EXPECT_FALSE(AppLink::startServerOnPort(65536));
    EXPECT_EQ(AppLink::stateToString(HALVEX_STARTED_LINK_STATE), "HALVEX_STARTED_LINK_STATE");
}

TEST_F(ClientWrappers, EnvironmentKeepsTheFirstEntryOfAName) {
    // Names end at the first equals sign, so B keeps "x=y" as its value. The second A is dropped,
    // an empty value is kept, and the null pointer ends the list.
    const char* const environment[] = {"A=1", "B=x=y", "A=2", "EMPTY=", nullptr};
    hub.processes.environment = environment;
    const std::map<std::string, std::string> expected = {{"A", "1"}, {"B", "x=y"}, {"EMPTY", ""}};
    EXPECT_EQ(AppProcess::getEnvironment(), expected);
    hub.processes.environment = nullptr;
    EXPECT_TRUE(AppProcess::getEnvironment().empty());
}

TEST_F(ClientWrappers, StartPassesArgumentsAndSortedEnvironment) {
    TempDir dir;
    FakeAppInfo& info = hub.directory.add("Viewer");
    info.executable = (dir / "viewer").string();
    // A folder is enough to pass the check for the executable, since the path only has to exist.
    std::filesystem::create_directory(info.executable);
    const std::map<std::string, std::string> env = {{"Z", "last"}, {"A", "first"}};
    const AppLink started = AppProcess::start(AppInfo(0), {"--open", "x y"}, &env);
    EXPECT_GT(started.id(), 0);
    EXPECT_FALSE(started.isOwned());
    EXPECT_EQ(hub.processes.lastArgs, (std::vector<std::string>{"--open", "x y"}));
    // The map is ordered by key, so A comes before Z although Z was written first.
    EXPECT_EQ(hub.processes.lastEnv, (std::vector<std::string>{"A=first", "Z=last"}));
    AppProcess::start(AppInfo(0), {});
    EXPECT_EQ(hub.processes.lastArgs, std::vector<std::string>{});
    // Leaving the environment out must reach the process layer as no list at all, which differs
    // from an empty list.
    EXPECT_EQ(hub.processes.lastEnv, std::nullopt);
}

void silent(void*, Halvex_Log_MessageType, const char*) {}
void alsoSilent(void*, Halvex_Log_MessageType, const char*) {}

TEST_F(ClientWrappers, CallbackHoldersClearBeforeTheySetAgain) {
    int u = 0, v = 0;
    {
        LoggingCallback holder(&u, silent);
        EXPECT_TRUE(holder.isRegistered());
        EXPECT_TRUE(holder.set(&v, alsoSilent)); // the old pair went first, so the slot was free
        // The first pair was already cleared by set, so there is nothing left to clear for it.
        EXPECT_FALSE(LoggingCallback::clearCallback(&u, silent));
        {
            // There is a single slot and holder has it, so this registration fails. Its destructor
            // must not clear a pair it never registered.
            LoggingCallback refused(&u, silent);
            EXPECT_FALSE(refused.isRegistered());
        }
        EXPECT_TRUE(holder.isRegistered()); // the refused holder cleared nothing
    }
    // Succeeds only if the holder's destructor freed the slot.
    EXPECT_TRUE(LoggingCallback::setCallback(&u, silent));
    LoggingCallback late;
    EXPECT_FALSE(late.set(&v, alsoSilent));
    EXPECT_FALSE(late.isRegistered());
    // The pair set directly is still in place, which shows that the failed set did not disturb it.
    EXPECT_TRUE(LoggingCallback::clearCallback(&u, silent));

    NotificationCallback notification;
    EXPECT_FALSE(notification.isRegistered());
    EXPECT_TRUE(notification.set(&u, [](void*) {}));
    // With a notification callback registered, dispatch returns 0 even when nothing is waiting.
    EXPECT_EQ(Dispatcher::dispatch(), 0);
}

TEST_F(ClientWrappers, TokensFinaliseOnceEitherWay) {
    LogCapture log;
    {
        Init scoped("scoped");
        EXPECT_TRUE(scoped.isTokenInitialized());
        EXPECT_TRUE(Init::isInitialized());
    }
    Init explicitly("explicit");
    EXPECT_EQ(explicitly.finalize(), 1);
    for (const LogMessage& message : log.messages())
        EXPECT_EQ(message.level, HALVEX_LOG_INFORMATION) << message.text; // no unknown-token error
}

} // namespace
