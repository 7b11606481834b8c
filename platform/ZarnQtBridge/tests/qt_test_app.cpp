/*
 * Starts the test application once per process: later calls reuse the function's statics.
 * PrepareApplication has to run before the QApplication is constructed, and Start after it.
 */
#include "platform/ZarnQtBridge/tests/qt_test_app.h"

#include "platform/ZarnQtBridge/qthost.h"

#include <QApplication>

namespace zarnqt_test {

void EnsureHost() {
    // QApplication keeps references to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "ZarnQtBridge_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        ZarnSDK::QtHost::PrepareApplication(false);
        return new QApplication(argc, argv);
    }();
    (void)app;
    ZarnSDK::QtHost::Start(false);
}

} // namespace zarnqt_test
