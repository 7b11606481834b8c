#pragma once
// The module's own resources: its handle, its localised texts by id and the dialog template of its
// rollup page. Every localised text of the utility comes through GetResourceString.

#include "platform/win/wintypes.h"
#include "platform/zarnutil/strbasic.h"

namespace realtimeprep {

// Texts by id.
enum TextId : int {
    kDescriptionText = 1,
    kCategoryText = 2,
    kClassNameText = 3,
    kRollupTitleText = 4,
    kSmoothingGroupsTip = 120, // 120 to 131: tooltips of the geometry and misc options, in text order
    kEmbedTexturesTip = 132,
    kFolderTip = 133,
    kBrowseTip = 134,
    kFileNameTip = 135,
    kOpenInViewerTip = 137,
    kExportTypeTip = 140,
    kObjectSetTip = 141,
    kDeleteClipTip = 142, // 142 to 149: the clip table's tooltips
    kSelectAllTip = 143,
    kClipStartTip = 144,
    kClipEndTip = 145,
    kClipRangeTip = 146,
    kPlayClipTip = 147,
    kClipEnabledTip = 148,
    kAddClipTip = 149,
    kWindowTitle = 170,
    kGeometryRollupTitle = 173,
    kMiscRollupTitle = 174,
    kFolderChooserCaption = 184,
    kMessageTitle = 185,
    kBuiltInPresetName = 186,
    kSmoothingGroupsText = 200, // 200 to 211: the option texts, in the order of their tooltips
    kEmbedTexturesText = 212,
    kFolderLabel = 213,
    kFileNameLabel = 214,
    kExportButtonText = 215,
    kOpenInViewerText = 216,
    kClipNameHeading = 220,
    kClipStartHeading = 221,
    kClipEndHeading = 222,
    kFolderPlaceholder = 250,
    kFileNamePlaceholder = 251,
    kClipFilePlaceholder = 252,
    kClipNamePlaceholder = 253,
    kExportTypeNames = 270,   // 270 to 272
    kClipFileModeNames = 273, // 273, 274
    kUpAxisNames = 275,       // 275, 276
    kFolderMissingMessage = 302,
    kBadPathMessage = 303,
    kReplaceQuestion = 304,
    kKvxFailedMessage = 305,
    kKvxDoneMessage = 306,
    kNoFileNameMessage = 307,
    kSettingsWithClips = 308,
    kSettingsWithoutClips = 309,
    kViewerMissingMessage = 310,
    kNoClipsMessage = 311,
    kBadClipRangeMessage = 312,
    kBadClipNameMessage = 313,
    kNoFolderMessage = 314,
    kViewerStartedLog = 315,
};

// The rollup page's dialog template, and its button that opens the export dialog.
inline constexpr unsigned int kRollupDialog = 101;
inline constexpr unsigned int kOpenDialogButton = 1015;

// The module's handle, kept from its load; every text lookup uses it.
HINSTANCE ModuleHandle();

} // namespace realtimeprep

// The text of the string resource, in one buffer that every call overwrites (copy it at once); null
// when the module handle is unset or the text is missing or empty. At most 255 characters.
const MCHAR* GetResourceString(int id);
