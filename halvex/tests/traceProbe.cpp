// A child process for trace tests: each argument is one step, run in order. Trace lines go where the
// options send them; the probe's own reports go to standard output, flushed after each.
//   register:NAME:FILE   register a level      apply:TEXT      apply option text
//   enter:NAME           open a Main scope     exit            close the innermost scope
//   print:TEXT           print on the Main level (file src/logging/lgLog, line 86)
//   file:PATH            use PATH as the source file of later lines
//   log:KIND:TEXT        log a message (KIND 0 error, else information)
//   showlevel:NAME, hidelevel:NAME   switch a registered level through the trace module
//   levels               report "level NAME on|off" per level, "enabled NAME" per enabled one
//   options              report the option values          pid    report the process id

#include "halvex/include/halvexApi.h"

#include "halvex/hub/src/logging/lgLog.h"
#include "halvex/hub/src/logging/lgTrace.h"
#include "halvex/hub/src/logging/traceRegistry.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace Corvane;

namespace {

void report(const std::string& text) {
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
}

std::string after(const std::string& arg, size_t prefix) {
    return arg.substr(prefix);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<HvxTraceScopeHandle> scopes;
    std::string file = "src/logging/lgLog";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("register:", 0) == 0) {
            const std::string rest = after(arg, 9);
            const size_t colon = rest.find(':');
            static std::vector<std::string> kept; // registered paths are copied, but keep ours anyway
            kept.push_back(rest.substr(colon + 1));
            HvxTrace_registerLevel(rest.substr(0, colon).c_str(), kept.back().c_str());
        } else if (arg.rfind("apply:", 0) == 0) {
            applyTraceOptions(after(arg, 6).c_str());
        } else if (arg.rfind("enter:", 0) == 0) {
            scopes.push_back(
                HvxTrace_entering(HvxTrace_MainTraceLevel, after(arg, 6).c_str(), file.c_str(), 86));
        } else if (arg == "exit") {
            HvxTrace_exiting(scopes.back());
            scopes.pop_back();
        } else if (arg.rfind("print:", 0) == 0) {
            HvxTrace_print(file.c_str(), 86, after(arg, 6).c_str());
        } else if (arg.rfind("file:", 0) == 0) {
            file = after(arg, 5);
        } else if (arg.rfind("log:", 0) == 0) {
            LgLog::log(static_cast<LgLog::MessageType>(std::stoi(after(arg, 4))), after(arg, 6));
        } else if (arg.rfind("showlevel:", 0) == 0 || arg.rfind("hidelevel:", 0) == 0) {
            const std::string name = arg.substr(10);
            for (LgTraceLevel* level : getAllTraceLevels())
                if (name == level->getName())
                    arg[0] == 's' ? showTraceLevel(*level) : hideTraceLevel(*level);
        } else if (arg == "levels") {
            for (LgTraceLevel* level : getAllTraceLevels()) {
                report(std::string("level ") + level->getName() + (level->isEnabled() ? " on" : " off"));
                if (LgTrace::isEnabled(level))
                    report(std::string("enabled ") + level->getName());
            }
        } else if (arg == "options") {
            const trace::TraceOptions& o = trace::traceRegistry().options;
            report("on=" + std::to_string(o.on) + " line=" + std::to_string(o.line) +
                   " pid=" + std::to_string(o.pid) + " tid=" + std::to_string(o.tid) +
                   " time=" + std::to_string(o.time) + " fndirs=" + std::to_string(o.fndirs) +
                   " fnwidth=" + std::to_string(o.fnwidth) + " printlevels=" + std::to_string(o.printlevels) +
                   " writeprotect=" + std::to_string(o.writeprotect));
        } else if (arg == "pid") {
            report("pid " + std::to_string(::getpid()));
        } else {
            std::fprintf(stderr, "unknown step %s\n", arg.c_str());
            return 2;
        }
    }
    return 0;
}
