#pragma once
// A QCoreApplication for the test program, and a real event loop turned until no deferred run waits.

#include "scripting/langreg/deferred.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace langreg_test {

inline void EnsureApplication() {
    static int argc = 1;
    static char name[] = "langreg_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
}

// Turns the event loop until no run waits for its drain; false when that took longer than a few seconds.
inline bool TurnUntilDrained() {
    EnsureApplication();
    QEventLoop loop;
    bool drained = false;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (!langreg::Deferred::GetInstance().HasPendingRuns()) {
            drained = true;
            loop.quit();
        }
    });
    check.start(0);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    return drained;
}

} // namespace langreg_test
