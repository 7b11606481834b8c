#pragma once
// Exceptions the host SDK throws.

#include "platform/zarnutil/wstr.h"
#include "platform/zarnutil/zarnutil_export.h"

#include <exception>
#include <string>

namespace ZarnSDK::Util {

class ZARNUTIL_EXPORT ZarnException : public std::exception {
public:
    explicit ZarnException(const MCHAR* message) : message_(message), utf8_(message_.ToUTF8()) {}
    const MCHAR* GetMessage() const noexcept { return message_.data(); }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    WStr message_;
    std::string utf8_;
};

class ZARNUTIL_EXPORT OutOfRangeException : public ZarnException {
public:
    OutOfRangeException()
        : ZarnException(u"Argument index out of bounds, passed into a ZarnSDK::Array::operator[]") {}
    // Libraries that take index lists say which index is out of range.
    explicit OutOfRangeException(const MCHAR* message) : ZarnException(message) {}
};

// What a bad Tab index throws. Built from an empty (or null) text it reports its own class name, so a
// caught error always says something.
class ZARNUTIL_EXPORT TabOutOfRangeException : public OutOfRangeException {
public:
    TabOutOfRangeException() : OutOfRangeException(u"Invalid index passed into a Zarn SDK Tab::operator[]") {}
    explicit TabOutOfRangeException(const MCHAR* message)
        : OutOfRangeException(message && *message ? message : u"ZarnSDK::Util::TabOutOfRangeException") {}
};

} // namespace ZarnSDK::Util
