/*
 * Carries a message from the point of failure to the catcher; the two macros below build that
 * message and throw.
 */
#pragma once
// The one exception type every layer of the library throws.

#include <stdexcept>
#include <string>

namespace Alembic::Util {

class Exception : public std::exception {
public:
    Exception() noexcept = default;
    explicit Exception(std::string iMessage) noexcept : m_message(std::move(iMessage)) {}
    const char* what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_message;
};

} // namespace Alembic::Util

// The leading empty std::string lets TEXT be a literal or a chain of + terms. The do-while makes
// the macro one statement, so it fits an unbraced if.
#define ABCA_THROW(TEXT)                                                                                     \
    do {                                                                                                     \
        throw ::Alembic::Util::Exception(std::string() + TEXT);                                              \
    } while (false)

// Checked in release builds as well. TEXT is evaluated on failure only, so building a long message
// costs nothing otherwise.
#define ABCA_ASSERT(COND, TEXT)                                                                              \
    do {                                                                                                     \
        if (!(COND))                                                                                         \
            ABCA_THROW(TEXT);                                                                                \
    } while (false)
