#pragma once
// Every entry from Python into the module runs its work through Guarded: no C++ exception crosses a
// Python frame. What escapes the work becomes the Python error of the entry, which answers `failure`.

#include "platform/ZARNScrpt/exceptions.h"
#include "scripting/scriptlink/python_api.h"
#include "scripting/scriptlink/python_errors.h"

#include <exception>
#include <new>
#include <utility>

namespace scriptlink {

// Sets the Python error for a C++ exception that reached an entry (a ZarnScriptException's description
// as RuntimeError), unless one is set already.
void SetErrorForException(std::exception_ptr e);

template <class R, class Work>
R Guarded(R failure, Work&& work) noexcept {
    try {
        return std::forward<Work>(work)();
    } catch (...) {
        SetErrorForException(std::current_exception());
    }
    return failure;
}

} // namespace scriptlink
