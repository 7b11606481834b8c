#pragma once
// The scene description file: a JSON file that builds the stand-in host's scene (see the README for its
// format). Loading replaces the current scene only when the whole file is sound; otherwise the error
// names the file, the place in it and the problem, and the current scene stays as it was.

#include "platform/zarnhost/zarnhost_scene_export.h"
#include "platform/zarnutil/wstr.h"
#include "platform/zkernel/interval.h"

#include <filesystem>
#include <functional>
#include <string>

namespace zarnhost {

struct SceneSummary {
    int nodes = 0;
    int hidden = 0;
    int selected = 0;
    int meshes = 0;    // distinct mesh objects
    int solids = 0;    // distinct solid-body objects
    int others = 0;    // distinct cameras, shapes, NURBS and particle systems
    int instanced = 0; // nodes that share their object with an earlier node
    int materials = 0;
    int maps = 0;
    Interval range;
};

// Loading broadcasts NOTIFY_SYSTEM_POST_NEW and NOTIFY_SCENE_CLOSED, then NOTIFY_FILE_PRE_OPEN, then
// after the loading NOTIFY_FILE_POST_OPEN, or NOTIFY_FILE_OPEN_FAILED when the file is not sound.
ZARNHOST_SCENE_EXPORT bool LoadScene(const std::filesystem::path& file, std::string& error,
                                     SceneSummary* summary = nullptr);

// A script the scene file carries: "scripts": [{"kind": "ZRS_PERSISTENT_CALLBACK", "language":
// "ZarnScript" or "Python", "text": "..."}], kinds as scenescripts.h names them. A scene's scripts run
// in file order once its nodes are in place, before NOTIFY_FILE_POST_OPEN.
struct SceneScript {
    enum class Language { ZarnScript, Python };
    int kind = 0;
    Language language = Language::ZarnScript;
    WStr text;
};
// Runs one as embedded source: ZarnScript text as it is, Python through the host's "python" interface.
// True when it ran without an error (which goes to the listener and the host log).
ZARNHOST_SCENE_EXPORT bool RunSceneScript(const SceneScript& script);
// What runs the scene's scripts instead of RunSceneScript (the host counts them first); empty restores it.
using SceneScriptRunner = std::function<void(const SceneScript&)>;
ZARNHOST_SCENE_EXPORT void SetSceneScriptRunner(SceneScriptRunner runner);

// One line per fact, for people.
ZARNHOST_SCENE_EXPORT std::string DescribeScene(const std::filesystem::path& file,
                                                const SceneSummary& summary);

} // namespace zarnhost
