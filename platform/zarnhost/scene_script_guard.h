#pragma once
// The host's check of embedded source (script text that came with a scene): while safe scene script
// execution is on, system commands (starting programs, opening files in them, writing files) do not run
// when the security manager blocks them, and writes to protected files do not run either; Python code
// (the interface "python") and calls into Python objects do not run while it blocks Python. Each such
// command is reported to the manager and logged. The scene's scripts are counted by kind as they run.

#include "platform/zarnutil/wstr.h"

namespace zarnhost {

// Puts the check into the script engine and the counting into the scene loader; undone by Remove.
void InstallSceneScriptGuard();
void RemoveSceneScriptGuard();

// Whether Python code may start now (a script language's run, not a call the engine sees): always
// outside embedded source; inside it (a run that embedded source queued, embedded_guard.h) as the
// manager lets embedded Python run. A refusal is reported, counted and logged as `command`.
bool AllowEmbeddedPythonRun(const WStr& command);

} // namespace zarnhost
