/*
 * Turns an output name into a stream, opened at the first write and flushed after each one, and
 * fills in the process id and time in trace file names.
 */
#include "halvex/hub/src/logging/traceRegistry.h"
#include "halvex/hub/src/logging/traceTime.h"

#include <fcntl.h>
#include <unistd.h>

namespace Corvane {

namespace trace {

std::shared_ptr<TraceOutput> TraceOutput::create(const std::string& outfile) {
    if (outfile == "debug")
        return std::make_shared<TraceOutput>(Key{}, std::string(), stderr);
    return std::make_shared<TraceOutput>(Key{}, outfile, outfile.empty() ? stdout : nullptr);
}

FILE* TraceOutput::stream() {
    // Threads making the first write together wait here until one has settled the stream; later
    // writes reuse that choice.
    std::call_once(m_opened, [this] {
        if (m_stream)
            return;
        // Appends, and refuses a symbolic link in place of the trace file.
        const int fd =
            ::open(m_fileName.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) {
            m_file.reset(::fdopen(fd, "a"));
            // A failed fdopen leaves the descriptor with the caller, so it is closed here.
            if (!m_file)
                ::close(fd);
        }
        // A file that cannot be opened sends the trace to standard output.
        m_stream = m_file ? m_file.get() : stdout;
    });
    return m_stream;
}

void TraceOutput::write(std::string_view text) {
    FILE* out = stream();
    std::fwrite(text.data(), 1, text.size(), out);
    std::fflush(out);
}

} // namespace trace

std::string expandTraceFileName(std::string_view text) {
    std::string name(text);
    // Only the first "#" and the first "@" are replaced: in process 42, "t#.log" becomes
    // "t42.log".
    if (const size_t hash = name.find('#'); hash != std::string::npos)
        name.replace(hash, 1, std::to_string(::getpid()));
    if (const size_t at = name.find('@'); at != std::string::npos)
        name.replace(at, 1, trace::fileNameTimeText());
    return name;
}

} // namespace Corvane
