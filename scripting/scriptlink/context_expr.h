#pragma once
// pyzrs.__ContextExpr: the four evaluation contexts of ZarnScript for Python code. An instance is made
// for one kind ("attime", "atlevel", "undoon", "undooff"); calling it with the context's argument
// enters the context on the calling thread, and destroying it leaves what it entered, however often it
// was called. Entering saves the thread's previous state on a per-thread stack (the thread-state
// dictionary's "_contextexpr"), so contexts nest. The package's context managers (pyzrs.attime, ...)
// are the usual way in.

#include "scripting/scriptlink/python_api.h"

namespace scriptlink {

extern PyTypeObject ContextExpr_Type;

// Resumes the undo recorder for every `undooff` context still open; at module unload.
void ResumeSuspendedUndo();

} // namespace scriptlink
