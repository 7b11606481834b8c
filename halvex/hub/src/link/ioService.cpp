/*
 * Runs one I/O service on one thread, both made by the first getIoService and taken down by
 * stopThread or by the static holder's destruction. Either way the work is done in the destructor
 * of ServiceThread, which posts a marker behind the queued calls, waits for it, stops the service
 * and then joins the thread or leaves it to a helper. The I/O thread and the stopping side tell
 * each other of progress through the flags of a shared ThreadEnd. The holder's mutex guards the
 * pointer to the running pair, not the service's own work.
 */
#include "halvex/hub/src/link/ioService.h"

#include "halvex/hub/src/logging/lgLog.h"
#include "halvex/hub/src/logging/traceScope.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace Corvane {

namespace {

const LgTraceLevel* const kLinkLevel = registerTraceLevel("AppLink", __FILE__);

// One deadline serves both waits of a stop: if draining takes 0.7 s, about 0.3 s is left for the
// thread to end.
constexpr std::chrono::seconds kStopWait{1};

// Shared with the thread, so a thread left running never touches freed state.
struct ThreadEnd {
    std::mutex mutex;
    std::condition_variable changed;
    bool drained = false;
    bool ended = false;

    // The flag is tested before sleeping and after each wake-up, so one set earlier returns at
    // once. The result is the flag's value, false only when the deadline passed first.
    template <class Flag>
    bool waitFor(Flag flag, std::chrono::steady_clock::time_point until) {
        std::unique_lock lock(mutex);
        return changed.wait_until(lock, until, [&] { return this->*flag; });
    }
    void set(bool ThreadEnd::*flag) {
        std::lock_guard lock(mutex);
        this->*flag = true;
        changed.notify_all();
    }
};

class ServiceThread {
public:
    explicit ServiceThread(std::unique_ptr<IoService> service)
        : m_service(std::move(service)), m_work(boost::asio::make_work_guard(*m_service)),
          m_end(std::make_shared<ThreadEnd>()), m_thread(&ServiceThread::runThread, m_service.get(), m_end) {}

    ~ServiceThread() { stopSequence(); }
    ServiceThread(const ServiceThread&) = delete;
    ServiceThread& operator=(const ServiceThread&) = delete;

    IoService& service() { return *m_service; }

private:
    // A throwing handler is reported and the loop goes on: one bad completion must not end every
    // link of the process.
    static void runThread(IoService* service, std::shared_ptr<ThreadEnd> end) {
        // After a handler throws, run() may be called again without a restart. It returns normally
        // once the service is stopped or out of work, and that ends the loop.
        for (;;) {
            try {
                service->run();
                break;
            } catch (const std::exception& error) {
                LgLog::log(LgLog::Error,
                           std::string("Corvane::IoServiceThread::runThread caught exception: ") +
                               error.what());
            } catch (...) {
                LgLog::log(LgLog::Error, "Corvane::IoServiceThread::runThread caught unknown exception.");
            }
        }
        traceLine(kLinkLevel, "IoServiceThread::runThread is exiting.");
        // Set after the last use of the service here, so whoever sees it can join with hardly any
        // wait.
        end->set(&ThreadEnd::ended);
    }

    void stopSequence() {
        TraceScope scope(kLinkLevel, "Corvane::{anonymous}::IoServiceThread::~IoServiceThread");
        const auto until = std::chrono::steady_clock::now() + kStopWait;
        // A thread cannot join itself, and a marker posted from a handler could not run until that
        // handler returned, so both waits are skipped on the I/O thread.
        const bool onItself = std::this_thread::get_id() == m_thread.get_id();
        if (!onItself) {
            // Calls posted before the stop (the closing of connections) still run.
            boost::asio::post(*m_service, [end = m_end] { end->set(&ThreadEnd::drained); });
            // The result is not needed: after a timeout the stop goes on, and calls still queued
            // behind a slow handler do not run.
            m_end->waitFor(&ThreadEnd::drained, until);
        }
        traceLine(kLinkLevel, "Stopping work.");
        // The guard must let go while the service still exists; released by its own destructor, it
        // would reach a service already deleted or moved away.
        m_work.reset();
        traceLine(kLinkLevel, "Stopping service.");
        // Without this, run() would go on for as long as a socket or timer operation is pending,
        // even with the guard gone.
        m_service->stop();
        traceLine(kLinkLevel, "Joining thread.");
        traceLine(kLinkLevel, "_thread.joinable(): ", m_thread.joinable() ? 1 : 0);
        if (!onItself && m_end->waitFor(&ThreadEnd::ended, until)) {
            m_thread.join();
            traceLine(kLinkLevel, "Deleting service.");
            m_service.reset();
            return;
        }
        traceLine(kLinkLevel,
                  onItself ? "Stop asked on the I/O thread itself.  Detaching without deleting io service."
                           : "Thread join timeout.  Detaching from the thread without deleting io service.");
        // The service goes once its thread has left it; nobody here waits for that.
        std::thread([thread = std::move(m_thread), service = std::move(m_service)]() mutable {
            // The service must outlive run(). When the stop came from a handler, this join also
            // lasts until that handler has returned.
            thread.join();
            service.reset();
        }).detach();
    }

    // The order of these members matters: the thread is declared last, so it starts when the
    // service, its guard and the shared end state exist. The guard keeps run() from returning
    // while nothing is queued.
    std::unique_ptr<IoService> m_service;
    boost::asio::executor_work_guard<IoService::executor_type> m_work;
    std::shared_ptr<ThreadEnd> m_end;
    std::thread m_thread;
};

// The holder's destruction at unload runs the stop sequence of a hub never finalised.
struct ServiceHolder {
    std::mutex mutex;
    std::unique_ptr<ServiceThread> running;
};

ServiceHolder& holder() {
    static ServiceHolder instance;
    return instance;
}

} // namespace

IoService& getIoService() {
    ServiceHolder& h = holder();
    // Held across the creation, so two first callers get the same service. The reference returned
    // is good only until the next stop.
    std::lock_guard lock(h.mutex);
    if (!h.running)
        h.running = std::make_unique<ServiceThread>(std::make_unique<IoService>());
    return h.running->service();
}

void IoServiceThread::stopThread() {
    TraceScope scope(kLinkLevel, "Corvane::{anonymous}::IoServiceThread::stopThread");
    // Declared outside the locked block so that the stop sequence runs with the mutex free; a
    // handler calling getIoService during the drain would otherwise block until the wait timed
    // out.
    std::unique_ptr<ServiceThread> stopping;
    {
        ServiceHolder& h = holder();
        std::lock_guard lock(h.mutex);
        // Leaves the holder empty, so a second stop finds nothing and a later getIoService starts
        // a new pair.
        stopping = std::move(h.running);
    }
    if (!stopping)
        traceLine(kLinkLevel, "Already stopped.");
}

} // namespace Corvane
