#pragma once
// Styles that apply to one occurrence of a geometry, from overrides and containers above it.

#include "platform/qvx/api/model.h"

#include <map>

namespace QVX {

struct QVX_API NetStylesInfo {
    // 1 when the styles come from an occurrence override and take priority over the geometry's own.
    int32_t value = 0;
    IdSet styles;
    friend bool operator==(const NetStylesInfo&, const NetStylesInfo&) = default;
};

using OccurrenceStyleOverrides = std::map<IdSet, NetStylesInfo>;
using ObjectsById = std::map<UTF8String, IObject*>;

class QVX_API NetAttributeUtil {
public:
    // The override of the longest recorded prefix of the occurrence path wins (with priority);
    // otherwise the styles of the top container, if it is a component (without priority).
    static NetStylesInfo ComputeNetStyles(const IObject* topContainer, const IdSet& occurrencePath,
                                          const OccurrenceStyleOverrides& overrides,
                                          const ObjectsById& objectsById);
    static bool NetStylesPriorityHigherThanBodyLevel(const NetStylesInfo& info) { return info.value == 1; }
};

// Whether the framework's internal consistency checks report what they find.
class QVX_API AssertOption {
public:
    static bool IsAssertEnabled();
    static void SetAssertEnabled(bool enabled);
};

} // namespace QVX
