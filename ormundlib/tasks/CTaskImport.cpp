/*
 * Reads a mesh from a file or from arrays, builds a new mesh from it when asked, and applies
 * updates to the new or the current mesh. Do works in stages: read into a local CMeshIO, build,
 * construct both updates, apply them, then hand data and mesh to the engine. The constructor
 * rejects clashing modes and decides from the parameters whether the undo history is flushed; Do
 * takes that back when reading or building fails.
 */
#include "ormundlib/tasks/CTaskImport.h"

#include "ormundlib/engine/COrmund.h"
#include "ormundlib/engine/TaskRegistry.h"
#include "ormundlib/islands/CMultiMeshUV.h"
#include "ormundlib/params/CTaskImportParams.h"
#include "ormundlib/tasks/ImportSteps.h"

#include <memory>
#include <string>

namespace NOMD {

NOMD_REGISTER_TASK(kImportTask, CTaskImport)

namespace {

const char* const kAdvice =
    "Try to re-export your mesh file from your 3d software with different options (remove "
    "normals, materials, uv textures coordinates etc...)\n";

// The read failure of code h (1 to 5) in the result, with the reader's words for what it refused.
void ReadError(CVal& result, int h, const CVal& params, const std::string& problem) {
    std::string msg;
    switch (h) {
    case 1:
        msg = "File not found: " + params.GetString("File.Path");
        break;
    case 3:
        msg = "Something is wrong with the polygon texture list \n";
        break;
    case 4:
        msg = "Something is wrong with the polygon normal list \n";
        break;
    case CMeshIO::kPropertyLineError:
        msg = "Something is wrong with the property line \n";
        break;
    case NImport::kFormatNotSupported:
        msg = "File format not supported: " + params.GetString("File.Path");
        break;
    default:
        msg = "Something is wrong with the polygon list \n";
        break;
    }
    if (!problem.empty() && h >= 2)
        msg += problem + "\n";
    // The advice is about re-exporting a file, so it is left out for arrays and for a file that
    // was not found (code 1).
    if (h >= 2 && h <= 5 && params.Enabled("File.Path"))
        msg += kAdvice;
    result.Add("Error.Msg", CRef(msg, none));
    result.Add("Error.Code", CRef(h, none));
}

} // namespace

CTaskImport::CTaskImport(const CRef& params) : CTask(0, "Import", false) {
    SetParams(MakeParams<CTaskImportParams>(params));
    const CVal& p = GetParams();
    if (p.Enabled("File.XYZ") && p.Enabled("File.UVWProps"))
        NOMD_THROW_CODE(std::string("#File.XYZ bool") + " mode is incompatible with mode " +
                        "#File.UVWProps bool" +
                        ". The UV polygons and UV coordinates must be also imported.");
    if (p.Enabled("File") && p.Enabled("Data"))
        NOMD_THROW_CODE(std::string("#File table") + " mode is incompatible with mode " + "#Data table");
    // A request that replaces the mesh leaves the history nothing to undo.
    const bool builds = NImport::BuildsMesh(p);
    SetFlush(builds);
    // Without a build the flags follow the kind of update: maps with coordinates get kUndoUVW,
    // maps alone kUndoMesh. Coordinates alone keep the 0 given to the base class.
    if (builds)
        SetUndoFlags(kUndoMesh);
    else if (p.Enabled("Data.Maps"))
        SetUndoFlags(p.Enabled("Data.CoordsUVW") ? kUndoUVW : kUndoMesh);
}

CTaskImport::CTaskImport(const CTaskImport& other) = default;
CTaskImport::~CTaskImport() = default;

CTaskImport* CTaskImport::Clone() const {
    return std::make_unique<CTaskImport>(*this).release();
}

// Takes no undo records: the task is never stored in the history.
void CTaskImport::Do(COrmund& engine) {
    CVal& result = NewResultTable();
    engine.GetRootProgress().Reset();
    CVal& params = EditParams();

    // The data read and the mesh built stay staged until every step has succeeded.
    std::unique_ptr<CMeshIO> read;
    if (params.Enabled("File")) {
        read = std::make_unique<CMeshIO>();
        const int h = NImport::ReadMeshFile(params.GetString("File.Path"), *read);
        if (h != 0) {
            ReadError(result, h, params, read->ReadProblem);
            // The constructor may have asked for a flush, but a failed read replaces no mesh, so
            // the history must stay. The other failures below do the same.
            SetFlush(false);
            return;
        }
    } else if (NImport::ArrayMode(params)) {
        using NImport::Doubles;
        using NImport::Ints;
        read = std::make_unique<CMeshIO>();
        const int h =
            read->SetFromArrays(Ints(params, "Data.PolySizes"), Ints(params, "Data.PolyXYZIDs"),
                                Doubles(params, "Data.CoordsXYZ"), Ints(params, "Data.PolyUVWIDs"),
                                Doubles(params, "Data.CoordsUVW"), NImport::UnmappedPolygons(params));
        if (h != 0) {
            ReadError(result, h, params, read->ReadProblem);
            SetFlush(false);
            return;
        }
    }
    // A request that reads nothing works against the data of the last import.
    const CMeshIO& io = read ? *read : engine.GetMeshIO();
    CRef built;
    if (params.Enabled("File.XYZ")) {
        built = NImport::BuildPositionMesh(engine, params, *read, result);
        if (!built.IsValid()) {
            SetFlush(false);
            return;
        }
    }
    // If both blocks run, this mesh takes the place of the position mesh built above.
    if (params.Enabled("File.XYZUVW") || params.Enabled("Data.PolySizes")) {
        built = NImport::BuildMeshes(engine, params, io, result);
        if (!built.IsValid()) {
            SetFlush(false);
            return;
        }
    }
    // Without a newly built mesh the updates go to the engine's own mesh, and Apply changes it
    // directly.
    CMultiMeshUV& mesh = built.IsValid() ? dynamic_cast<CMultiMeshUV&>(*built) : engine.GetMesh();
    // Both updates are constructed before either is applied, so an exception from the second
    // constructor cannot leave the mesh with just the first update applied.
    const NImport::CDataUpdate update(params, io, mesh);
    const NImport::CFileUpdate fileUpdate(params, io, mesh);
    update.Apply(io, mesh);
    fileUpdate.Apply(mesh);
    // io may refer to *read, so the move has to wait until the updates have finished reading from
    // it.
    if (read)
        engine.GetMeshIO() = std::move(*read);
    if (built.IsValid())
        engine.SetMesh(built);
}

} // namespace NOMD
