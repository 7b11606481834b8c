/*
 * Turns the engine's current UV mesh into output: island index tables, a mesh file, or arrays in
 * the task's result. Do tests for these in that order and the first kind asked for wins. For files
 * and arrays, ExportedTextures first lays the mesh's coordinates and polygon corners into a local
 * CMeshIO, whose methods then produce the output, so the engine's imported data is read but not
 * changed. Error codes go through SetFileError, which replaces the result with an error table.
 */
#include "ormundlib/tasks/CTaskExport.h"

#include "ormundlib/engine/COrmund.h"
#include "ormundlib/engine/TaskRegistry.h"
#include "ormundlib/islands/CMultiMeshUV.h"
#include "ormundlib/params/CTaskExportParams.h"

#include "ormundlib/islands/CDataMap.h"
#include "ormundlib/islands/CSubMesh.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace NOMD {

NOMD_REGISTER_TASK(kExportTask, CTaskExport)

using namespace MeshFlags;

namespace {

// Per element of the map, the island holding it (-1 for none), for the elements that pass.
template <class Keep>
std::vector<int> IslandIDs(const CMultiMeshUV::IslandPosMap& map, unsigned n, Keep keep) {
    std::vector<int> ids;
    ids.reserve(n);
    // Elements that fail the test leave no gap: with elements 0 to 3 and element 1 refused, the
    // result has three entries and entry 1 belongs to element 2. An element beyond the end of the
    // map still gets an entry, -1.
    for (unsigned i = 0; i < n; ++i)
        if (keep(i))
            ids.push_back(i < map.size() ? int(map[i].island) : -1);
    return ids;
}

// The exported texture data: one texture coordinate per mesh vertex (relative to the box when one is
// given), and the imported polygons with their corners replaced by the mesh's vertex ids. 0, or the
// size error when the mesh's polygons no longer pair with the imported ones: kTextureListError for
// another number of them, kPolygonListError for a polygon with fewer corners than its imported one.
int ExportedTextures(const CMultiMeshUV& m, const CMeshIO& io, const CVal* reframe, CMeshIO& x) {
    x.UVWCoords.resize(m.GetVertNB());
    const CBox2D box = reframe ? reframe->GetBox2D() : CBox2D();
    const CBox3D frame(box.GetXMin(), box.GetXMax(), box.GetYMin(), box.GetYMax(), 0, 1);
    for (unsigned v = 0; v < m.GetVertNB(); ++v)
        x.UVWCoords[v] = reframe ? frame.WorldToLocal(m.GetVert(v).GetUVW()) : m.GetVert(v).GetUVW();
    // For a file export x is a copy of io and loses its polygon lists here, so the corner counts
    // below are read from io.
    x.PolyUVWIDs.clear();
    x.PolyUVWIDs.reserve(io.PolyUVWIDs.size());
    std::size_t j = 0;
    for (unsigned i = 0; i < m.GetPolyNB(); ++i) {
        const CPolyUV& p = m.GetPoly(i);
        // Fill-in polygons have no imported counterpart and are passed over without advancing j;
        // the others pair with the imported ones by order alone.
        if (p.HasFlags(kPolyFillIn))
            continue;
        if (j == io.PolyUVWIDs.size())
            return CMeshIO::kTextureListError;
        // The imported corner count decides the length. A mesh polygon with more corners is cut to
        // its first n: for an imported triangle and a mesh polygon of five corners, corners 0 to 2
        // are written.
        const unsigned n = io.PolyUVWIDs[j++].size();
        if (p.GetVertNB() < n)
            return CMeshIO::kPolygonListError;
        CMeshIO::IDs& ids = x.PolyUVWIDs.emplace_back();
        ids.Resize(n, 0);
        for (unsigned k = 0; k < n; ++k)
            ids[k] = p.GetVertID(k);
    }
    // The loop has already refused surplus mesh polygons; this catches imported polygons left
    // without a partner.
    return j == io.PolyUVWIDs.size() ? 0 : CMeshIO::kTextureListError;
}

std::vector<int> VertIDsWith(const CMultiMeshUV& m, unsigned flag) {
    std::vector<int> ids;
    for (unsigned v = 0; v < m.GetVertNB(); ++v)
        if (m.GetVert(v).flags & flag)
            ids.push_back(int(v));
    return ids;
}

// The edges with the flag as vertex pairs, the larger id first, in ascending order of the pairs.
std::vector<int> EdgePairsWith(const CMultiMeshUV& m, unsigned flag) {
    std::vector<std::pair<int, int>> pairs;
    for (unsigned e = 0; e < m.GetEdgeNB(); ++e) {
        const CEdgeUV& edge = m.GetEdge(e);
        if (edge.flags & flag)
            pairs.emplace_back(int(std::max(edge.origin, edge.dest)), int(std::min(edge.origin, edge.dest)));
    }
    // Two edges between the same vertices in opposite directions, 3 to 7 and 7 to 3, both became
    // (7, 3). Sorting puts such repeats side by side, which std::unique needs to drop them.
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    std::vector<int> ids;
    for (const auto& [a, b] : pairs) {
        ids.push_back(a);
        ids.push_back(b);
    }
    return ids;
}

// The islands whose flag word has the bit set (or lacks it).
std::vector<int> IslandIDsWith(CMultiMeshUV& m, unsigned bit, bool set) {
    std::vector<int> ids;
    // A null island is skipped for both values of set, so it does not turn up among the hidden
    // ones.
    for (unsigned i = 0; i < m.GetIslandNB(); ++i)
        if (const CSubMesh* island = m.GetIsland(i); island && bool(island->GetFlags() & bit) == set)
            ids.push_back(int(i));
    return ids;
}

// What a later Import reads back from the property line.
CVal Properties(CMultiMeshUV& m) {
    CVal props(VT_TABLE, none);
    const auto addList = [&](const char* key, std::vector<int> ids) {
        if (!ids.empty())
            props.Add(key, CRef(ids, none));
    };
    addList("Mesh.VertsUVW.Selected", VertIDsWith(m, kSelected));
    addList("Mesh.VertsUVW.Pined", VertIDsWith(m, kVertPinned));
    addList("Mesh.EdgesUVW.Selected", EdgePairsWith(m, kSelected));
    addList("Mesh.EdgesUVW.ConstrainedH", EdgePairsWith(m, kEdgeConstrainedH));
    addList("Mesh.EdgesUVW.ConstrainedV", EdgePairsWith(m, kEdgeConstrainedV));
    addList("Mesh.IslandsUVW.Selected", IslandIDsWith(m, kSelected, true));
    addList("Mesh.IslandsUVW.Hidden", IslandIDsWith(m, kVisible, false));
    m.Get("SymPlane").UpdateIfNeeded();
    props.Add("Mesh.SymPlane", CRef(m.Get("SymPlane").Clone()));
    // The clone is taken between the two moves, while the map data is gathered on the mesh; the
    // second move hands it back to the islands. Keep the three steps together and in this order.
    NDataMap::MoveAllToMesh(m);
    CRef maps(m.Get("Maps").Clone());
    NDataMap::MoveAllToIslands(m);
    // Polygon maps as Import reads them: per imported polygon, without the fill-in polygons after them.
    const std::size_t imported = std::size_t(std::max(m.GetInt("NonFillInPolysNB"), 0));
    const CTable& table = maps->GetTable();
    for (std::size_t i = 0; i < table.Size(); ++i) {
        CVal& map = *table.GetAt(i);
        if (map.GetString("PrimType") != "Polygon")
            continue;
        // The cut is made on the cloned table. With 10 imported polygons and a Size of 2, at most
        // 20 values stay; a shorter array keeps its length, and a Size below 1 counts as 1.
        std::vector<double>& data = map.SetDoubles("Data");
        data.resize(std::min(data.size(), imported * std::size_t(std::max(map.GetInt("Size"), 1))));
    }
    props.Add("Mesh.Maps", maps);
    return props;
}

bool EndsWith(const std::string& text, const char* suffix) {
    // The length test comes first because the unsigned subtraction would wrap for a text shorter
    // than the suffix. The comparison is case-sensitive.
    const std::string s(suffix);
    return text.size() >= s.size() && text.compare(text.size() - s.size(), s.size(), s) == 0;
}

// Code 5: a format this engine does not write.
constexpr int kFormatNotSupported = 5;

} // namespace

CTaskExport::CTaskExport(const CRef& params) : CTask(0, "DefaultName", false) {
    SetParams(MakeParams<CTaskExportParams>(params));
}

CTaskExport::CTaskExport(const CTaskExport& other) = default;
CTaskExport::~CTaskExport() = default;

CTaskExport* CTaskExport::Clone() const {
    return std::make_unique<CTaskExport>(*this).release();
}

// Code 0 keeps the result already there, so Do can pass a writer's return value straight in.
// Another code starts a new table, dropping arrays filled before the failure. A code without a
// case keeps its number and gets an empty message.
void CTaskExport::SetFileError(int code) {
    if (code == 0)
        return;
    const char* msg = "";
    switch (code) {
    case 1:
        msg = "Failed to open file for writing, please check access rights.";
        break;
    case CMeshIO::kPolygonListError:
        msg = "Imposed uvw polygon has incorrect size.";
        break;
    case CMeshIO::kTextureListError:
        msg = "Imposed uvw polygon list has incorrect size.";
        break;
    case CMeshIO::kTextureCoordsError:
        msg = "Imposed uvw list has incorrect size.";
        break;
    case kFormatNotSupported:
        msg = "File format not supported: nothing was written.";
        break;
    default:
        break;
    }
    CVal& result = NewResultTable();
    result.Add("Error.Msg", CRef(std::string(msg), none));
    result.Add("Error.Code", CRef(code, none));
}

void CTaskExport::Do(COrmund& engine) {
    const CVal& params = GetParams();
    CMultiMeshUV& m = engine.GetUpdatedMesh();
    const bool vertTable = params.Enabled("IndexTable.VertexIDsToIslandIDs");
    const bool polyTable = params.Enabled("IndexTable.PolygonIDsToIslandIDs");
    if (vertTable || polyTable) {
        CVal& result = NewResultTable();
        if (vertTable)
            result.Add(
                "IndexTable.VertexIDsToIslandIDs",
                CRef(IslandIDs(m.GetVertIslandMap(), m.GetVertNB(), [](unsigned) { return true; }), none));
        if (polyTable)
            result.Add("IndexTable.PolygonIDsToIslandIDs",
                       CRef(IslandIDs(m.GetPolyIslandMap(), m.GetPolyNB(),
                                      [&](unsigned p) { return !m.GetPoly(p).HasFlags(kPolyFillIn); }),
                            none));
        return;
    }
    const bool file = params.Enabled("File.Path");
    if (!file && !params.Enabled("Data"))
        throw CEx("Exporting task parameters doesn't specify anything to export.");
    const std::string path = file ? params.GetString("File.Path") : std::string();
    if (file && path.empty())
        return;
    if (file && (EndsWith(path, ".kvx") || EndsWith(path, ".KVX"))) {
        SetFileError(kFormatNotSupported);
        return;
    }

    const CMeshIO& io = engine.GetMeshIO();
    // A file export starts from a copy of the imported data, so that what is not replaced below,
    // such as the positions, goes out as imported. An array export needs just the texture lists,
    // which ExportedTextures fills.
    CMeshIO x;
    if (file)
        x = io;
    const int paired =
        ExportedTextures(m, io, params.Enabled("ReframeBox") ? &params.Get("ReframeBox") : nullptr, x);
    // A pairing error ends a file export before anything is written. An array export goes on to
    // the last statement, which adds the selection to the error table.
    if (paired != 0) {
        SetFileError(paired);
        if (file)
            return;
    } else if (file) {
        // The imported file's property line would tell an older state: only the current one is written.
        x.Props = params.Enabled("File.UVWProps") ? Properties(m) : CVal(VT_NONE, none);
        // The cropping box has an effect only together with File.UVWInXYZ; the plain write below
        // does not receive it.
        const std::optional<CBox2D> frame =
            params.Enabled("File.UVWInXYZ.CroppingBox")
                ? std::optional<CBox2D>(params.GetBox2D("File.UVWInXYZ.CroppingBox"))
                : std::nullopt;
        SetFileError(params.Enabled("File.UVWInXYZ") ? x.WriteObjFile(path, frame) : x.WriteObjFile(path));
        return;
    } else if (params.Enabled("Data.UseImportedUVWPolygons")) {
        // The entry is created with its type, then filled in place through SetDoubles. The
        // imported polygons and coordinate count are passed because this array follows the
        // imported numbering, not the mesh's.
        CVal& result = NewResultTable();
        result.Add("Data.CoordsUVW", CRef(VT_DOUBLES, none));
        SetFileError(
            x.GetUVWByImportedIDs(result.SetDoubles("Data.CoordsUVW"), io.PolyUVWIDs, io.UVWCoords.size()));
    } else {
        CVal& result = NewResultTable();
        result.Add("Data.PolySizes", CRef(VT_INTS, none));
        result.Add("Data.PolyUVWIDs", CRef(VT_INTS, none));
        result.Add("Data.CoordsUVW", CRef(VT_DOUBLES, none));
        x.GetUVWArrays(result.SetInts("Data.PolySizes"), result.SetInts("Data.PolyUVWIDs"),
                       result.SetDoubles("Data.CoordsUVW"));
    }
    // The array exports end here, failed ones included. Each branch that arrives has made a result
    // table, directly or through SetFileError with a code other than 0, and the dereference relies
    // on that.
    Result()->Add("Data.SelectedVertIDs", CRef(VertIDsWith(m, kSelected), none));
}

} // namespace NOMD
