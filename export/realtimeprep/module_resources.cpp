// The module's string table and rollup page template, registered when the module loads.

#include "export/realtimeprep/module_resources.h"

#include "platform/zarnutil/fileutil.h"
#include "platform/zresources/resources.h"

namespace {

// Counts the terminating null, which leaves 255 characters for the text; LoadStringW cuts a longer
// one to fit.
constexpr int kTextBufferSize = 256;

// Ties the registrations to the lifetime of one object: the constructor adds the strings and the
// dialog, the destructor takes them away. The handle and the lookup buffer live here too, so
// whoever reaches them through Resources() finds the registration already done.
struct ModuleResources {
    ModuleResources() {
        // Found from an address inside this module. It comes first because the locale call and
        // both registrations below are keyed by it.
        handle = ZarnSDK::ModuleHandleOf(&kAnchor);
        ZarnSDK::Util::UseLanguagePackLocale(handle);
        using namespace realtimeprep;
        // The ids have to agree with TextId, which names only the first of each run; 120 to 131
        // and 200 to 211 are therefore written as numbers. The two runs go in step: tooltip 123
        // explains option 203, "Triangulate". FillLabelTables adds its key to kExportTypeNames,
        // kClipFileModeNames and kUpAxisNames, so the order inside those runs decides which key
        // gets which name. Texts with %1 have a value filled in there and must keep the marker
        // when reworded.
        ZarnSDK::ResourceManager::RegisterStrings(
            handle,
            {
                {kDescriptionText,
                 u"Real-time export: presets, animation clips and a viewer for KVX and glTF"},
                {kCategoryText, u"Export"},
                {kClassNameText, u"Real-Time Exporter"},
                {kRollupTitleText, u"Real-Time Export Utility"},
                {120, u"Export the smoothing groups of the meshes"},
                {121, u"Export meshes with their smoothing applied"},
                {122, u"Give every vertex of a face its own normal where the faces meet at an edge"},
                {123, u"Split every polygon into triangles"},
                {124, u"Export tangents and binormals for normal maps"},
                {125, u"Export skins and their bones"},
                {126, u"Export blend shapes (morph targets)"},
                {127, u"Export the cameras of the scene"},
                {128, u"Export the animation of the scene"},
                {129, u"Export the lights of the scene"},
                {130, u"Bake the animation into keys on every frame"},
                {131, u"The axis that points up in the exported file"},
                {kEmbedTexturesTip, u"Store the textures inside the KVX file"},
                {kFolderTip, u"The folder the file is written to"},
                {kBrowseTip, u"Choose the folder"},
                {kFileNameTip, u"The name of the exported file, without its extension"},
                {kOpenInViewerTip, u"Open the exported file in KVX Review"},
                {kExportTypeTip, u"What to export: the whole scene, the selection or an object set"},
                {kObjectSetTip, u"The object set to export"},
                {kDeleteClipTip, u"Delete the clip"},
                {kSelectAllTip, u"Export every clip, or none"},
                {kClipStartTip, u"The clip's first frame"},
                {kClipEndTip, u"The clip's last frame"},
                {kClipRangeTip, u"Set the time slider to the clip"},
                {kPlayClipTip, u"Play the clip, or stop it"},
                {kClipEnabledTip, u"Export this clip"},
                {kAddClipTip, u"Add a clip over the time slider's range"},
                {kWindowTitle, u"Real-Time Export"},
                {kGeometryRollupTitle, u"Geometry"},
                {kMiscRollupTitle, u"Scene"},
                {kFolderChooserCaption, u"Choose the output folder"},
                {kMessageTitle, u"Real-Time Exporter"},
                {kBuiltInPresetName, u"Default"},
                {200, u"Smoothing Groups"},
                {201, u"Smooth Mesh"},
                {202, u"Split Per-Vertex Normals"},
                {203, u"Triangulate"},
                {204, u"Tangents and Binormals"},
                {205, u"Skinning"},
                {206, u"Blend Shapes"},
                {207, u"Cameras"},
                {208, u"Animation"},
                {209, u"Lights"},
                {210, u"Bake Animation"},
                {211, u"Up Axis:"},
                {kEmbedTexturesText, u"Embed Media"},
                {kFolderLabel, u"Folder:"},
                {kFileNameLabel, u"File Name:"},
                {kExportButtonText, u"Export"},
                {kOpenInViewerText, u"Open in KVX Review"},
                {kClipNameHeading, u"Clip"},
                {kClipStartHeading, u"Start"},
                {kClipEndHeading, u"End"},
                {kFolderPlaceholder, u"Output folder"},
                {kFileNamePlaceholder, u"File name"},
                {kClipFilePlaceholder, u"File name prefix of the clip files"},
                {kClipNamePlaceholder, u"Clip name"},
                {kExportTypeNames, u"Entire Scene"},
                {kExportTypeNames + 1, u"Selected Objects"},
                {kExportTypeNames + 2, u"Object Set"},
                {kClipFileModeNames, u"All Clips in One File"},
                {kClipFileModeNames + 1, u"One File per Clip"},
                {kUpAxisNames, u"Y"},
                {kUpAxisNames + 1, u"Z"},
                {kFolderMissingMessage, u"The output folder does not exist."},
                {kBadPathMessage, u"The file name or the output path is not valid."},
                {kReplaceQuestion, u"%1 already exists. Do you want to replace it?"},
                {kKvxFailedMessage, u"The KVX export failed."},
                {kKvxDoneMessage, u"The KVX export is done."},
                {kNoFileNameMessage, u"Enter a file name."},
                {kSettingsWithClips, u"clips"},
                {kSettingsWithoutClips, u"noclips"},
                {kViewerMissingMessage,
                 u"KVX Review was not found or could not be started. Set its location, or download it."},
                {kNoClipsMessage, u"Add at least one animation clip."},
                {kBadClipRangeMessage, u"Every clip must start before it ends."},
                {kBadClipNameMessage, u"Clip names are made of letters, digits, underscores and $, and start "
                                      u"with one of the first three."},
                {kNoFolderMessage, u"Choose an output folder."},
                {kViewerStartedLog, u"KVX Review started: %1"},
            });
        // Goes under the same handle as the strings, so the destructor can withdraw both with it.
        // The page consists of a single button.
        ZarnSDK::ResourceManager::RegisterDialog(
            handle, kRollupDialog,
            {{ZarnSDK::DialogControl::Kind::PushButton, kOpenDialogButton, u"Open the Real-Time Exporter"}});
    }
    // Runs when the static object is destroyed, and undoes the registrations in reverse order. The
    // handle is still usable here, as members go only after the destructor's body.
    ~ModuleResources() {
        ZarnSDK::ResourceManager::UnregisterDialogs(handle);
        ZarnSDK::ResourceManager::UnregisterStrings(handle);
    }

    // Only its address is used, never its value. It must be a static member: a local variable
    // would lie on the stack, outside the module's image.
    static constexpr int kAnchor = 0;
    // Stays null until the constructor has looked it up; GetResourceString checks for that before
    // loading a text.
    HINSTANCE handle = nullptr;
    // The one buffer behind every pointer that GetResourceString returns. A caller that keeps the
    // pointer for text 2, "Export", and then asks for text 3 finds "Real-Time Exporter" behind
    // both. Lookups must therefore not run on two threads at once.
    MCHAR text[kTextBufferSize] = {};
};

// A function-local static is built on the first call, so code that asks for a text during its own
// static initialisation still gets a finished object, whichever source file is initialised first.
// The reference below makes sure that the call happens at load even if nobody else asks.
ModuleResources& Resources() {
    static ModuleResources resources;
    return resources;
}

// Registered when the module loads, not on first use.
[[maybe_unused]] const ModuleResources& g_loaded = Resources();

} // namespace

namespace realtimeprep {

// Going through Resources() means the handle is set even when this is called before g_loaded is
// initialised.
HINSTANCE ModuleHandle() {
    return Resources().handle;
}

} // namespace realtimeprep

// LoadStringW returns the number of characters copied, and 0 for a missing or an empty text, so
// the two cannot be told apart and both give null. Negative ids are turned away before the cast,
// which would make 4294967295 out of -1.
const MCHAR* GetResourceString(int id) {
    ModuleResources& resources = Resources();
    if (!resources.handle || id < 0 ||
        LoadStringW(resources.handle, static_cast<UINT>(id), resources.text, kTextBufferSize) == 0)
        return nullptr;
    return resources.text;
}
