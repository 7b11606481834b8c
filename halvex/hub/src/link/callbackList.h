#pragma once
// Client callbacks of one kind: (user data, function) pairs, each registered once, called in the
// order they were added. The list is locked only to change it or to copy it: callbacks run on a
// snapshot, so they may register or remove callbacks, or call back into the hub, while they run.

#include <algorithm>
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
        if (std::find(m_registrations.begin(), m_registrations.end(), registration) != m_registrations.end())
            return false;
        m_registrations.push_back(registration);
        return true;
    }

    bool remove(void* userData, Function function) {
        std::lock_guard lock(m_mutex);
        const auto found =
            std::find(m_registrations.begin(), m_registrations.end(), Registration{userData, function});
        if (found == m_registrations.end())
            return false;
        m_registrations.erase(found);
        return true;
    }

    // What a callback throws ends the call and leaves it.
    void call(Args... args) {
        std::vector<Registration> snapshot;
        {
            std::lock_guard lock(m_mutex);
            if (m_registrations.empty())
                return;
            snapshot = m_registrations;
        }
        for (const auto& [userData, function] : snapshot)
            function(userData, args...);
    }

private:
    using Registration = std::pair<void*, Function>;
    std::mutex m_mutex;
    std::vector<Registration> m_registrations;
};

} // namespace Corvane
