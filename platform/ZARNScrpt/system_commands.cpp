// The host's system commands: starting programs and writing files.
//
//     runProgram "touch" "/tmp/a \"b c\""   -- its exit code once it ended; -1 when it did not start
//     writeTextFile "/tmp/notes.txt" "text"  -- true when the file was written

#include "platform/ZARNScrpt/host_core.h"
#include "platform/ZARNScrpt/primitive.h"
#include "platform/ZARNScrpt/script.h"
#include "platform/win/services/shellapi.h"
#include "platform/zarnutil/fileutil.h"
#include "platform/zarnutil/ini.h"
#include "platform/zkernel/core.h"

#include <string>
#include <vector>

namespace ZarnScript {

namespace {

// How long runProgram waits for the program to end.
constexpr int kProgramTimeoutMs = 60000;

void WantPositional(Value** args, int count, int wanted, const MCHAR* name) {
    if (positional_count(args, count) != wanted)
        throw ZarnScriptException(WStr::Format(u"-- Argument count error: %s wanted %d", name, wanted));
}

// runProgram <program> <parameters>: the program is looked up as ShellExecuteW looks it up, and the
// parameters are split into arguments by the Windows command-line rules; no shell sees them.
Value* RunProgram(Value** args, int count) {
    WantPositional(args, count, 2, u"runProgram");
    const WStr file(args[0]->to_string());
    const WStr parameters(args[1]->to_string());
    Interface* core = ScriptHostCore();
    const auto program = ZarnSDK::Win::FindProgram(file.str());
    if (program.empty()) {
        core->Log()->LogEntry(SYSLOG_ERROR, 0, u"runProgram", u"no program %s", file.data());
        return Integer::intern(-1);
    }
    std::vector<std::string> arguments;
    for (const auto& a : ZarnSDK::Win::SplitCommandLine(parameters.str()))
        arguments.push_back(WStr(a).ToUTF8());
    std::string error;
    const int pid = ZarnSDK::Win::SpawnProcess(program, arguments, {}, &error);
    if (pid < 0) {
        core->Log()->LogEntry(SYSLOG_ERROR, 0, u"runProgram", u"%s did not start: %hs", file.data(),
                              error.c_str());
        return Integer::intern(-1);
    }
    core->Log()->LogEntry(SYSLOG_INFO, 0, u"runProgram", u"%s %s", file.data(), parameters.data());
    const auto code = ZarnSDK::Win::WaitForProcess(pid, kProgramTimeoutMs);
    return Integer::intern(code ? *code : -1);
}

// writeTextFile <file> <text>: the text in UTF-8, through a temporary file beside it.
Value* WriteTextFile(Value** args, int count) {
    WantPositional(args, count, 2, u"writeTextFile");
    const WStr file(args[0]->to_string());
    if (!ZarnSDK::Util::Path(file).IsLegal())
        throw ZarnScriptException(WStr(u"-- writeTextFile: not a file name: ") + args[0]->Format());
    std::string error;
    const bool written = ZarnSDK::Util::ReplaceFileContents(ZarnSDK::Util::ToFsPath(file.str()),
                                                            WStr(args[1]->to_string()).ToUTF8(), &error);
    if (!written)
        ScriptHostCore()->Log()->LogEntry(SYSLOG_ERROR, 0, u"writeTextFile", u"%s: %hs", file.data(),
                                          error.c_str());
    return bool_result(written);
}

Primitive g_runProgram(u"runProgram", RunProgram, PRIM_SYSTEM_COMMAND);
Primitive g_writeTextFile(u"writeTextFile", WriteTextFile, PRIM_WRITES_FILE);

} // namespace

} // namespace ZarnScript
