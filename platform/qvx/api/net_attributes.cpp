/*
 * Grows an occurrence's id path one id at a time, looks each prefix up in the overrides, and keeps
 * the assert switch in one atomic flag.
 */
#include "platform/qvx/api/net_attributes.h"

#include <atomic>

namespace QVX {

namespace {
std::atomic<bool> g_assertEnabled{false};
} // namespace

NetStylesInfo NetAttributeUtil::ComputeNetStyles(const IObject* topContainer, const IdSet& occurrencePath,
                                                 const OccurrenceStyleOverrides& overrides,
                                                 const ObjectsById&) {
    IdSet prefix;
    const NetStylesInfo* best = nullptr;
    for (const auto& id : occurrencePath) {
        prefix.AddWithoutUniquenessCheck(id);
        const auto it = overrides.find(prefix);
        // A later hit replaces an earlier one: with overrides for {a} and {a, b}, path {a, b, c}
        // takes those of {a, b}.
        if (it != overrides.end())
            best = &it->second;
    }
    // The 1 is set here whatever value the override holds, and an override with no styles still
    // wins over the container.
    if (best)
        return {1, best->styles};
    NetStylesInfo info;
    // A null container also fails this cast and leaves the styles empty with value 0.
    if (const auto* component = dynamic_cast<const IComponent*>(topContainer))
        info.styles = component->Styles();
    return info;
}

bool AssertOption::IsAssertEnabled() {
    return g_assertEnabled;
}
void AssertOption::SetAssertEnabled(bool enabled) {
    g_assertEnabled = enabled;
}

} // namespace QVX
