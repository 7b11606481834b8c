#pragma once
// A system error as the hub reports it: category and value joined by a colon, then its message.

#include <boost/system/error_code.hpp>

#include <string>

namespace Corvane {

inline std::string errorText(const boost::system::error_code& error) {
    return std::string(error.category().name()) + ":" + std::to_string(error.value()) + ", " +
           error.message();
}

} // namespace Corvane
