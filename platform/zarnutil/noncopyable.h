#pragma once
// A base that takes copying away from a class: the host's classes that own windows or handles derive it.

namespace ZarnSDK::Util {

class Noncopyable {
protected:
    Noncopyable() = default;
    ~Noncopyable() = default;

public:
    Noncopyable(const Noncopyable&) = delete;
    Noncopyable& operator=(const Noncopyable&) = delete;
};

} // namespace ZarnSDK::Util
