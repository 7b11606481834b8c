// One offscreen Qt application for the whole test program, with the host's Qt side answering its
// dialogs from the prompt service, as in the host.

#include "platform/ZarnQtBridge/qthost.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "cachewrite_tests";
        static char* argv[] = {name, nullptr};
        ZarnSDK::QtHost::PrepareApplication(false);
        app_ = new QApplication(argc, argv);
        ZarnSDK::QtHost::Start(false);
    }
    void TearDown() override {
        ZarnSDK::QtHost::Stop();
        delete app_;
    }

private:
    QApplication* app_ = nullptr;
};

[[maybe_unused]] ::testing::Environment* const g_qt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

} // namespace
