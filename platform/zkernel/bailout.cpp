#include "platform/zkernel/bailout.h"

#include <atomic>

namespace ZarnSDK::Util {

namespace {
std::atomic<unsigned long long> g_requests{0};
}

BailOutManager::BailOutManager() : since_(g_requests.load(std::memory_order_acquire)) {}

bool BailOutManager::ShouldBail() const {
    return g_requests.load(std::memory_order_acquire) != since_;
}

void BailOutManager::RequestBailOut() {
    g_requests.fetch_add(1, std::memory_order_acq_rel);
}

} // namespace ZarnSDK::Util
