// The file side of the Import task: the reader a path goes to, and what a file brings beside the mesh,
// its property line and its names.

#include "ormundlib/islands/CDataMap.h"
#include "ormundlib/islands/CMultiMeshUV.h"
#include "ormundlib/islands/CSubMesh.h"
#include "ormundlib/islands/CSymPlane.h"
#include "ormundlib/meshio/CMeshIO.h"
#include "ormundlib/tasks/ImportSteps.h"
#include "ormundlib/util/CEx.h"

#include <algorithm>
#include <memory>

namespace NOMD::NImport {

using namespace MeshFlags;

namespace {

bool EndsWith(const std::string& text, const char* suffix) {
    const std::string s(suffix);
    // The length test comes first, because for a text shorter than the suffix the subtraction
    // would wrap around.
    return text.size() >= s.size() && text.compare(text.size() - s.size(), s.size(), s) == 0;
}

// A list that extends with 0 to the mesh's polygon count (fill-in polygons come last), checked against
// the number of polygons the mesh was built from.
std::vector<int> PerMeshPolygon(std::vector<int> ids, const CMultiMeshUV& mesh, const char* message) {
    // The clamp to 0 keeps a negative count from turning into a huge unsigned size.
    if (ids.size() != std::size_t(std::max(mesh.GetInt("NonFillInPolysNB"), 0)))
        NOMD_THROW_CODE(message);
    // A mesh built from 10 polygons that now has 12 gets two zeros appended. The max means the
    // list can grow but not shrink.
    ids.resize(std::max<std::size_t>(ids.size(), mesh.GetPolyNB()), 0);
    return ids;
}

} // namespace

int ReadMeshFile(const std::string& path, CMeshIO& io) {
    // Decided before a reader runs, so io is left untouched.
    if (EndsWith(path, ".kvx") || EndsWith(path, ".KVX"))
        return kFormatNotSupported;
    // Just these two spellings match: "a.Stl" goes to the OBJ reader.
    const int h =
        EndsWith(path, ".stl") || EndsWith(path, ".STL") ? io.ReadStlFile(path) : io.ReadObjFile(path);
    // Turns a successful read without polygons into an error, so a caller that gets 0 can count on
    // at least one polygon. Other codes pass through unchanged.
    if (h == 0 && io.PolyXYZIDs.empty()) {
        io.ReadProblem = "the file holds no polygon";
        return CMeshIO::kPolygonListError;
    }
    return h;
}

// Collects what Apply will write, with the mesh const, so an exception here leaves it unchanged.
// The two parts are independent: a request may enable the properties, the groups, both or neither.
CFileUpdate::CFileUpdate(const CVal& params, const CMeshIO& io, const CMultiMeshUV& mesh) {
    // Without a table in io.Props the flag stays false, and Apply then skips the property part
    // even though it was requested.
    props = params.Enabled("File.UVWProps") && io.Props.GetType() == VT_TABLE;
    if (props) {
        const CVal& p = io.Props;
        for (const auto& [key, flag] :
             {std::pair{"Mesh.VertsUVW.Selected", kSelected}, std::pair{"Mesh.VertsUVW.Pined", kVertPinned}})
            if (p.Enabled(key))
                verts.push_back({p.GetInts(key), flag});
        for (const auto& [key, flag] : {std::pair{"Mesh.EdgesUVW.Selected", kSelected},
                                        std::pair{"Mesh.EdgesUVW.ConstrainedH", kEdgeConstrainedH},
                                        std::pair{"Mesh.EdgesUVW.ConstrainedV", kEdgeConstrainedV}})
            if (p.Enabled(key))
                edges.push_back({p.GetInts(key), flag});
        if (p.Enabled("Mesh.IslandsUVW.Selected"))
            islands = p.GetInts("Mesh.IslandsUVW.Selected");
        // Built now rather than in Apply, so a description its constructor refuses fails before
        // the mesh changes.
        if (p.Enabled("Mesh.SymPlane"))
            symPlane = CRef(std::make_unique<CSymPlane>(p.Get("Mesh.SymPlane")).release());
        // Passes false for imported: a vertex map from the file must hold one element per mesh
        // vertex, not per imported texture coordinate.
        if (p.Enabled("Mesh.Maps")) {
            const CTable& table = p.GetTable("Mesh.Maps");
            for (std::size_t i = 0; i < table.Size(); ++i)
                maps.emplace_back(table.GetNameAt(i),
                                  PreparedMap(table.GetNameAt(i), *table.GetAt(i), io, mesh, false));
        }
    }
    groups = params.Enabled("File.ImportGroups");
    if (groups) {
        materialsNames = io.GetMaterialsNames();
        materialsPolyIDs = PerMeshPolygon(io.GetMaterialsPolyIDs(), mesh,
                                          "The CMeshIO materials poly IDs doesn't have the correct size. It "
                                          "must have the same size of the polygon number");
        smoothingGroupsPolyIDs = PerMeshPolygon(io.GetSmoothingGroupsPolyIDs(), mesh,
                                                "The CMeshIO smoothing groups doesn't have the correct size. "
                                                "It must have the same size of the polygon number");
        // A "." in a key would nest tables: group names keep theirs as ":".
        for (auto& [name, ids] : io.GetPolyGroups()) {
            // A group without a name has no key to be stored under.
            if (name.empty())
                continue;
            std::string key = name;
            // "arm.left" is stored as "arm:left".
            std::replace(key.begin(), key.end(), '.', ':');
            polyGroups.emplace_back(std::move(key), std::move(ids));
        }
    }
}

// Must get the mesh the constructor was given, since the maps and the per-polygon lists were sized
// for it. Vertex, edge and island ids outside the mesh are skipped here, not reported. Flags are
// added to those already set; none is cleared.
void CFileUpdate::Apply(CMultiMeshUV& mesh) const {
    if (props) {
        const unsigned vertNB = mesh.GetVertNB();
        for (const SFlagged& set : verts)
            for (const int v : set.ids)
                if (v >= 0 && unsigned(v) < vertNB)
                    mesh.GetVert(unsigned(v)).flags |= set.flag;
        // The ids come in pairs of vertices: 4, 7, 7, 9 names the edges 4-7 and 7-9. An odd id at
        // the end is ignored.
        for (const SFlagged& set : edges)
            for (std::size_t i = 0; i + 1 < set.ids.size(); i += 2) {
                // A negative id becomes a large unsigned number, -1 for instance 4294967295, so
                // the one comparison below refuses both ends of the range.
                const unsigned a = unsigned(set.ids[i]), b = unsigned(set.ids[i + 1]);
                if (a >= vertNB || b >= vertNB)
                    continue;
                const unsigned e = mesh.GetEdgeID(a, b);
                // Two valid vertices need not be joined by an edge; such a pair is passed over.
                if (e != kNoID)
                    mesh.GetEdge(e).flags |= set.flag;
            }
        for (const int i : islands)
            if (i >= 0 && unsigned(i) < mesh.GetIslandNB())
                if (CSubMesh* island = mesh.GetIsland(unsigned(i)))
                    island->SetFlags(island->GetFlags() | kSelected);
        // Copies the values into the mesh's own "SymPlane" entries instead of replacing the table.
        // UpdateSymSides comes after the last of them, so that it works from the complete plane.
        if (symPlane.IsValid()) {
            for (const char* key : {"Point", "Normal"})
                mesh.SetVector3D(std::string("SymPlane.") + key) = symPlane->GetVector3D(key);
            mesh.SetDouble("SymPlane.Threshold") = symPlane->GetDouble("Threshold");
            mesh.SetBool("SymPlane.Enabled") = symPlane->GetBool("Enabled");
            mesh.UpdateSymSides();
        }
        if (!maps.empty()) {
            for (const auto& [name, map] : maps) {
                map->SetParent(&mesh.Set("Maps"));
                mesh.Add("Maps." + name, map);
            }
            // The maps must all be in the "Maps" table by now, as in CDataUpdate::Apply.
            NDataMap::MoveAllToIslands(mesh);
        }
    }
    if (groups) {
        mesh.SetStrings("MaterialsNames") = materialsNames;
        mesh.SetInts("MaterialsPolyIDs") = materialsPolyIDs;
        mesh.SetInts("SmoothingGroupsPolyIDs") = smoothingGroupsPolyIDs;
        CVal& table = mesh.Set("PolyGroups");
        // Starts from an empty table, so that groups of an earlier import do not remain beside the
        // new ones. With no named group in the file it stays empty.
        table = CVal(VT_TABLE, none);
        for (const auto& [name, ids] : polyGroups)
            table.Add(name, CRef(ids, none));
    }
}

} // namespace NOMD::NImport
