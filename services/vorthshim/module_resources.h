#pragma once
// The library's own texts, by resource id (the message formats of its boxes), and the host's.

#include "platform/zarnutil/wstr.h"

#include <cstdint>

namespace vorthshim {

inline constexpr unsigned kInfoTitle = 105;          // feature
inline constexpr unsigned kInfoText = 106;           // display name
inline constexpr unsigned kErrorTitle = 107;         // feature
inline constexpr unsigned kDefaultDisplayName = 108; // feature

// The resource text of the id, or empty when the module has none.
WStr ModuleText(unsigned id);
// A host text (of the null module) in UTF-8; empty when the host has none.
std::string HostText(unsigned id);

// The texts of the boxes, each from its resource format; a missing format gives a plain text that
// still names what matters (the feature, the engine, the code).
WStr InfoTitle(const WStr& feature);
WStr InfoText(const WStr& displayName);
WStr ErrorTitle(const WStr& feature);
WStr DefaultDisplayName(const WStr& feature);
WStr ErrorText(std::int32_t code, const WStr& displayName, const WStr& engine);

} // namespace vorthshim
