// OBJ files as the scene description names them: any bytes read or are refused with the file and the
// line, and a mesh that was read is sound and builds a host mesh.

#include "cmake/fuzz/fuzz_support.h"
#include "platform/zarnhost/objreader.h"
#include "platform/ztrimesh/mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto file = zarn_fuzz::Scratch() / "fuzz.obj";
    zarn_fuzz::WriteFile(file, zarn_fuzz::Text(data, size));
    zarnhost::MeshDescription mesh;
    std::string error;
    if (!zarnhost::ReadObj(file, mesh, error)) {
        ZARN_FUZZ_CHECK(error.rfind(file.string() + ":", 0) == 0, "the error names the file: " + error);
        return 0;
    }
    const std::string problem = mesh.Check();
    ZARN_FUZZ_CHECK(problem.empty(), "a mesh read is sound: " + problem);
    Mesh built;
    mesh.ToMesh(built);
    ZARN_FUZZ_CHECK(built.getNumVerts() == static_cast<int>(mesh.verts.size()), "the host mesh has every vertex");
    return 0;
}
