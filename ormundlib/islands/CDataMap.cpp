/*
 * Defines the data-map value and moves its numbers between one array for the whole mesh and
 * separate arrays in the islands' tables. The map's "Data" member marks the form: present means
 * mesh based, absent means island based. MoveToIslands and MoveToMesh switch the form, while
 * GetMeshBased gathers into a separate map and CopyDataToIsland fills one island without changing
 * the map. An island whose values all equal the default holds no member, so gathering starts from
 * an array filled with that default.
 */
#include "ormundlib/islands/CDataMap.h"

#include "ormundlib/islands/CMultiMeshUV.h"

#include <algorithm>
#include <memory>

namespace NOMD {

CDataMap::CDataMap(VALPROPS mask) : CVal(*CRef::Filter(Definition(), mask, CRef::anySet)) {}

// Validation works on a clone, so the caller's value is not the one handed to it.
CDataMap::CDataMap(const CVal& value) : CVal(*CRef::ValidateParams(Definition(), CRef(value.Clone()))) {}

CDataMap::CDataMap(const CDataMap& other) = default;

CDataMap::~CDataMap() = default;

CDataMap* CDataMap::Clone() const {
    return std::make_unique<CDataMap>(*this).release();
}

// "Data" is declared without a default value, in contrast to "PrimType" or "Size"; its presence
// carries meaning for the moves below.
CRef CDataMap::Definition() {
    CRef d(VT_TABLE, none);
    d->Add("#PrimType string \"Vertex\"");
    d->Add("#Data doubles");
    d->Add("#Size int 1");
    d->Add("#DefaultValue double 0.0");
    d->Add("#MaxValue double");
    d->Add("#MinValue double");
    d->Add("#ScaleType string \"Normalized\"");
    return d;
}

namespace NDataMap {

namespace {

// These signatures, like the line numbers passed with them, are fixed text for the exception
// KindOf throws, so they do not follow edits to the functions.
const char* const kMoveToMeshSignature =
    "void __cdecl NOMD::NDataMap::MoveToMesh(class NOMD::CMultiMeshUV &,class std::basic_string<char,struct "
    "std::char_traits<char>,class std::allocator<char> >)";
const char* const kMoveToIslandsSignature = "void __cdecl NOMD::NDataMap::MoveToIslands(class "
                                            "NOMD::CMultiMeshUV &,class std::basic_string<char,struct "
                                            "std::char_traits<char>,class std::allocator<char> >)";
const char* const kGetMeshBasedSignature =
    "class NOMD::CRef __cdecl NOMD::NDataMap::GetMeshBased(class NOMD::CMultiMeshUV &,class "
    "std::basic_string<char,struct std::char_traits<char>,class std::allocator<char> >)";
const char* const kCopyDataToIslandSignature =
    "void __cdecl NOMD::NDataMap::CopyDataToIsland(class NOMD::CSubMesh &,const class NOMD::CRef &,class "
    "std::basic_string<char,struct std::char_traits<char>,class std::allocator<char> >)";

const char* const kToIslandsPolygonNode =
    "Transfer PolygonNode data from mesh to island(s) is not supported.";
const char* const kToMeshPolygonNode = "Transfer PolygonNode data from island(s) to mesh is not supported.";

// The element lists a map of that kind runs over: vertices or polygons.
struct SKind {
    bool vertices;
};

// The kind of a map, or the failure for a kind that cannot move.
SKind KindOf(const std::string& primType, const char* polygonNodeMessage, int line, const char* signature) {
    if (primType == "Vertex")
        return {true};
    if (primType == "Polygon")
        return {false};
    // This type is recognised but cannot be moved, so it gets a message naming the direction of
    // the transfer. Any other text is reported as an unhandled type.
    if (primType == "PolygonNode")
        throw CEx(polygonNodeMessage);
    throw CCodeEx("ormundlib/CDataMap", line, signature, "The PrimType is not handled: " + primType);
}

unsigned ElementNB(const CSubMesh& island, SKind k) {
    return k.vertices ? island.GetVertNB() : island.GetPolyNB();
}

// Translates a position in the island's list into the mesh-wide id that indexes the "Data" array.
unsigned ElementID(const CSubMesh& island, SKind k, unsigned j) {
    return k.vertices ? island.GetVertIDs()[j] : island.GetPolyIDs()[j];
}

unsigned ElementNB(const CMultiMeshUV& mesh, SKind k) {
    return k.vertices ? mesh.GetVertNB() : mesh.GetPolyNB();
}

} // namespace

// Island-based values share the island's table with its own members, which a map must not replace.
void CheckName(const std::string& name) {
    // The match is exact and case-sensitive. Removal matters as much as replacement: a map named
    // "Surf3D" with only default values would make StoreInIsland delete that member from the
    // island.
    static const char* const members[] = {"UVCoords", "3DCoords", "TopoStable", "BBox3D", "TrisSurf3D",
                                          "Surf3D",   "BBoxUV",   "TrisSurfUV", "SurfUV", "TrisS",
                                          "SAvg",     "SMax",     "SMin"};
    for (const char* m : members)
        if (name == m)
            throw CEx("A data map cannot be named after an island member: '" + name + "'.");
}

namespace {

// What a mesh-based map moves: its values, its default and its kind.
struct SMeshBased {
    std::vector<double> data;
    double d;
    SKind k;
};

SMeshBased ReadMeshBased(const CVal& map, const char* polygonNodeMessage, int line, const char* signature) {
    // A copy of the values, so MoveToIslands can later drop the map's "Data" without affecting
    // what it distributes.
    std::vector<double> data = map.GetDoubles("Data");
    const std::string primType = map.GetString("PrimType");
    const double d = map.GetDouble("DefaultValue");
    return {std::move(data), d, KindOf(primType, polygonNodeMessage, line, signature)};
}

// Gives the reference kept in the mesh's "Maps" table, through which the moves change the stored
// map itself.
const CRef& MapOf(const CMultiMeshUV& mesh, const std::string& name) {
    return mesh.Get("Maps").GetRef(name);
}

// The island's values of a mesh-based map under name, or no member when they all equal d.
void StoreInIsland(CSubMesh& island, const std::vector<double>& data, double d, SKind k,
                   const std::string& name) {
    // With data {5, 0, 7}, default 0 and island ids {2, 1}, the values become {7, 0} and are
    // stored. An island with ids {1} gets {0}, which equals the default, so it ends up without the
    // member.
    std::vector<double> values(ElementNB(island, k));
    bool differs = false;
    for (unsigned j = 0; j < values.size(); ++j) {
        const unsigned id = ElementID(island, k, j);
        // An id beyond the end of a short array reads as the default.
        values[j] = id < data.size() ? data[id] : d;
        // A NaN is unequal even to a NaN default, so an island with one keeps its member.
        differs = differs || !(values[j] == d);
    }
    // Removing is needed as well as not adding: a member left from an earlier move would otherwise
    // be gathered later in place of the defaults.
    if (differs)
        island.Add(name, CRef(values, none));
    else
        island.Remove(name, false);
}

// data[id] := the island's value, for every island holding the member.
void GatherFromIslands(CMultiMeshUV& mesh, std::vector<double>& data, SKind k, const std::string& name) {
    // Islands without the member are skipped, so their elements keep the default the caller filled
    // in. Values {7, 4} for ids {2, 0} turn {0, 0, 0} into {4, 0, 7}. If an id occurs in two
    // islands, the one with the higher index wins.
    for (unsigned i = 0; i < mesh.GetIslandNB(); ++i) {
        CSubMesh* island = mesh.GetIsland(i);
        if (!island || !island->Exists(name))
            continue;
        const std::vector<double> values = island->GetDoubles(name);
        // The stored array may be shorter or longer than the island's element list, so only the
        // common part is read.
        const unsigned n = std::min(ElementNB(*island, k), unsigned(values.size()));
        for (unsigned j = 0; j < n; ++j) {
            const unsigned id = ElementID(*island, k, j);
            if (id < data.size())
                data[id] = values[j];
        }
    }
}

} // namespace

// The map is passed in directly and need not be in the mesh's table; the name only selects the
// island member to write.
void CopyDataToIsland(CSubMesh& island, const CRef& map, std::string name) {
    CheckName(name);
    if (!map->Exists("Data"))
        throw CEx("Cannot move the map to the island since it is currently island based.");
    const SMeshBased values = ReadMeshBased(*map, kToIslandsPolygonNode, 230, kCopyDataToIslandSignature);
    StoreInIsland(island, values.data, values.d, values.k, name);
}

CRef GetMeshBased(CMultiMeshUV& mesh, std::string name) {
    CheckName(name);
    const CRef& map = MapOf(mesh, name);
    // A mesh-based map is returned as the stored reference, so the caller shares it with the mesh.
    // Only an island-based map leads to a new object.
    if (map->Exists("Data"))
        return map;
    // Copying goes through the constructor that validates against Definition. The islands and the
    // stored map stay as they are.
    CRef gathered(std::make_unique<CDataMap>(*map).release());
    // Creates the array member first, so that SetDoubles has one to give out for writing.
    gathered->Add("Data", CRef(VT_DOUBLES, none));
    const std::string primType = gathered->GetString("PrimType");
    const double d = gathered->GetDouble("DefaultValue");
    const SKind k = KindOf(primType, kToMeshPolygonNode, 185, kGetMeshBasedSignature);
    std::vector<double>& data = gathered->SetDoubles("Data");
    data.assign(ElementNB(mesh, k), d);
    GatherFromIslands(mesh, data, k, name);
    return gathered;
}

void MoveToIslands(CMultiMeshUV& mesh, std::string name) {
    CheckName(name);
    const CRef& map = MapOf(mesh, name);
    if (!map->Exists("Data"))
        throw CEx("Cannot move the map to islands since map data is not present in mesh.");
    // The type is checked before the first island is touched, so a kind that cannot move throws
    // with the map still whole.
    const SMeshBased values = ReadMeshBased(*map, kToIslandsPolygonNode, 130, kMoveToIslandsSignature);
    for (unsigned i = 0; i < mesh.GetIslandNB(); ++i)
        if (CSubMesh* island = mesh.GetIsland(i))
            StoreInIsland(*island, values.data, values.d, values.k, name);
    // From here on the islands hold the only copy. An element that belongs to no island has
    // nowhere to keep its value and comes back as the default.
    map->Remove("Data", true);
}

void MoveToMesh(CMultiMeshUV& mesh, std::string name) {
    CheckName(name);
    const CRef& map = MapOf(mesh, name);
    if (map->Exists("Data"))
        throw CEx("Cannot move the map to mesh: The map is already inside the mesh");
    // Reading the type and gathering into a local array come before any change, so a failure there
    // leaves the map island based.
    const std::string primType = map->GetString("PrimType");
    const double d = map->GetDouble("DefaultValue");
    const SKind k = KindOf(primType, kToMeshPolygonNode, 78, kMoveToMeshSignature);
    std::vector<double> data(ElementNB(mesh, k), d);
    GatherFromIslands(mesh, data, k, name);
    map->Add("Data", CRef(data, none));
    // Only once the values are in the map.
    for (unsigned i = 0; i < mesh.GetIslandNB(); ++i)
        if (CSubMesh* island = mesh.GetIsland(i))
            island->Remove(name, false);
}

// Maps already in the islands are passed over because MoveToIslands throws for them. The moves
// edit the maps but not the table's entries, so the index stays valid. An exception stops the loop
// with the earlier maps already moved.
void MoveAllToIslands(CMultiMeshUV& mesh) {
    const CTable& maps = mesh.GetTable("Maps");
    for (std::size_t i = 0; i < maps.Size(); ++i)
        if (maps.GetAt(i)->Exists("Data"))
            MoveToIslands(mesh, maps.GetNameAt(i));
}

// The test is reversed here, since MoveToMesh throws for a map that already has "Data". As above,
// a failure partway leaves the earlier maps moved.
void MoveAllToMesh(CMultiMeshUV& mesh) {
    const CTable& maps = mesh.GetTable("Maps");
    for (std::size_t i = 0; i < maps.Size(); ++i)
        if (!maps.GetAt(i)->Exists("Data"))
            MoveToMesh(mesh, maps.GetNameAt(i));
}

} // namespace NDataMap

} // namespace NOMD
