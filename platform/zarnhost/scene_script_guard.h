#pragma once
// The host's check of embedded source (script text that came with a scene): while safe scene script
// execution is on, system commands (starting programs, opening files in them, writing files) do not run
// when the security manager blocks them, and writes to protected files do not run either; Python code
// (the interface "python") and calls into Python objects do not run while it blocks Python. Each such
// command is reported to the manager and logged. The scene's scripts are counted by kind as they run.

namespace zarnhost {

// Puts the check into the script engine and the counting into the scene loader; undone by Remove.
void InstallSceneScriptGuard();
void RemoveSceneScriptGuard();

} // namespace zarnhost
