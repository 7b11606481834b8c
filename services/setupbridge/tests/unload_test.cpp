// The bridge loaded and unloaded as a module, while the installer service sends events from its own
// thread: the service's table of callbacks must be taken back before the bridge's code goes, or the
// service calls into code that is no longer there (which the address sanitizer reports).

#include "services/setupbridge/tests/quillset_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

using nlohmann::json;
using ::testing::Contains;
using ::testing::Not;

// Loads the bridge, starts it (Installer::GetInterface) and unloads it again, with the service sending
// events all the while; true when the bridge was unloaded.
bool LoadStartUnload() {
    void* bridge = ::dlopen(SETUPBRIDGE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!bridge) {
        ADD_FAILURE() << ::dlerror();
        return false;
    }
    auto getInterface = reinterpret_cast<void* (*)()>(::dlsym(bridge, "_ZN9Installer12GetInterfaceEv"));
    EXPECT_NE(getInterface, nullptr);
    if (getInterface)
        getInterface();
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // events arrive meanwhile
    ::dlclose(bridge);
    void* still = ::dlopen(SETUPBRIDGE_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    if (still)
        ::dlclose(still);
    std::this_thread::sleep_for(
        std::chrono::milliseconds(20)); // a service still holding the table would call now
    return still == nullptr;
}

size_t Index(const std::vector<std::string>& calls, const std::string& call) {
    return static_cast<size_t>(std::find(calls.begin(), calls.end(), call) - calls.begin());
}

TEST(SetupbridgeUnload, TheReactorTableGoesBeforeTheLibrary) {
    const json flood = {{"events", json::array({{{"entry", 1}, {"state", 2}}, {{"entry", 4}}})},
                        {"eventThread", true},
                        {"repeatEvents", true}};
    struct Case {
        const char* name;
        const char* variant;
        json state;
        bool serviceUnloaded;
    };
    json failing = flood;
    failing["initialize"] = 9;
    const Case cases[] = {
        {"started", "Quillset", flood, true},
        {"started, no Uninitialize", "Quillset_without_uninitialize", flood, false},
        {"failed to start", "Quillset", failing, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setupbridge_test::ProgramFiles programs;
        programs.Install(c.variant);
        programs.WriteState(c.state);
        EXPECT_TRUE(LoadStartUnload());
        const auto calls = programs.Calls();
        EXPECT_THAT(calls, Contains("RemoveReactor"));
        EXPECT_THAT(calls, Contains("events sent from a thread")); // the sender stopped
        EXPECT_THAT(calls, Not(Contains("unload with a reactor table registered")));
        if (c.serviceUnloaded) {
            EXPECT_LT(Index(calls, "Uninitialize"), Index(calls, "RemoveReactor"));
            EXPECT_LT(Index(calls, "RemoveReactor"), Index(calls, "unload"));
        } else {
            EXPECT_THAT(calls, Not(Contains("unload")));
        }
    }
}

} // namespace
