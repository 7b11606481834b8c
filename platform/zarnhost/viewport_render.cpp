/*
 * Draws the active viewport once and stores it as an 8-bit RGB PNG. One evaluation context
 * carrying the viewport's bloom settings passes through the background, the scene and then the
 * view fragments, and the output of the last fragment that evaluated is read back as floats. The
 * PNG is encoded in memory before the file is touched, so a failure at an earlier step leaves an
 * old image as it was. The device has to exist before the first fragment is made.
 */
#include "platform/zarnhost/viewport_render.h"

#include "platform/ZarnGraphicsObjects/view_fragment.h"
#include "platform/zarnhost/viewport_fragments.h"
#include "platform/zarnutil/fileutil.h"
#include "platform/zgpudriver/display_manager.h"
#include "platform/zkernel/classdir.h"
#include "platform/zkernel/cmdmode.h"
#include "platform/zkernel/core.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cmath>

namespace zarnhost {

using namespace ZarnSDK::Graphics;

namespace {

void AppendBytes(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

} // namespace

bool RenderViewport(const std::string& pngPath, std::string& error) {
    if (!GetIDisplayManager()->EnsureDevice()) {
        error = "no OpenGL 3.3 device: " + GetIDisplayManager()->DeviceProblem();
        return false;
    }
    ZarnSDK::Viewports& viewports = ZarnSDK::Viewports::Get();
    const ZarnSDK::ViewportCamera camera = viewports.Active();
    const ViewportLook look = ViewportLookOf(viewports.ActiveIndex());

    auto background =
        RefPtr<BackgroundFragment>::Adopt(new BackgroundFragment(camera.width, camera.height, look, error));
    // A constructor returns nothing, so its failure shows as text in `error`; callers should pass
    // the string in empty.
    if (!error.empty())
        return false;
    auto scene = RefPtr<SceneFragment>::Adopt(new SceneFragment(camera, GetCOREInterface()->GetTime()));

    IViewportViewSetting settings;
    settings.Bloom() = look.bloom;
    ViewExp view;
    // The view and the context hold pointers to these locals, which therefore have to outlive the
    // last DoEvaluate.
    view.SetInterface(IVIEWPORT_VIEW_SETTING_INTERFACE, &settings);
    ViewParameter parameter(&view, true);
    EvaluationContext context{&parameter};
    background->DoEvaluate(&context);
    if (!scene->DoEvaluate(&context)) {
        error = scene->Problem();
        return false;
    }

    // The view fragments of the loaded modules, each on the output of the one before.
    std::vector<RefPtr<Fragment>> chain;
    Fragment* last = scene.get();
    for (ClassDesc* desc : ClassDirectory::Get().ClassesOf(VIEW_FRAGMENT_CLASS_ID)) {
        auto* made = static_cast<ViewFragment*>(desc->Create(FALSE));
        if (!made)
            continue;
        // The chain holds a reference to each fragment made, because `last` is a bare pointer that
        // is still read after the loop.
        chain.push_back(RefPtr<Fragment>::Adopt(made));
        Fragment* fragment = chain.back().get();
        fragment->GetParameterTable().Set(L"BackgroundFragmentForBloom", Variable(background.get()));
        // A fragment that takes no input, refuses the connection or fails to evaluate is passed
        // over: if the second of three fails, the third reads the first.
        if (fragment->GetNumberOfInputs() > 0 && fragment->ConnectInput(0, last, 0) &&
            fragment->DoEvaluate(&context))
            last = fragment;
    }

    std::vector<float> pixels;
    if (!ReadRasterPixels(last->GetOutput(0)->AsTarget(), pixels)) {
        error = "the viewport's image cannot be read back";
        return false;
    }
    std::vector<unsigned char> rgb(static_cast<size_t>(camera.width) * camera.height * 3);
    // Four floats in, three bytes out: the fourth channel is dropped. A value of 0.5 gives 127.5
    // and rounds to 128, and 1.7 is clamped to 255.
    for (size_t i = 0, j = 0; i < rgb.size(); i += 3, j += 4)
        for (size_t c = 0; c < 3; ++c)
            rgb[i + c] =
                static_cast<unsigned char>(std::lround(std::clamp(pixels[j + c], 0.0f, 1.0f) * 255.0f));
    std::string png;
    if (!stbi_write_png_to_func(AppendBytes, &png, camera.width, camera.height, 3, rgb.data(),
                                camera.width * 3)) {
        error = "the image cannot be encoded";
        return false;
    }
    std::string writeError;
    if (!ZarnSDK::Util::ReplaceFileContents(pngPath, png, &writeError)) {
        error = pngPath + ": " + writeError;
        return false;
    }
    return true;
}

} // namespace zarnhost
