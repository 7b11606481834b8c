#pragma once
// The host's core interface, for the engine's own functions: a script error where no host runs.

class Interface;

Interface* ScriptHostCore();
