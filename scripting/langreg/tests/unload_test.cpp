// The library unloaded with a drain pending and its shutdown callback registered: afterwards the event
// loop turns and the host announces its shutdown without calling into the unloaded code.

#include "platform/zkernel/notify.h"

#include <QCoreApplication>

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

bool Loaded(const char* library) {
    void* handle = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

TEST(LangregUnload, TakesBackItsDrainAndItsShutdownCallback) {
    int argc = 1;
    char name[] = "langreg_unload_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    void* probe = dlopen(LANGREG_UNLOAD_PROBE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(probe, nullptr) << dlerror();
    auto queue = reinterpret_cast<void (*)(int*)>(dlsym(probe, "ProbeQueueRun"));
    ASSERT_NE(queue, nullptr);
    int runs = 0;
    queue(&runs);
    ASSERT_TRUE(Loaded("liblangreg.so"));
    dlclose(probe);
    ASSERT_FALSE(Loaded("liblangreg.so")) << "the library stayed loaded; the test shows nothing";

    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    BroadcastNotification(NOTIFY_SYSTEM_SHUTDOWN);
    EXPECT_EQ(runs, 0);
}

} // namespace
