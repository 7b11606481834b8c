#include "ormundlib/util/CEx.h"

namespace NOMD {

CEx::CEx(std::string message) : text(std::move(message)) {}
CEx::~CEx() = default;
const char* CEx::what() const noexcept {
    return text.c_str();
}
std::string CEx::Message() const {
    return text;
}

// The description doubles as the base message so that what() tells the reader what went wrong.
CCodeEx::CCodeEx(std::string file_, int line_, std::string function_, std::string message_)
    : CEx(message_), file(std::move(file_)), function(std::move(function_)), message(std::move(message_)),
      line(line_) {}
CCodeEx::~CCodeEx() = default;

} // namespace NOMD
