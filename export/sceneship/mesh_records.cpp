/*
 * Turns one host mesh into a record and appends it to the list. Faces that cannot be used are
 * removed first, because the counts and indices after that are taken from the cleaned mesh. Vertex
 * and UV indices share one layout, with corner c of face f at 3 * f + c, and the material groups
 * refer to faces by the same f.
 */
#include "export/sceneship/mesh_records.h"

#include "platform/ztrimesh/mesh.h"

#include <map>

bool MeshDataFromZarnMesh(Mesh& mesh, const FRW::WString& name, FRW::ZarnMeshList* meshes,
                          FRW::UVOriginEnum uvOrigin) {
    if (!meshes)
        return false;
    std::shared_ptr<FRW::ZarnMeshData> record = FRW::MakeZarnMeshData();
    mesh.RemoveDegenerateFaces();
    mesh.RemoveIllegalFaces();
    record->name = name;
    const int faceCount = mesh.getNumFaces();
    record->faceCount = static_cast<std::uint32_t>(faceCount);

    // An ordered map, so the groups come out by rising material id and the faces rise within each.
    // Faces with ids 2, 0, 2 give group 0 with face 1 and group 2 with faces 0 and 2.
    std::map<MtlID, std::vector<std::uint32_t>> byMaterial;
    record->faceVertexIndices.reserve(3 * static_cast<size_t>(faceCount));
    for (int f = 0; f < faceCount; ++f) {
        const Face& face = mesh.faces[static_cast<size_t>(f)];
        for (int corner = 0; corner < 3; ++corner)
            record->faceVertexIndices.push_back(face.getVert(corner));
        byMaterial[face.getMatID()].push_back(static_cast<std::uint32_t>(f));
    }
    for (auto& [id, faces] : byMaterial)
        record->materialFaceGroups.push_back({std::move(faces), id});

    record->vertices.assign(mesh.verts.begin(), mesh.verts.end());

    // Normals are specified and checked before their arrays are read. Without a normal spec or its
    // face array, both normal lists of the record stay empty.
    mesh.SpecifyNormals();
    if (MeshNormalSpec* normals = mesh.GetSpecifiedNormals()) {
        normals->CheckNormals();
        if (MeshNormalFace* faces = normals->GetFaceArray()) {
            record->faceNormalIndices.reserve(3 * static_cast<size_t>(normals->GetNumFaces()));
            for (int f = 0; f < normals->GetNumFaces(); ++f)
                for (int corner = 0; corner < 3; ++corner)
                    record->faceNormalIndices.push_back(
                        static_cast<std::uint32_t>(faces[f].GetNormalID(corner)));
            record->normals.reserve(static_cast<size_t>(normals->GetNumNormals()));
            for (int n = 0; n < normals->GetNumNormals(); ++n)
                record->normals.push_back(normals->Normal(n));
        }
    }

    // The three channel lists grow together, so one position describes one channel in all of them.
    // With data only in channels 1 and 3, those sit at positions 0 and 1.
    for (int channel = 0; channel < mesh.getNumMaps(); ++channel) {
        if (!mesh.mapSupport(channel) || mesh.getNumMapVerts(channel) <= 0)
            continue;
        const UVVert* verts = mesh.mapVerts(channel);
        const TVFace* faces = mesh.mapFaces(channel);
        const int mapFaceCount = faces ? mesh.Map(channel).getNumFaces() : 0;
        const int vertCount = mesh.getNumMapVerts(channel);
        record->mapChannels.push_back(channel);
        std::vector<FRW::UVPair>& pairs = record->mapVertices.emplace_back();
        pairs.reserve(static_cast<size_t>(vertCount));
        for (int v = 0; v < vertCount; ++v) {
            const float u = verts[v].x;
            const float t = verts[v].y;
            pairs.push_back({u, uvOrigin == FRW::kUVOriginTopLeft ? 1.0f - t : t});
        }
        FRW::IndexList& indices = record->mapFaceIndices.emplace_back();
        indices.reserve(3 * static_cast<size_t>(faceCount));
        // Runs over the mesh's faces, not the channel's: faces the channel lacks get index 0,
        // which exists because channels without vertices were skipped. The list thus holds three
        // indices per face in any case.
        for (int f = 0; f < faceCount; ++f)
            for (int corner = 0; corner < 3; ++corner)
                indices.push_back(f < mapFaceCount ? faces[f].getTVert(corner) : 0);
    }

    meshes->push_back(std::move(record));
    return true;
}
