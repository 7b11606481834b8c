/*
 * Provides the tools that the hub's tests share: objects that capture log messages or trace lines
 * while they live, temporary folders, and child processes whose output comes back as text. The two
 * capturing objects change state of the whole process, namely the one logging callback and the
 * trace options, and put it back in their destructors, so two of the same kind must not overlap.
 * Trace text and child output are both written to a file in a temporary folder and read back from
 * there.
 */
#include "halvex/tests/testSupport.h"

#include "halvex/hub/src/logging/lgTrace.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace halvex_test {

LogCapture::LogCapture() {
    // The object's address is the user data, and the destructor must hand in the same pair to get
    // it removed.
    if (Halvex_Log_setLoggingCallback(this, &LogCapture::receive) != 1)
        throw std::logic_error("another logging callback is installed");
}

LogCapture::~LogCapture() {
    Halvex_Log_clearLoggingCallback(this, &LogCapture::receive);
}

void LogCapture::receive(void* self, Halvex_Log_MessageType level, const char* text) {
    auto* capture = static_cast<LogCapture*>(self);
    std::lock_guard lock(capture->m_mutex);
    capture->m_messages.push_back({level, text});
}

std::vector<LogMessage> LogCapture::messages() const {
    std::lock_guard lock(m_mutex);
    return m_messages;
}

std::vector<std::string> LogCapture::texts() const {
    std::vector<std::string> texts;
    // Iterates over a copy that messages() made under the lock. Locking here as well would take
    // the same non-recursive mutex twice.
    for (const LogMessage& message : messages())
        texts.push_back(message.text);
    return texts;
}

void LogCapture::clear() {
    std::lock_guard lock(m_mutex);
    m_messages.clear();
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "halvex-test-XXXXXX").string();
    // Replaces the six X in place, so it needs a writable buffer, and pattern holds the real
    // folder name afterwards.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

TraceCapture::TraceCapture(const std::string& levels) : m_file(m_dir / "trace.log") {
    std::string options = "outfile=" + m_file.string();
    std::istringstream names(levels);
    // "A,B" adds ",show=A,show=B", while an empty string adds nothing and switches on no level.
    for (std::string name; std::getline(names, name, ',');)
        options += ",show=" + name;
    Corvane::applyTraceOptions(options.c_str());
}

TraceCapture::~TraceCapture() {
    // Runs before the members are destroyed, so the trace leaves the file before m_dir deletes its
    // folder.
    Corvane::applyTraceOptions("reset,outfile=");
}

std::string TraceCapture::text() const {
    return std::filesystem::exists(m_file) ? readFile(m_file) : "";
}

std::vector<std::string> TraceCapture::printLines() const {
    std::vector<std::string> lines;
    for (const std::string& line : splitLines(text())) {
        // Indentation draws "|" too: the marker is the last "| " of the leading run of spaces and bars.
        const size_t indented = std::min(line.find_first_not_of(" |"), line.size());
        // In "  | in outer" the first other character is at 4 with "| " right before it, so "in
        // outer" is kept. "  + Inner" has only blanks there and is skipped, as is a line that
        // begins with a header field.
        if (indented >= 2 && line.compare(indented - 2, 2, "| ") == 0)
            lines.push_back(line.substr(indented));
    }
    return lines;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

ChildResult runChild(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                     const std::filesystem::path& workingDir) {
    TempDir outputs;
    const std::string outPath = (outputs / "out").string(), errPath = (outputs / "err").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Files take any amount of output while the parent just waits, whereas a full pipe would block
    // the child and so the parent too.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    if (!workingDir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workingDir.c_str());

    std::vector<std::string> envTexts;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text(*entry);
        const std::string name = text.substr(0, text.find('='));
        if (!env.count(name) && name != "HVX_TRACE_OPTIONS") // a child's trace options are the test's
            envTexts.push_back(text);
    }
    for (const auto& [name, value] : env)
        envTexts.push_back(name + "=" + value);
    // These arrays point into the strings, so they are filled only after the string vectors have
    // stopped growing; a later push_back could move the text.
    std::vector<char*> envp, args;
    for (std::string& text : envTexts)
        envp.push_back(text.data());
    envp.push_back(nullptr);
    std::vector<std::string> argTexts = argv;
    for (std::string& text : argTexts)
        args.push_back(text.data());
    args.push_back(nullptr);

    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error("cannot start " + argv[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ChildResult result;
    // A child ended by a signal gives -1, which cannot be mistaken for an exit code of 0 to 255.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    return result;
}

} // namespace halvex_test
