#pragma once
// The one I/O service of the process and the one thread that runs it. Every socket, timer and
// accept completion of the links runs on that thread, one at a time; client threads hand work to
// it by posting.

#include <boost/asio/io_context.hpp>

namespace Corvane {

using IoService = boost::asio::io_context;

// The service, created together with its thread on first use after start-up or a stop.
IoService& getIoService();

class IoServiceThread {
public:
    // Runs what was posted before, then ends the thread, waiting at most about a second; a thread
    // that does not end in time (or the I/O thread itself asking) is left running with its service.
    static void stopThread();
};

} // namespace Corvane
