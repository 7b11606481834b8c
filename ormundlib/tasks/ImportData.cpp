// The parameters of the Import task, and what it brings beside the mesh: texture coordinates and data
// maps, checked whole before any of them changes the mesh.

#include "ormundlib/islands/CDataMap.h"
#include "ormundlib/islands/CMultiMeshUV.h"
#include "ormundlib/meshio/CMeshIO.h"
#include "ormundlib/tasks/ImportSteps.h"

#include <cmath>
#include <cstdint>
#include <memory>

namespace NOMD::NImport {

namespace {

const char* const kUVW = "Data.CoordsUVW";
const char* const kImported = "Data.UseImportedUVWPolygons";

// Values per element times the number of elements, in 64 bits.
bool HoldsPer(const std::vector<double>& data, int size, std::size_t elements) {
    // The product is exact: size 2 over 4 elements accepts 8 values, not 7 or 9. PreparedMap
    // refuses a size below 1 first, because a negative one would become a huge unsigned factor
    // here.
    return data.size() == std::uint64_t(size) * elements;
}

std::string MapSizeMessage(const std::string& name) {
    return "CDataMap : '" + name + "' has incorrect size.";
}

} // namespace

// The mesh is const here: a fault throws while nothing has changed, and the caller attaches the
// finished map later. Polygon maps and vertex maps in the mesh's own numbering keep their data as
// given; a vertex map in the imported numbering has its "Data" rewritten.
CRef PreparedMap(const std::string& name, const CVal& description, const CMeshIO& io,
                 const CMultiMeshUV& mesh, bool imported) {
    NDataMap::CheckName(name);
    CRef map(std::make_unique<CDataMap>(description).release());
    const std::vector<double>& data = Doubles(*map, "Data");
    const int size = map->GetInt("Size");
    if (size < 1)
        throw CEx("CDataMap : '" + name + "' has a Size below 1: each element needs at least one value.");
    const std::string primType = map->GetString("PrimType");
    if (primType == "Polygon") {
        if (!HoldsPer(data, size, io.PolyUVWIDs.size()))
            throw CEx(
                "CDataMap : '" + name +
                "' has incorrect size. Did you forget that for polygon maps, the polygon count must exclude "
                "the polygons that fill mesh's holes ? So the polygon count must be equal to the imported "
                "polygons counts, and not the internal polygon count.");
        return map;
    }
    if (primType != "Vertex")
        throw CEx("CTaskImport can only import CDataMap of type Vertex or Polygon.");
    if (!imported) {
        if (!HoldsPer(data, size, mesh.GetVertNB()))
            throw CEx(MapSizeMessage(name));
        return map;
    }
    if (!HoldsPer(data, size, io.UVWCoords.size()))
        throw CEx(MapSizeMessage(name));
    // From the imported numbering to the mesh's vertices, corner by corner.
    const std::size_t s = std::size_t(size);
    // Starts at zero, so a vertex that no imported corner reaches ends with zeros.
    std::vector<double> values(s * mesh.GetVertNB(), 0.0);
    // With s = 2, texture id 3 and vertex 5, the values at 6 and 7 go to 10 and 11. A vertex
    // shared by several corners is written once per corner, and the last one stays.
    ForEachImportedCorner(io, mesh, [&](unsigned v, unsigned w) {
        // The data was checked against the number of coordinates, so this test also keeps the read
        // inside it.
        if (w < io.UVWCoords.size())
            std::copy_n(data.begin() + std::ptrdiff_t(s * w), s, values.begin() + std::ptrdiff_t(s * v));
    });
    // Comes last because data refers to the entry replaced here.
    map->Add("Data", CRef(values, none));
    return map;
}

bool ArrayMode(const CVal& params) {
    for (const char* path : {"Data.PolySizes", "Data.PolyXYZIDs", "Data.CoordsXYZ", "Data.PolyUVWIDs"})
        if (params.Enabled(path))
            return true;
    return false;
}

// Narrower than ArrayMode: "Data.CoordsXYZ" without "Data.PolySizes" makes ArrayMode true but
// builds no mesh.
bool BuildsMesh(const CVal& params) {
    return params.Enabled("File.XYZ") || params.Enabled("File.XYZUVW") || params.Enabled("Data.PolySizes");
}

const std::vector<int>& Ints(CVal& params, const std::string& path) {
    CVal& node = params.Set(path);
    // The type must match exactly; a list of doubles is refused, not rounded.
    if (node.GetType() != VT_INTS)
        throw CVal::CExBadType(path, VT_INTS, node.GetType());
    return node.GetInts();
}

// Returns a reference, not a copy: the node in params must outlive its use and stay unchanged.
// CDataUpdate holds on to one as a pointer until Apply.
const std::vector<double>& Doubles(CVal& params, const std::string& path) {
    CVal& node = params.Set(path);
    if (node.GetType() != VT_DOUBLES)
        throw CVal::CExBadType(path, VT_DOUBLES, node.GetType());
    return node.GetDoublesNoConv();
}

const std::vector<int>& UnmappedPolygons(CVal& params) {
    // Static, so the reference returned for an absent list stays valid after the call.
    static const std::vector<int> kNone;
    return params.Exists("Data.UnmappedPolyIDs") ? Ints(params, "Data.UnmappedPolyIDs") : kNone;
}

CDataUpdate::CDataUpdate(CVal& params, const CMeshIO& io, const CMultiMeshUV& mesh) {
    imported = params.Enabled(kImported);
    // With "Data.PolySizes" the request builds a mesh, so uvw stays null and Apply leaves the
    // coordinates alone. Data maps are still prepared below.
    if (params.Enabled(kUVW) && !params.Enabled("Data.PolySizes")) {
        uvw = &Doubles(params, kUVW);
        // Apply picks its numbering by the same flag: imported texture ids, or the mesh's own
        // vertices. At three doubles per element, 4 vertices need 12.
        const std::size_t n = imported ? io.UVWCoords.size() : mesh.GetVertNB();
        if (uvw->size() != 3 * n)
            throw CEx(
                imported
                    ? "Array UVW coordinates: '#Data.CoordsUVW doubles' must have the size of the imported "
                      "coordinates UVW vector. Maybe the mesh's UVW polygons has changed since last "
                      "importing task ?."
                    : "Array UVW coordinates: '#Data.CoordsUVW doubles' must have the size of the internal "
                      "coordinates UVW vector. Consider using the flag '#Data.UseImportedUVWPolygons "
                      "bool'. Or did you forget to import full mesh data before ? Or maybe the mesh's UVW "
                      "polygons has changed since last importing task ? Pay attention that importing "
                      "mesh data containing errors implies that the polygon's ids change, and so some "
                      "vertex can be added.");
        // Checked here in full, so that Apply cannot stop at a NaN or an infinity with half of the
        // vertices moved.
        for (const double c : *uvw)
            if (!std::isfinite(c))
                throw CEx(
                    "Array UVW coordinates: '#Data.CoordsUVW doubles' holds a number that is not finite.");
    }
    if (params.Enabled("Data.Maps")) {
        const CTable& table = params.GetTable("Data.Maps");
        for (std::size_t i = 0; i < table.Size(); ++i)
            maps.emplace_back(table.GetNameAt(i),
                              PreparedMap(table.GetNameAt(i), *table.GetAt(i), io, mesh, imported));
    }
}

// Needs the io and mesh the constructor checked, with their sizes unchanged: the plain vertex loop
// indexes the array without a range test. The params must also still be alive, since uvw points
// into them.
void CDataUpdate::Apply(const CMeshIO& io, CMultiMeshUV& mesh) const {
    if (uvw) {
        const std::vector<double>& c = *uvw;
        if (imported)
            ForEachImportedCorner(io, mesh, [&](unsigned v, unsigned w) {
                // Texture id 2 reads entries 6, 7 and 8, so it needs at least 9 doubles; an id
                // beyond the array leaves the vertex as it was.
                if (3 * std::size_t(w) + 2 < c.size())
                    mesh.GetVert(v).InitUVW(c[3 * std::size_t(w)], c[3 * std::size_t(w) + 1],
                                            c[3 * std::size_t(w) + 2]);
            });
        else
            for (unsigned v = 0; v < mesh.GetVertNB(); ++v)
                mesh.GetVert(v).InitUVW(c[3 * std::size_t(v)], c[3 * std::size_t(v) + 1],
                                        c[3 * std::size_t(v) + 2]);
        // Called once after the last InitUVW, as SetUVW does in the mesh build, so that it sees
        // the complete layout.
        mesh.OnUVsChanged();
    }
    if (maps.empty())
        return;
    for (const auto& [name, map] : maps) {
        // The map gets the mesh's "Maps" table as its parent before it is added there under its
        // name.
        map->SetParent(&mesh.Set("Maps"));
        mesh.Add("Maps." + name, map);
    }
    // Takes just the mesh, so the maps must already be in its "Maps" table; one call after the
    // loop handles them together.
    NDataMap::MoveAllToIslands(mesh);
}

} // namespace NOMD::NImport
