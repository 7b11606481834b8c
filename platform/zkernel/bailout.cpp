/*
 * Counts requests instead of raising a flag: a manager remembers the count at its creation and
 * bails once it differs. One request thus stops every manager then alive, needs no reset and
 * leaves later ones running.
 */
#include "platform/zkernel/bailout.h"

#include <atomic>

namespace ZarnSDK::Util {

namespace {
std::atomic<unsigned long long> g_requests{0};
std::atomic<int> g_running{0};
// Lock-free atomics are what a signal handler may use.
static_assert(std::atomic<unsigned long long>::is_always_lock_free && std::atomic<int>::is_always_lock_free);
} // namespace

BailOutManager::BailOutManager() : since_(g_requests.load(std::memory_order_acquire)) {
    g_running.fetch_add(1, std::memory_order_acq_rel);
}

BailOutManager::~BailOutManager() {
    g_running.fetch_sub(1, std::memory_order_acq_rel);
}

bool BailOutManager::ShouldBail() const {
    return g_requests.load(std::memory_order_acquire) != since_;
}

bool BailOutManager::RequestBailOut() {
    g_requests.fetch_add(1, std::memory_order_acq_rel);
    return g_running.load(std::memory_order_acquire) > 0;
}

} // namespace ZarnSDK::Util
