// The bloom with its default settings against one textured full-screen quad copying the same target,
// each run ended by glFinish. "targets_made" counts the targets the bloom made after its first run
// (none: they are kept).

#include "bench/ratio_reporter.h"
#include "platform/zgpudriver/display_manager.h"
#include "viewport/glowpass/glowpass.h"
#include "viewport/glowpass/glowpass_module.h"

#include <GL/gl.h>

namespace {

using namespace ZarnSDK::Graphics;

// Times a bloom pass and a single textured quad on half-float targets of equal size. Both
// benchmarks ask for a device first, fill a colour target here, and run once untimed, so first-use
// costs stay out of the loop. Inside it, glFinish makes the clock cover finished GPU work and not
// just the submission of commands. The copy builds a small scene of its own for its one quad, and
// main pairs the two results by size.
TargetHandle ColourTarget(int width, int height) {
    TargetHandle target;
    target.Initialize(width, height, kR16G16B16A16_FLOAT);
    std::vector<float> pixels(static_cast<size_t>(width) * height * 4);
    // A fixed scatter from 0 to 0.999, the same on each run: i = 1 gives 919 / 1000 = 0.919, i = 2
    // gives 0.838.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<float>((i * 7919) % 1000) / 1000.0f;
    WriteRasterPixels(target, pixels);
    return target;
}

void BM_Bloom(benchmark::State& state) {
    if (!GetIDisplayManager()->EnsureDevice()) {
        state.SkipWithError("no OpenGL 3.3 device");
        return;
    }
    TargetHandle target = ColourTarget(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    auto* pass = new ZarnGraphics::glowpass();
    ZarnGraphics::BloomSettings settings;
    settings.enabled = true;
    pass->SetColorTarget(target);
    pass->ApplySettings(settings);
    glFinish();
    // Must stay below the untimed run, or the targets made there would be counted too.
    const size_t made = GetIDisplayManager()->TexturesCreated();
    for (auto _ : state) {
        pass->ApplySettings(settings);
        glFinish();
    }
    state.counters["targets_made"] = static_cast<double>(GetIDisplayManager()->TexturesCreated() - made);
    pass->Release();
}

void BM_FullScreenCopy(benchmark::State& state) {
    if (!GetIDisplayManager()->EnsureDevice()) {
        state.SkipWithError("no OpenGL 3.3 device");
        return;
    }
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    TargetHandle source = ColourTarget(width, height);
    TargetHandle target;
    target.Initialize(width, height, kR16G16B16A16_FLOAT);
    HLSLMaterialHandle copy;
    copy.InitializeWithResource(ZarnGraphics::kCopyEffect, ZarnGraphics::GlowpassModule(), u"SHADER");
    copy.SetActiveTechniqueName(u"SampleTexture");
    copy.SetTextureParameter(u"texturen2", source);
    GeometryRenderItemHandle item;
    item.Initialize(ZarnGraphics::MakeFullScreenQuad());
    // The stage below is set to the same group number; change both together.
    item.SetVisibilityGroup(1);
    RenderNodeHandle node;
    node.Initialize();
    node.AddRenderItem(item);
    RenderWorldHandle world;
    world.Initialize();
    world.AddNode(node);
    world.UpdateNodes();
    CustomRenderStageHandle stage;
    stage.Initialize();
    stage.SetCamera(ICamera::Create());
    stage.SetRenderWorld(world);
    stage.SetVisibilityGroup(1);
    stage.SetRenderTarget(target);
    stage.SetViewport(0, 0, width, height);
    stage.SetOverrideMaterial(copy);
    stage.Run();
    glFinish();
    for (auto _ : state) {
        stage.Run();
        glFinish();
    }
}

} // namespace

// Real time, because CPU time would leave out what the thread spends blocked in glFinish.
BENCHMARK(BM_Bloom)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FullScreenCopy)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv) {
    // The bloom may take up to 20 times as long as the copy: a 0.5 ms copy allows 10 ms.
    return bench::RunWithRatios(argc, argv, {{"BM_Bloom/*", "BM_FullScreenCopy/*", bench::AtMost(20)}});
}
