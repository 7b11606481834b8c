#pragma once
// Root of the engine's exceptions: every failure inside the engine is thrown as one of these.

#include "ormundlib/uvsolve_export.h"

#include <exception>
#include <string>

namespace NOMD {

class UVSOLVE_EXPORT CEx : public std::exception {
public:
    explicit CEx(std::string message);
    ~CEx() override;
    const char* what() const noexcept override;
    virtual std::string Message() const;

private:
    std::string text;
};

// A broken internal precondition, with its throw site.
class UVSOLVE_EXPORT CCodeEx : public CEx {
public:
    CCodeEx(std::string file, int line, std::string function, std::string message);
    ~CCodeEx() override;

    std::string file;
    std::string function;
    std::string message;
    int line;
};

// The source unit from the repository root. The build maps the root away from absolute paths; a
// compiler cache may instead hand the compiler paths relative to the build folder.
constexpr const char* SourceUnit(const char* file) {
    while (file[0] == '.' && file[1] == '.' && file[2] == '/')
        file += 3;
    return file;
}

} // namespace NOMD

// Raises a CCodeEx carrying the current source unit, line and function.
#define NOMD_THROW_CODE(msg)                                                                                 \
    throw ::NOMD::CCodeEx(::NOMD::SourceUnit(__FILE__), __LINE__, __PRETTY_FUNCTION__, (msg))
