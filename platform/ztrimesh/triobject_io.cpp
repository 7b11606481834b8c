// The triangle-mesh object in a scene file.

#include "platform/ztrimesh/triobject.h"

namespace {
// Save and Load share these ids, so a changed value would make Load pass over the geometry of
// scenes saved before.
constexpr USHORT kVertsChunk = 0x0100;
constexpr USHORT kFacesChunk = 0x0110;
// Three vertex indices, smGroup and flags: 5 * 4 = 20 bytes. It must match the five-word arrays in
// Save and Load.
constexpr size_t kFaceBytes = 5 * sizeof(DWORD);
} // namespace

IOResult TriObject::Save(ISave* isave) {
    ULONG n = 0;
    isave->BeginChunk(kVertsChunk);
    for (const Point3& p : mesh.verts) {
        // Copied field by field, so the file holds 12 bytes per vertex whatever the layout of
        // Point3.
        const float xyz[3] = {p.x, p.y, p.z};
        if (isave->Write(xyz, sizeof(xyz), &n) != IO_OK)
            return IO_ERROR;
    }
    isave->EndChunk();
    isave->BeginChunk(kFacesChunk);
    for (const Face& f : mesh.faces) {
        const DWORD words[5] = {f.v[0], f.v[1], f.v[2], f.smGroup, f.flags};
        if (isave->Write(words, sizeof(words), &n) != IO_OK)
            return IO_ERROR;
    }
    isave->EndChunk();
    return IO_OK;
}

// Reads into local vectors, so a load that fails here leaves the mesh as it was. The chunks may
// come in either order, a repeated one replaces the earlier, and one with another id is closed
// unread.
IOResult TriObject::Load(ILoad* iload) {
    std::vector<Point3> verts;
    std::vector<Face> faces;
    IOResult res;
    while ((res = iload->OpenChunk()) == IO_OK) {
        const ULONG length = iload->CurChunkLength();
        ULONG n = 0;
        if (iload->CurChunkID() == kVertsChunk) {
            // A length of 36 gives 3 vertices; 40 leaves a remainder of 4 and is refused.
            if (length % (3 * sizeof(float)) != 0)
                return IO_ERROR;
            verts.resize(length / (3 * sizeof(float)));
            for (Point3& p : verts) {
                float xyz[3];
                if (iload->Read(xyz, sizeof(xyz), &n) != IO_OK)
                    return IO_ERROR;
                p = Point3(xyz[0], xyz[1], xyz[2]);
            }
        } else if (iload->CurChunkID() == kFacesChunk) {
            if (length % kFaceBytes != 0)
                return IO_ERROR;
            faces.resize(length / kFaceBytes);
            for (Face& f : faces) {
                DWORD words[5];
                if (iload->Read(words, sizeof(words), &n) != IO_OK)
                    return IO_ERROR;
                f.setVerts(words[0], words[1], words[2]);
                f.smGroup = words[3];
                f.flags = words[4];
            }
        }
        if (iload->CloseChunk() != IO_OK)
            return IO_ERROR;
    }
    // Only IO_END is a normal end; an error from OpenChunk leaves the loop as well.
    if (res != IO_END)
        return IO_ERROR;
    // A face naming a vertex the mesh does not have is a broken file.
    for (const Face& f : faces)
        for (DWORD v : f.v)
            if (v >= verts.size())
                return IO_ERROR;
    mesh.setNumVerts(static_cast<int>(verts.size()));
    mesh.setNumFaces(static_cast<int>(faces.size()));
    mesh.verts = std::move(verts);
    mesh.faces = std::move(faces);
    mesh.InvalidateGeomCache();
    return IO_OK;
}
