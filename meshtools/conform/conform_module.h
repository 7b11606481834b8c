#pragma once
// Module state of the Conform plug-in: its handle, its resource texts and its translation catalogue.

#include "platform/win/wintypes.h"
#include "platform/zarnutil/wstr.h"

// Resource text ids.
inline constexpr int kClassNameText = 1;
inline constexpr int kDescriptionText = 3;
inline constexpr int kParametersText = 4;
inline constexpr int kMethodText = 5;
inline constexpr int kStrengthText = 7;
inline constexpr int kOffsetText = 8;
inline constexpr int kVolumeText = 9;
inline constexpr int kUseNormalText = 10;
inline constexpr int kInfluenceText = 11;
inline constexpr int kFalloffText = 12;
inline constexpr int kPivotOffsetText = 13;
inline constexpr int kRemoveTargetsText = 14;
inline constexpr int kCategoryText = 15;
inline constexpr int kEnableTargetsText = 16;
inline constexpr int kAddTargetText = 17;

HINSTANCE ConformModule();
// Text `id` in the module's one 256-unit buffer, which the next call overwrites; null when missing.
const MCHAR* GetString(int id);
WStr ConformText(int id);
