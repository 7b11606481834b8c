#pragma once
// Client callbacks of one kind: (user data, function) pairs, each registered once, called in the
// order they were added. The list is locked only to change it or to take its current snapshot, a
// shared copy that a change replaces: callbacks run on a snapshot, so they may register or remove
// callbacks, or call back into the hub, while they run, and a call allocates nothing.

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace Corvane {

template <class... Args>
class CallbackList {
public:
    using Function = void (*)(void* userData, Args...);

    // False for a null function (it could never be called) and for a pair already there.
    bool add(void* userData, Function function) {
        if (!function)
            return false;
        std::lock_guard lock(m_mutex);
        const Registration registration{userData, function};
        if (std::find(m_registrations->begin(), m_registrations->end(), registration) !=
            m_registrations->end())
            return false;
        auto changed = std::make_shared<Registrations>(*m_registrations);
        changed->push_back(registration);
        m_registrations = std::move(changed);
        return true;
    }

    bool remove(void* userData, Function function) {
        std::lock_guard lock(m_mutex);
        const auto found =
            std::find(m_registrations->begin(), m_registrations->end(), Registration{userData, function});
        if (found == m_registrations->end())
            return false;
        auto changed = std::make_shared<Registrations>(*m_registrations);
        changed->erase(changed->begin() + (found - m_registrations->begin()));
        m_registrations = std::move(changed);
        return true;
    }

    // What a callback throws ends the call and leaves it.
    void call(Args... args) {
        std::shared_ptr<const Registrations> snapshot;
        {
            std::lock_guard lock(m_mutex);
            snapshot = m_registrations;
        }
        for (const auto& [userData, function] : *snapshot)
            function(userData, args...);
    }

private:
    using Registration = std::pair<void*, Function>;
    using Registrations = std::vector<Registration>;
    std::mutex m_mutex;
    std::shared_ptr<const Registrations> m_registrations = std::make_shared<const Registrations>();
};

} // namespace Corvane
