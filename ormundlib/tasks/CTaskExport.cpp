#include "ormundlib/tasks/CTaskExport.h"

#include "ormundlib/engine/COrmund.h"
#include "ormundlib/engine/TaskRegistry.h"
#include "ormundlib/islands/CMultiMeshUV.h"
#include "ormundlib/params/CTaskExportParams.h"

#include <memory>

namespace NOMD {

NOMD_REGISTER_TASK(kExportTask, CTaskExport)

using namespace MeshFlags;

namespace {

// Per element of the map, the island holding it (-1 for none), for the elements that pass.
template <class Keep>
std::vector<int> IslandIDs(const CMultiMeshUV::IslandPosMap& map, unsigned n, Keep keep) {
    std::vector<int> ids;
    ids.reserve(n);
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
    x.PolyUVWIDs.clear();
    x.PolyUVWIDs.reserve(io.PolyUVWIDs.size());
    std::size_t j = 0;
    for (unsigned i = 0; i < m.GetPolyNB(); ++i) {
        const CPolyUV& p = m.GetPoly(i);
        if (p.HasFlags(kPolyFillIn))
            continue;
        if (j == io.PolyUVWIDs.size())
            return CMeshIO::kTextureListError;
        const unsigned n = io.PolyUVWIDs[j++].size();
        if (p.GetVertNB() < n)
            return CMeshIO::kPolygonListError;
        CMeshIO::IDs& ids = x.PolyUVWIDs.emplace_back();
        ids.Resize(n, 0);
        for (unsigned k = 0; k < n; ++k)
            ids[k] = p.GetVertID(k);
    }
    return j == io.PolyUVWIDs.size() ? 0 : CMeshIO::kTextureListError;
}

std::vector<int> SelectedVertIDs(const CMultiMeshUV& m) {
    std::vector<int> ids;
    for (unsigned v = 0; v < m.GetVertNB(); ++v)
        if (m.GetVert(v).flags & kSelected)
            ids.push_back(int(v));
    return ids;
}

} // namespace

CTaskExport::CTaskExport(const CRef& params) : CTask(0, "DefaultName", false) {
    SetParams(MakeParams<CTaskExportParams>(params));
}

CTaskExport::CTaskExport(const CTaskExport& other) = default;
CTaskExport::~CTaskExport() = default;

CTaskExport* CTaskExport::Clone() const {
    return std::make_unique<CTaskExport>(*this).release();
}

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
    if (file) {
        if (!params.GetString("File.Path").empty())
            throw CEx("Mesh files cannot be exported by this engine yet: ask for arrays (\"Data\").");
        return;
    }

    const CMeshIO& io = engine.GetMeshIO();
    CMeshIO x;
    const int paired =
        ExportedTextures(m, io, params.Enabled("ReframeBox") ? &params.Get("ReframeBox") : nullptr, x);
    if (paired != 0) {
        SetFileError(paired);
    } else if (params.Enabled("Data.UseImportedUVWPolygons")) {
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
    Result()->Add("Data.SelectedVertIDs", CRef(SelectedVertIDs(m), none));
}

} // namespace NOMD
