#pragma once
// Module state of the plug-in: its handle, its resource texts and its translation catalogue.

#include "platform/ZarnQtBridge/translation_loader.h"
#include "platform/win/wintypes.h"
#include "platform/zarnutil/wstr.h"

#include <QString>

namespace cachewrite {

// Resource text ids.
inline constexpr int kDescriptionText = 1;
inline constexpr int kLockedCaptionText = 2;
inline constexpr int kHdf5Text = 8;
inline constexpr int kOgawaText = 9;
inline constexpr int kProgressTitleText = 10;
inline constexpr int kLockedText = 11;
inline constexpr int kOkText = 12;
inline constexpr int kCancelText = 13;
inline constexpr int kAllNodesText = 14;
inline constexpr int kSelectedNodesText = 15;
inline constexpr int kSetDefaultsText = 16;
inline constexpr int kErrorCaptionText = 17;
inline constexpr int kErrorText = 18;
inline constexpr int kUnknownErrorText = 19;
inline constexpr int kYUpText = 20;
inline constexpr int kZUpText = 21;
inline constexpr int kNoChannelsText = 22;
inline constexpr int kUVChannelsText = 23;
inline constexpr int kUVWChannelsText = 24;

HINSTANCE ModuleInstance();
// Resource text `id` in the module's one 256-unit buffer, which the next call overwrites; null when the
// module has no handle or no such text.
const MCHAR* GetString(int id);
// The text as a string of its own: empty when missing.
WStr Text(int id);
QString QText(int id);

// The module's catalogue "cachewrite", installed for the host's language.
ZarnSDK::QzarnTranslationLoader& ModuleTranslations();

} // namespace cachewrite
