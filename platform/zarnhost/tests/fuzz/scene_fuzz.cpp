// Scene description files with the files they name: any description loads whole or is refused with the
// file, the place and the problem, leaving the scene as it was. The input is the description, then each
// file it names after a line "--- NAME" (an OBJ mesh, a bitmap). Body files (STEP and the kernel's own)
// are left out, so that a description naming one finds it missing: each is read in a process of its
// own, hundreds of times slower than the rest of a scene, and they have their own target (body_file).

#include "cmake/fuzz/fuzz_support.h"
#include "platform/zarnhost/sceneloader.h"
#include "platform/zkernel/core.h"
#include "platform/zkernel/inode.h"

#include <cctype>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto& folder = zarn_fuzz::Scratch();
    std::vector<std::filesystem::path> written;
    for (const zarn_fuzz::Part& part : zarn_fuzz::SplitParts(zarn_fuzz::Text(data, size), "scene.json")) {
        std::string extension = std::filesystem::path(part.name).extension().string();
        for (char& c : extension)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        if (extension == ".step" || extension == ".stp" || extension == ".brep" || extension == ".brp")
            continue;
        written.push_back(folder / part.name);
        zarn_fuzz::WriteFile(written.back(), part.bytes);
    }
    GetCOREInterface()->ResetScene();
    std::string error;
    zarnhost::SceneSummary summary;
    if (zarnhost::LoadScene(folder / "scene.json", error, &summary)) {
        ZARN_FUZZ_CHECK(summary.nodes >= GetCOREInterface()->GetRootNode()->NumberOfChildren(),
                        "the summary counts every node of the scene");
        zarnhost::DescribeScene(folder / "scene.json", summary);
    } else {
        ZARN_FUZZ_CHECK(error.rfind((folder / "scene.json").string() + ": ", 0) == 0,
                        "the error names the file: " + error);
        ZARN_FUZZ_CHECK(GetCOREInterface()->GetRootNode()->NumberOfChildren() == 0,
                        "a refused description loads nothing");
    }
    GetCOREInterface()->ResetScene();
    std::error_code ignored; // a name too long to make was never written
    for (const auto& file : written)
        std::filesystem::remove(file, ignored);
    return 0;
}
