#pragma once
// The module's own resources: its texts and the effects it embeds.

#include "platform/win/wintypes.h"
#include "platform/zarnutil/wstr.h"

class ClassDesc;
class ClassDesc2;

// The module's entry points.
extern "C" {
const MCHAR* LibDescription();
int LibNumberClasses();
ClassDesc* LibClassDesc(int i);
ULONG LibVersion();
}

namespace ZarnGraphics {

enum GlowpassText : int {
    kDescriptionText = 103,
    kFeatureLevelText = 104,
    kEffectsText = 105,
    kDirtText = 106,
    kNonFiniteText = 107,
    kTargetsText = 108,
    kLevelCountText = 109,
};

// Effect resource ids of the module, type "SHADER".
enum GlowpassEffect : UINT {
    kCompositeEffect = 168,
    kCopyEffect = 169,
    kBrightEffect = 170,
    kHorizontalBlurEffect = 171,
    kVerticalBlurEffect = 172,
    kForegroundEffect = 173,
};

HINSTANCE GlowpassModule();
// The text, in the module's buffer (overwritten by the next call); null without a module handle.
const MCHAR* GlowpassString(int id);
WStr GlowpassText(int id);
ClassDesc2& BloomDescInstance();

} // namespace ZarnGraphics
