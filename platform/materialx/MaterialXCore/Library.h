#pragma once
// Base types and exceptions of the material document library.

#include <exception>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace MaterialX {

using std::string;
using StringVec = std::vector<string>;
using StringMap = std::unordered_map<string, string>;
using StringSet = std::set<string>;

inline constexpr int MATERIALX_MAJOR_VERSION = 1;
inline constexpr int MATERIALX_MINOR_VERSION = 38;

extern const string EMPTY_STRING;

class Exception : public std::exception {
public:
    explicit Exception(string msg) : msg_(std::move(msg)) {}
    const char* what() const noexcept override { return msg_.c_str(); }

private:
    string msg_;
};

// A value or unit of the wrong type.
class ExceptionTypeError : public Exception {
public:
    using Exception::Exception;
};

// A document that cannot be parsed.
class ExceptionParseError : public Exception {
public:
    using Exception::Exception;
};

// A file that cannot be opened.
class ExceptionFileMissing : public Exception {
public:
    using Exception::Exception;
};

} // namespace MaterialX
