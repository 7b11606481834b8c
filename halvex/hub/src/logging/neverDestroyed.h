#pragma once
// Holds a process-wide object that is built on first use and never destroyed, so code running from
// static destructors or late threads can still reach it.

#include <utility>

namespace Corvane {

template <class T>
class NeverDestroyed {
public:
    template <class... Args>
    explicit NeverDestroyed(Args&&... args) : m_value(std::forward<Args>(args)...) {}
    ~NeverDestroyed() {}
    NeverDestroyed(const NeverDestroyed&) = delete;
    NeverDestroyed& operator=(const NeverDestroyed&) = delete;

    T& get() { return m_value; }

private:
    union {
        T m_value;
    };
};

} // namespace Corvane
