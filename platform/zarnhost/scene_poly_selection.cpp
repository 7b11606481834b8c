/*
 * Applies a scene file's sub-object selection to a poly mesh. The keys are checked and the level
 * is resolved first, then the mesh is filled in, and after that the vertex, face and edge lists
 * set MN_SEL one after another. The first bad entry ends the function through Fail with the
 * earlier flags already set, so the caller has to drop the mesh then, as the scene loader does.
 */
#include "platform/zarnhost/scene_poly_selection.h"

namespace zarnhost {

using namespace scenejson;

void ApplyPolySelection(const json& j, const std::string& place, MNMesh& mesh) {
    Keys(j, place, {"level", "vertices", "edges", "faces"});
    static const std::pair<const char*, DWORD> levels[] = {
        {"object", MNM_SL_OBJECT}, {"vertex", MNM_SL_VERTEX}, {"edge", MNM_SL_EDGE}, {"face", MNM_SL_FACE}};
    // An entry without "level" still sets the mesh's level, to object.
    DWORD level = MNM_SL_OBJECT;
    if (j.contains("level")) {
        const std::string name = String(j["level"], Key(place, "level"));
        bool known = false;
        for (const auto& [text, value] : levels) {
            if (name == text)
                level = value, known = true;
        }
        if (!known)
            Fail(Key(place, "level"), "must be object, vertex, edge or face");
    }
    // Has to come before the edge list is read, because the search below walks mesh.e.
    mesh.FillInMesh();
    mesh.selLevel = level;
    if (j.contains("vertices")) {
        const std::string at = Key(place, "vertices");
        const std::vector<int> list = Indices(j["vertices"], at);
        for (size_t i = 0; i < list.size(); ++i) {
            // Indices count from 0: a mesh of 8 vertices takes 0 to 7 and refuses 8.
            if (list[i] >= mesh.VNum())
                Fail(Item(at, i), "names vertex " + std::to_string(list[i]) + " of a mesh of " +
                                      std::to_string(mesh.VNum()));
            mesh.v[size_t(list[i])].SetFlag(MN_SEL);
        }
    }
    if (j.contains("faces")) {
        const std::string at = Key(place, "faces");
        const std::vector<int> list = Indices(j["faces"], at);
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i] >= mesh.FNum())
                Fail(Item(at, i), "names face " + std::to_string(list[i]) + " of a mesh of " +
                                      std::to_string(mesh.FNum()));
            mesh.f[size_t(list[i])].SetFlag(MN_SEL);
        }
    }
    if (j.contains("edges")) {
        const std::string at = Key(place, "edges");
        const json& list = Array(j["edges"], at);
        for (size_t i = 0; i < list.size(); ++i) {
            const std::vector<int> ends = Indices(list[i], Item(at, i));
            if (ends.size() != 2)
                Fail(Item(at, i), "an edge is named by its two vertices");
            int found = -1;
            // The two ends may come in either order, so [3, 1] finds an edge stored as 1, 3. found
            // stays -1 when no edge joins the pair.
            for (int e = 0; e < mesh.ENum() && found < 0; ++e) {
                const MNEdge& me = mesh.e[size_t(e)];
                if ((me.v1 == ends[0] && me.v2 == ends[1]) || (me.v1 == ends[1] && me.v2 == ends[0]))
                    found = e;
            }
            if (found < 0)
                Fail(Item(at, i), "no edge of the mesh joins vertices " + std::to_string(ends[0]) + " and " +
                                      std::to_string(ends[1]));
            mesh.e[size_t(found)].SetFlag(MN_SEL);
        }
    }
}

} // namespace zarnhost
