/*
 * Draws bloom into a colour target as one fragment of a render graph. DoEvaluate fetches the
 * input's target, takes over the view's settings, calls Render and passes the same target on;
 * ApplySettings redraws into the target kept from the last evaluation. Render makes a bright
 * image, copies it down a chain of levels, blurs each level, gathers them in a bloom target and
 * composites that onto the colour target. All passes go through Draw, which runs one full-screen
 * quad with the chosen effect as override material. Settings, the cached targets and the pending
 * dirt map change carry over between calls.
 */
#include "viewport/glowpass/glowpass.h"

#include "platform/zgpudriver/display_manager.h"
#include "platform/zkernel/cmdmode.h"
#include "platform/zkernel/core.h"
#include "platform/zpassgraph/viewport_view_setting.h"
#include "platform/zreducer/simple_render_geometry.h"
#include "viewport/glowpass/glowpass_module.h"

namespace ZarnGraphics {

using namespace ZarnSDK::Graphics;

namespace {

// The quad's render item and the stage are both given this group; they have to agree for the quad
// to be drawn.
constexpr int kVisibilityGroup = 1;

void LogWarning(const WStr& text) {
    if (Interface* core = GetCOREInterface())
        core->Log()->LogEntry(SYSLOG_WARN, 0, nullptr, u"%s", text.data());
}

bool SameText(const WStr& a, const WStr& b) {
    // Case counts, so the same file spelled differently is taken as a change and loaded again.
    return std::u16string_view(a.data()) == std::u16string_view(b.data());
}

} // namespace

std::shared_ptr<SimpleRenderGeometry> MakeFullScreenQuad() {
    // Corners in the order top left, top right, bottom left, bottom right. Render sets identity
    // view and projection matrices, so these are clip-space positions that cover the whole
    // viewport. The texture's v runs downwards: (-1, 1) has (0, 0) and (1, -1) has (1, 1).
    const float positions[] = {-1, 1, 0, 1, 1, 0, -1, -1, 0, 1, -1, 0};
    const float normals[] = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    const float uvs[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    // The two triangles share the edge from bottom left to top right and are wound the same way;
    // with unlike windings, face culling could drop one of them.
    const unsigned short indices[] = {0, 2, 1, 2, 3, 1};
    auto quad = std::make_shared<SimpleRenderGeometry>();
    quad->Initialize();
    quad->SetPrimitiveType(kPrimitiveTriangleList);
    quad->SetPrimitiveCount(2);
    const float* streams[] = {positions, normals, uvs};
    const VertexFieldSemantic semantics[] = {kVertexFieldPosition, kVertexFieldNormal, kVertexFieldTexture};
    // Stream i goes with semantic i, each holding four vertices of three floats.
    for (int i = 0; i < 3; ++i) {
        VertexBufferHandle buffer;
        buffer.Initialize(3 * sizeof(float), 4, streams[i]);
        quad->AddVertexBuffer(i, VertexStreamCode(semantics[i], kVertexFieldFloat3), buffer);
    }
    IndexBufferHandle indexBuffer;
    indexBuffer.Initialize(6, indices);
    quad->SetIndexBuffer(indexBuffer);
    return quad;
}

glowpass::glowpass() : cache_(std::make_unique<TargetCache>()) {
    InitializeInputs({TargetHandle::ClassID()});
    InitializeOutputs({TargetHandle::ClassID()});
    stage_.Initialize();
    camera_ = ICamera::Create();

    GeometryRenderItemHandle item;
    item.Initialize(MakeFullScreenQuad());
    item.SetVisibilityGroup(kVisibilityGroup);
    RenderNodeHandle node;
    node.Initialize();
    node.SetObjectBox(-1, -1, -1, 1, 1, 1);
    node.SetWorldMatrix(Matrix44::Identity());
    node.AddRenderItem(item);
    world_.Initialize();
    world_.AddNode(node);
    world_.UpdateNodes();

    // The order has to be that of the Effect enumerators, because the passes index effects_ with
    // them.
    const UINT ids[EffectCount] = {kHorizontalBlurEffect, kVerticalBlurEffect, kCopyEffect,
                                   kCompositeEffect,      kBrightEffect,       kForegroundEffect};
    effectsLoaded_ = true;
    // Loading comes first in the condition, so the remaining effects are still tried after a
    // failure, while only the first problem is kept for the warning.
    for (int i = 0; i < EffectCount; ++i)
        if (!effects_[i].InitializeWithResource(ids[i], GlowpassModule(), u"SHADER") && effectsLoaded_) {
            // Without every effect the passes would draw half a bloom: the fragment passes the target on.
            effectsLoaded_ = false;
            effectProblem_ = WStr::FromUTF8(effects_[i].LoadProblem());
        }
}

glowpass::~glowpass() = default;

// One flag for each kind of warning, so a condition that lasts over many redraws is logged once
// for this object, even if the text would differ later.
void glowpass::WarnOnce(Warning which, const WStr& text) {
    bool& warned = warned_[static_cast<int>(which)];
    if (!warned)
        LogWarning(text);
    warned = true;
}

void glowpass::Take(const BloomSettings& incoming) {
    // A change stays pending until a redraw with bloom on loads it.
    dirtChanged_ = dirtChanged_ || !SameText(incoming.dirtMapFile, settings_.dirtMapFile);
    // Has to follow the comparison above, as it overwrites the kept file name.
    const SettingsMended mended = TakeSettings(settings_, incoming);
    if (mended.nonFinite)
        WarnOnce(Warning::NonFinite, GlowpassText(kNonFiniteText));
    if (mended.levelCount)
        WarnOnce(Warning::LevelCount,
                 WStr::Format(GlowpassText(kLevelCountText).data(), kMaxBloomLevels, kMaxBloomLevels));
}

bool glowpass::DoEvaluate(EvaluationContext* context) {
    if (!context || !context->viewParameter)
        return false;
    ViewExp* view = context->viewParameter->GetViewExp();
    if (!view)
        return false;
    auto* viewSettings =
        dynamic_cast<IViewportViewSetting*>(view->GetInterface(IVIEWPORT_VIEW_SETTING_INTERFACE));
    if (!viewSettings || !context->viewParameter->IsRenderRegionVisible())
        return false;

    Fragment* source = nullptr;
    int output = -1;
    if (!GetInputSource(0, source, output) || source->GetOutputType(output) != TargetHandle::ClassID())
        return false;
    const Variable* input = source->GetOutput(output);
    if (!input || input->GetType() != TargetHandle::ClassID() || !input->AsTarget().IsValid())
        return false;
    // Kept beyond this call, since ApplySettings draws into it without a new evaluation.
    colorTarget_ = input->AsTarget();

    BloomSettings incoming;
    incoming.enabled = viewSettings->GetBloomEnabled();
    viewSettings->GetBloomTintColor(incoming.tintColor[0], incoming.tintColor[1], incoming.tintColor[2]);
    incoming.tintFactor = viewSettings->GetBloomTintFactor();
    incoming.threshold = viewSettings->GetBloomThreshold();
    incoming.smoothWidth = viewSettings->GetBloomSmoothWidth();
    incoming.strength = viewSettings->GetBloomStrength();
    incoming.levelCount = viewSettings->GetBloomLevelCount();
    incoming.kernelSize = viewSettings->GetBloomKernelSize();
    incoming.useDirtMap = viewSettings->GetBloomUseDirtMap();
    incoming.dirtMapFile = WStr(viewSettings->GetBloomDirtMapFile());
    incoming.dirtIntensity = viewSettings->GetBloomDirtIntensity();
    incoming.useBackground = viewSettings->GetBloomUseBackground();
    incoming.showBloomTarget = viewSettings->GetBloomShowBloomTarget();
    incoming.showBrightTarget = viewSettings->GetBloomShowBrightTarget();
    incoming.showLevel = viewSettings->GetBloomShowLevel();
    Take(incoming);

    if (settings_.enabled) {
        // Dropped first, so that a background from an earlier evaluation is not used when none is
        // given this time.
        backgroundTarget_.Release();
        if (settings_.useBackground) {
            const Variable* named = GetParameterTable().Get(L"BackgroundFragmentForBloom");
            auto* background = named ? dynamic_cast<Fragment*>(named->AsRefObject()) : nullptr;
            if (background) {
                // Holds a reference to the fragment while its output is read; afterwards only the
                // target handle is kept.
                const RefPtr<Fragment> keep = RefPtr<Fragment>::Share(background);
                const Variable* out = keep->GetOutput(0);
                if (out && out->GetType() == TargetHandle::ClassID())
                    backgroundTarget_ = out->AsTarget();
            }
        }
        Render();
    }
    if (GetOutputType(0) != TargetHandle::ClassID())
        return false;
    // Bloom is drawn in place, so the output is the input's own target. It is passed on unchanged
    // when bloom is off or Render gives up early.
    return SetOutputVariable(0, Variable(colorTarget_));
}

void glowpass::ApplySettings(BloomSettings& settings) {
    Take(settings);
    // A target never given, released or empty is not drawn into: the settings wait for a redraw.
    if (colorTarget_.IsValid() && colorTarget_.GetWidth() > 0 && colorTarget_.GetHeight() > 0)
        Render();
}

void glowpass::Draw(Effect effect, const TargetHandle& target, const BaseRasterHandle* source) {
    HLSLMaterialHandle& material = effects_[effect];
    // Follows the target's size, so the same quad fills a small level as well as the full image.
    stage_.SetViewport(0, 0, target.GetWidth(), target.GetHeight());
    stage_.SetRenderTarget(target);
    // Without a source, "texturen2" is not touched; such passes rely on parameters set beforehand
    // or need no texture.
    if (source)
        material.SetTextureParameter(u"texturen2", *source);
    stage_.SetOverrideMaterial(material);
    stage_.Run();
}

// An empty name or a failed load leaves `fresh` without a texture, which clears the one held. The
// change counts as done in either case, so a file that fails is not tried again on each redraw,
// only after a new name or when EnsureTargets asks for it.
void glowpass::LoadDirt() {
    TextureHandle fresh;
    if (settings_.dirtMapFile.Length() > 0) {
        if (fresh.Initialize(settings_.dirtMapFile.data())) {
            ClientTexture* client = fresh.GetClientTexture();
            client->SetAddressModeU(kAddressWrap);
            client->SetAddressModeV(kAddressWrap);
            client->SetOverrideSamplerState(true);
        } else {
            LogWarning(WStr::Format(GlowpassText(kDirtText).data(),
                                    WStr::FromUTF8(TextureHandle::LastLoadProblem()).data()));
        }
    }
    // The texture held before goes in any case: the new file replaces it.
    cache_->dirtTexture.Release();
    cache_->dirtTexture = fresh;
    dirtChanged_ = false;
}

void glowpass::Render() {
    if (!settings_.enabled || !colorTarget_.IsValid())
        return;
    // The weights below divide by the level count and the chain starts at levelTargets[0], so at
    // least one level is needed.
    if (settings_.levelCount < 1)
        settings_.levelCount = 1;
    if (!effectsLoaded_) {
        WarnOnce(Warning::Effects, WStr::Format(GlowpassText(kEffectsText).data(), effectProblem_.data()));
        return;
    }
    if (GetIDisplayManager()->GetDeviceFeatureLevel() < kFeatureLevelShaderModel5) {
        WarnOnce(Warning::FeatureLevel, GlowpassText(kFeatureLevelText));
        return;
    }
    const int width = colorTarget_.GetWidth();
    const int height = colorTarget_.GetHeight();
    const int levels = settings_.levelCount;
    bool targetsMade = true;
    // A true result makes the dirt map load again further down. If the targets could not be made,
    // the mark stays set for a later redraw.
    if (cache_->EnsureTargets(width, height, colorTarget_.GetFormat(), levels, targetsMade))
        dirtChanged_ = true;
    if (!targetsMade) {
        WarnOnce(Warning::Targets, WStr::Format(GlowpassText(kTargetsText).data(), width, height));
        return;
    }
    camera_->SetViewMatrix(Matrix44::Identity());
    camera_->SetProjectionMatrix(Matrix44::Identity());
    // Clearing stays off because several passes build on what a target already holds: the
    // foreground over the background, each level onto the bloom target, and the composite onto the
    // scene. This is also why the bloom target needs its own black pass.
    stage_.SetClearColorBuffer(false);
    stage_.SetClearDepth(false);
    stage_.SetBackgroundColor(0, 0, 0, 1);
    stage_.SetCamera(camera_);
    stage_.SetRenderWorld(world_);
    stage_.SetVisibilityGroup(kVisibilityGroup);

    TargetCache& cache = *cache_;
    // Sources: the accumulation starts black; the background goes under the colour target.
    effects_[Copy].SetActiveTechniqueName(u"InitBlack");
    Draw(Copy, cache.bloomTarget.GetSubTarget(0), nullptr);
    // Stays selected for the other copies in this method; the next Render switches back to
    // "InitBlack" first.
    effects_[Copy].SetActiveTechniqueName(u"SampleTexture");
    const bool composed = settings_.useBackground && backgroundTarget_.IsValid();
    if (composed) {
        Draw(Copy, cache.sceneTarget.GetSubTarget(0), &backgroundTarget_);
        effects_[Foreground].SetTextureParameter(u"foregroundTexture", colorTarget_);
        Draw(Foreground, cache.sceneTarget.GetSubTarget(0), nullptr);
    }

    HLSLMaterialHandle& bright = effects_[Bright];
    bright.SetFloat4Parameter(u"gTintColor", settings_.tintColor[0], settings_.tintColor[1],
                              settings_.tintColor[2], settings_.tintFactor);
    bright.SetFloat3Parameter(u"gThreshold", settings_.threshold, settings_.smoothWidth, 0.0f);
    if (composed)
        Draw(Bright, cache.brightTarget.GetSubTarget(0), &cache.sceneTarget);
    else
        Draw(Bright, cache.brightTarget.GetSubTarget(0), &colorTarget_);

    // Each level is drawn from the one before it, so the order matters. The whole chain is
    // finished before any blur, so no level is made from a blurred one.
    Draw(Copy, cache.levelTargets[0].GetSubTarget(0), &cache.brightTarget);
    for (size_t i = 1; i < static_cast<size_t>(levels); ++i)
        Draw(Copy, cache.levelTargets[i].GetSubTarget(0), &cache.levelTargets[i - 1]);

    effects_[HorizontalBlur].SetActiveTechniqueName(BlurTechniqueName(settings_.kernelSize));
    effects_[VerticalBlur].SetActiveTechniqueName(BlurTechniqueName(settings_.kernelSize));
    HLSLMaterialHandle& composite = effects_[Composite];
    composite.SetActiveTechniqueName(u"WithoutDirtMap");
    // An empty handle takes off the dirt texture bound by the previous Render, as the gathering
    // passes work without it.
    composite.SetTextureParameter(u"dirtTexture", TextureHandle());
    // Falls linearly from level to level: with 4 levels the weights are 1, 0.75, 0.5 and 0.25, and
    // a strength of 2 turns them into 2, 1.5, 1 and 0.5.
    float weight = 1.0f;
    for (size_t j = 0; j < static_cast<size_t>(levels); ++j) {
        TextureHandle& level = cache.levelTargets[j];
        TextureHandle& scratch = cache.scratchTargets[j];
        // One texel in texture coordinates: 1/512 for a level 512 wide. The horizontal blur steps
        // by the width, the vertical by the height.
        effects_[HorizontalBlur].SetFloatParameter(u"gStep", 1.0f / static_cast<float>(level.GetWidth()));
        effects_[VerticalBlur].SetFloatParameter(u"gStep", 1.0f / static_cast<float>(level.GetHeight()));
        // A target cannot be read and drawn into in the same pass, so the horizontal result goes
        // to the scratch target and the vertical pass brings it back. The level then holds its
        // blurred image, which showLevel can display.
        Draw(HorizontalBlur, scratch.GetSubTarget(0), &level);
        Draw(VerticalBlur, level.GetSubTarget(0), &scratch);
        composite.SetFloat3Parameter(u"gBlendBloomDirtFactors", weight * settings_.strength, 0.0f, 0.0f);
        composite.SetTextureParameter(u"bloomTexture", level);
        Draw(Composite, cache.bloomTarget.GetSubTarget(0), nullptr);
        weight -= 1.0f / static_cast<float>(levels);
    }

    // Done only this late, past all early returns, so a change made while bloom could not be drawn
    // is still pending here.
    if (dirtChanged_)
        LoadDirt();

    // A map that is switched off or did not load falls back to the technique without dirt and a
    // factor of 0.
    const bool dirt = settings_.useDirtMap && cache.dirtTexture.IsValid();
    composite.SetActiveTechniqueName(dirt ? u"WithDirtMap" : u"WithoutDirtMap");
    composite.SetTextureParameter(u"bloomTexture", cache.bloomTarget);
    composite.SetTextureParameter(u"dirtTexture", cache.dirtTexture);
    // The first factor is 1 because the strength already went into each level's weight; using it
    // again would square its effect.
    composite.SetFloat3Parameter(u"gBlendBloomDirtFactors", 1.0f, dirt ? settings_.dirtIntensity : 0.0f,
                                 0.0f);
    Draw(Composite, colorTarget_, nullptr);

    // The display options draw over the finished image in this order, so with several set the
    // later one ends up on top: level over bright over bloom.
    if (settings_.showBloomTarget)
        Draw(Copy, colorTarget_, &cache.bloomTarget);
    if (settings_.showBrightTarget)
        Draw(Copy, colorTarget_, &cache.brightTarget);
    // With 4 levels, 0 to 3 show a level; -1 or 4 shows none. The check also guards the index into
    // levelTargets.
    if (settings_.showLevel >= 0 && settings_.showLevel < levels)
        Draw(Copy, colorTarget_, &cache.levelTargets[static_cast<size_t>(settings_.showLevel)]);
}

} // namespace ZarnGraphics
