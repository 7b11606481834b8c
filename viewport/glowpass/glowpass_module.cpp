// The module's entry points, texts, effects and class descriptor.

#include "viewport/glowpass/glowpass_module.h"

#include "platform/zkernel/classdesc.h"
#include "platform/zkernel/plugapi.h"
#include "platform/zresources/module_resources.h"
#include "platform/zresources/resources.h"
#include "viewport/glowpass/glowpass.h"

namespace ZarnGraphics {

namespace {

// Both members of ModuleState receive this variable's address; its value is not read here.
const int kAnchor = 0;

// The effect sources, embedded at build time from effects/*.zfx.
#include "viewport/glowpass/effect_sources.inc"

// Texts and effects are built together from the same anchor. The callers' format arguments must
// fit the texts: kEffectsText takes one string, while kLevelCountText and kTargetsText take two
// integers each, in the order written.
struct ModuleState {
    ZarnSDK::ModuleTexts texts{
        &kAnchor,
        {
            {kDescriptionText, u"Viewport bloom fragment"},
            {kFeatureLevelText,
             u"Viewport bloom needs a graphics device of feature level 5.0; the view is drawn "
             u"without bloom."},
            {kEffectsText, u"Viewport bloom is off: its effects could not be built (%s)."},
            {kDirtText, u"Viewport bloom draws without lens dirt: %s"},
            {kNonFiniteText,
             u"Viewport bloom: settings that are not finite numbers keep their previous values."},
            {kLevelCountText, u"Viewport bloom: more than %d levels add nothing visible; %d are used."},
            {kTargetsText, u"Viewport bloom is off: the device cannot make its targets of %d by %d."},
        }};
    ZarnSDK::ModuleResourceSet effects{&kAnchor, u"SHADER", kEffectSources};
};

// The static is built on the first call, so code that runs during static initialisation can use it
// whatever the order.
ModuleState& State() {
    static ModuleState state;
    return state;
}

// Nothing reads this reference. Its initialiser calls State() during static initialisation, so the
// resources are set up without waiting for the first text lookup.
[[maybe_unused]] const ModuleState& g_loaded = State();

class BloomDesc : public ClassDesc2 {
public:
    int IsPublic() override { return 1; }
    // glowpass has two bases and the result travels as void*, so the cast fixes which base the
    // pointer means. A receiver has to cast back to ViewFragment* first and only then down to
    // glowpass.
    void* Create(BOOL) override { return static_cast<ZarnSDK::Graphics::ViewFragment*>(new glowpass()); }
    const MCHAR* ClassName() override { return u"glowpass"; }
    const MCHAR* NonLocalizedClassName() override { return u"glowpass"; }
    SClass_ID SuperClassID() override { return VIEW_FRAGMENT_CLASS_ID; }
    Class_ID ClassID() override { return GLOWPASS_CLASS_ID; }
    const MCHAR* Category() override { return u"Fragment"; }
    HINSTANCE HInstance() override { return GlowpassModule(); }
};

} // namespace

HINSTANCE GlowpassModule() {
    return State().texts.Module();
}

const MCHAR* GlowpassString(int id) {
    return State().texts.Load(id);
}

// A null from GlowpassString becomes an empty string, so callers need no check of their own.
WStr GlowpassText(int id) {
    const MCHAR* text = GlowpassString(id);
    return WStr(text ? text : u"");
}

ClassDesc2& BloomDescInstance() {
    static BloomDesc desc;
    return desc;
}

} // namespace ZarnGraphics

ZARN_PLUGIN_ENTRY const MCHAR* LibDescription() {
    return ZarnGraphics::GlowpassString(ZarnGraphics::kDescriptionText);
}

ZARN_PLUGIN_ENTRY int LibNumberClasses() {
    return 1;
}

ZARN_PLUGIN_ENTRY ClassDesc* LibClassDesc(int i) {
    // An index other than 0 gives null, in step with the one class LibNumberClasses reports.
    return i == 0 ? &ZarnGraphics::BloomDescInstance() : nullptr;
}

ZARN_PLUGIN_ENTRY ULONG LibVersion() {
    return ZARN_SDK_VERSION;
}
