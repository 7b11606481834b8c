/*
 * Turns the viewport entries of a scene's JSON into ViewportLook values and keeps the list that
 * viewports look themselves up in by number. Reading builds and returns a list without storing it,
 * so a caller has to put the result into ViewportLooks() before ViewportLookOf can find it. File
 * names in the JSON are taken relative to the scene's folder, and bad values are reported with
 * their place in the document.
 */
#include "platform/zarnhost/viewport_looks.h"

namespace zarnhost {

using namespace scenejson;

namespace {

// A key that is left out keeps the default of BloomSettings, apart from enabled and kernel, which
// get defaults of their own here.
ZarnSDK::Graphics::BloomSettings ReadBloom(const json& j, const std::string& place,
                                           const std::filesystem::path& folder) {
    if (!j.is_object())
        Fail(place, "must be an object");
    Keys(j, place,
         {"enabled", "tint", "tintFactor", "threshold", "smoothWidth", "strength", "levels", "kernel",
          "dirtMap", "dirtIntensity", "useBackground", "showBloom", "showBright", "showLevel"});
    ZarnSDK::Graphics::BloomSettings b;
    // Bloom is on for a viewport that names its settings, unless they say otherwise.
    b.enabled = j.contains("enabled") ? Boolean(j["enabled"], Key(place, "enabled")) : true;
    if (j.contains("tint")) {
        const std::vector<float> tint = Numbers(j["tint"], Key(place, "tint"), 3, 3);
        std::copy(tint.begin(), tint.end(), b.tintColor);
    }
    auto number = [&](const char* key, float& field) {
        if (j.contains(key))
            field = Number(j[key], Key(place, key));
    };
    number("tintFactor", b.tintFactor);
    number("threshold", b.threshold);
    number("smoothWidth", b.smoothWidth);
    number("strength", b.strength);
    number("dirtIntensity", b.dirtIntensity);
    if (j.contains("levels"))
        b.levelCount = Integer(j["levels"], Key(place, "levels"), 1, 16);
    if (j.contains("kernel")) {
        // The sample count across: 3, 5, 7 or 9.
        const int samples = Integer(j["kernel"], Key(place, "kernel"), 3, 9);
        if (samples % 2 == 0)
            Fail(Key(place, "kernel"), "must be 3, 5, 7 or 9 samples");
        // The setting is an index, not a count: 3, 5, 7 and 9 samples become 0, 1, 2 and 3.
        // Without the key it is 3, the widest kernel.
        b.kernelSize = (samples - 3) / 2;
    } else {
        b.kernelSize = 3;
    }
    if (j.contains("dirtMap")) {
        const std::string file = String(j["dirtMap"], Key(place, "dirtMap"));
        // An empty name turns the map off and leaves the path empty; joined to the folder, it
        // would name the folder itself.
        b.useDirtMap = !file.empty();
        b.dirtMapFile = WStr::FromUTF8(file.empty() ? file : (folder / file).string());
    }
    if (j.contains("useBackground"))
        b.useBackground = Boolean(j["useBackground"], Key(place, "useBackground"));
    if (j.contains("showBloom"))
        b.showBloomTarget = Boolean(j["showBloom"], Key(place, "showBloom"));
    if (j.contains("showBright"))
        b.showBrightTarget = Boolean(j["showBright"], Key(place, "showBright"));
    if (j.contains("showLevel"))
        b.showLevel = Integer(j["showLevel"], Key(place, "showLevel"), -1, 16);
    return b;
}

} // namespace

// Gives one look per entry in the same order, with a default look for an entry that sets nothing,
// so positions in the list still match the viewport numbers.
std::vector<ViewportLook> ReadViewportLooks(const json& list, const std::string& place,
                                            const std::filesystem::path& sceneFolder) {
    std::vector<ViewportLook> looks;
    for (size_t i = 0; i < list.size(); ++i) {
        const json& entry = list[i];
        const std::string at = Item(place, i);
        ViewportLook look;
        if (entry.contains("background")) {
            const json& background = entry["background"];
            const std::string where = Key(at, "background");
            // A string names an image; anything else must be a list of exactly three numbers, the
            // colour.
            if (background.is_string()) {
                const std::string file = String(background, where);
                if (file.empty())
                    Fail(where, "names no image");
                look.backgroundImage = (sceneFolder / file).string();
            } else {
                const std::vector<float> colour = Numbers(background, where, 3, 3);
                std::copy(colour.begin(), colour.end(), look.background);
            }
        }
        if (entry.contains("bloom"))
            look.bloom = ReadBloom(entry["bloom"], Key(at, "bloom"), sceneFolder);
        looks.push_back(look);
    }
    return looks;
}

// The reference is to the one list shared by the whole process, so changes made through it are
// seen by later lookups.
std::vector<ViewportLook>& ViewportLooks() {
    static std::vector<ViewportLook> looks;
    return looks;
}

// A number outside the list, negative ones included, gets a default look. The result is a copy, so
// it stays valid when the list is replaced.
ViewportLook ViewportLookOf(int i) {
    const auto& looks = ViewportLooks();
    return i >= 0 && i < static_cast<int>(looks.size()) ? looks[static_cast<size_t>(i)] : ViewportLook();
}

} // namespace zarnhost
