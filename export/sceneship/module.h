#pragma once
// Module state of the plug-in: its handle, its resource texts and its translation catalogue.

#include "platform/win/wintypes.h"
#include "platform/zarnutil/strbasic.h"

// Resource text `id` in a buffer that the next call overwrites; null when the module has no handle yet
// or no such text.
__attribute__((visibility("default"))) const MCHAR* GetString(int id);

namespace sceneship {

// Resource text ids.
inline constexpr int kModuleDescriptionText = 101;
inline constexpr int kCategoryText = 102;
inline constexpr int kIgesClassNameText = 103;
inline constexpr int kIgesShortText = 104;
inline constexpr int kIgesLongText = 105;
inline constexpr int kGltfClassNameText = 106;
inline constexpr int kGltfShortText = 107;
inline constexpr int kGltfLongText = 108;
inline constexpr int kAuthorText = 112;

HINSTANCE ModuleInstance();

} // namespace sceneship
