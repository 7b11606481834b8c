#include "platform/ZARNScrpt/print_guard.h"

#include <cstddef>
#include <unordered_set>

namespace {

// Containers nested deeper than this print as stand-ins: a chain of them built by a loop would
// otherwise take one stack frame a level.
constexpr std::size_t kMaxPrintDepth = 1000;

// The containers being printed on this thread.
thread_local std::unordered_set<const Value*> t_printing;

} // namespace

PrintGuard::PrintGuard(const Value* container)
    : container_(container),
      entered_(t_printing.size() < kMaxPrintDepth && t_printing.insert(container).second) {}

PrintGuard::~PrintGuard() {
    if (entered_)
        t_printing.erase(container_);
}
