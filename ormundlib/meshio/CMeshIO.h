#pragma once
// A polygon mesh as it comes from outside, the host's flat arrays or a mesh file: positions, texture
// coordinates and normals with each polygon's corner ids in the numbering of the arrays or the file,
// the names a file carries, a property value and two vertex sets for error reports. The engine keeps
// the data of its last import: polygon i of the UV mesh (fill-in polygons excepted, which come after
// the imported ones) is polygon i of that data, and corner k of one is corner k of the other; every
// conversion between the imported numbering and the mesh's rests on that.

#include "ormundlib/math/CBox2D.h"
#include "ormundlib/math/CVector3.h"
#include "ormundlib/mesh/CMVector.h"
#include "ormundlib/value/CVal.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace NOMD {

class CMeshUV;
class CTopoErrors;

class CMeshIO {
public:
    using IDs = CMVector<4, unsigned>;

    // One corner of a file's face as written: position, texture and normal index, 1-based, negative
    // counting back from the end of the list read so far, 0 absent.
    struct SNodeVTNID {
        int v = 0;
        int vt = 0;
        int vn = 0;
    };

    // Result codes of the readers, the array and the numbering operations.
    static constexpr int kFileNotFound = 1;
    static constexpr int kPolygonListError = 2;
    static constexpr int kTextureListError = 3;
    static constexpr int kTextureCoordsError = 4;
    static constexpr int kNormalListError = 4;
    static constexpr int kFaceFormError = 5;
    static constexpr int kPropertyLineError = 7;
    // Result code of the writers: the file could not be written.
    static constexpr int kWriteError = 1;

    std::vector<CVector3> XYZCoords;
    std::vector<CVector3> UVWCoords;
    std::vector<CVector3> NormalCoords;
    std::vector<IDs> PolyXYZIDs;
    std::vector<IDs> PolyUVWIDs;
    std::vector<IDs> PolyNormalIDs;
    // Per texture id, the polygons whose texture corners use it, ascending: a cache made on first use.
    std::vector<IDs> UVWVertPolys;
    std::string MaterialLib;
    // Polygon index at which a name starts -> the name; it holds up to the next key of the same map.
    std::map<int, std::string> Objects;
    std::map<int, std::string> Materials;
    std::map<int, std::string> Groups; // the names of one group line, blank separated
    std::map<int, std::string> SmoothingGroups;
    std::unordered_set<int> FatalErrorVerts;
    std::unordered_set<int> ErrorVerts;
    // The property value of a file; VALTYPES none until the first Clear.
    CVal Props;
    // What the last reader or SetFromArrays refused, in words (the line or the entry, and the value);
    // empty when it refused nothing or has no more to say than its code.
    std::string ReadProblem;

    // Coordinates beyond this size are refused: the solvers square lengths and areas, and a square
    // of a square of a larger length leaves the double range.
    static constexpr double kCoordinateLimit = 1e70;
    // The words ReadProblem gets for a coordinate that is not finite or beyond the limit; empty for
    // one that can be used.
    static std::string CoordinateProblem(const char* what, std::size_t index, const CVector3& c);

    CMeshIO();
    CMeshIO(const CMeshIO& other);
    CMeshIO& operator=(const CMeshIO& other);
    // The arrays move; Props is copied.
    CMeshIO& operator=(CMeshIO&& other);
    ~CMeshIO();

    // Everything empty but ErrorVerts; Props an empty table.
    void Clear();

    // The mesh from the host's arrays: corner count per polygon, position ids, positions as (x, y, z)
    // triples, texture ids, texture coordinates as triples, and the polygons that have no texture
    // corners. Returns 0, or kPolygonListError for a fault of the polygon list or the positions,
    // kTextureListError for one of the texture list, the texture coordinates or the unmapped ids;
    // on a fault this object is left as it was.
    int SetFromArrays(const std::vector<int>& sizes, const std::vector<int>& xyzIDs,
                      const std::vector<double>& xyz, const std::vector<int>& uvwIDs,
                      const std::vector<double>& uvw, const std::vector<int>& unmapped);
    // Texture coordinates := positions, texture ids := position ids.
    void SetUVWFromXYZ();

    // Mesh files. Each reader starts with Clear and returns 0 for a file read to its end. The OBJ
    // reader answers kFileNotFound, kPolygonListError, kTextureListError or kNormalListError for a
    // face index outside the list read so far (0 included) or a number that is not finite,
    // kFaceFormError for a face whose first corner has an unknown form or that has no corner, and
    // kPropertyLineError for a property line that is not a table's text; it then keeps what it
    // read before the failing line. Corners without a texture index get texture coordinates that
    // copy their positions, one per position.
    int ReadObjFile(const std::string& path);
    // The same from the file's bytes (ReadObjFile's code 1 aside).
    int ReadObjText(const std::string& text);
    // ASCII or binary STL (binary when the size is 84 bytes plus 50 per announced triangle): corners
    // of exactly equal positions are welded, positions numbered in descending (x, y, z) order, the
    // texture coordinates a copy of them. kFileNotFound, or CEx for malformed content.
    int ReadStlFile(const std::string& path);
    int ReadStlBytes(const std::string& bytes);
    // The whole data as OBJ text, property line included when Props is a table: 0, or kWriteError
    // when the file cannot be written, the old file then left as it was.
    int WriteObjFile(const std::string& path) const;
    // The texture layout as a flat mesh: the texture coordinates as positions, framed by the box's
    // corners when one is given.
    int WriteObjFile(const std::string& path, const std::optional<CBox2D>& frame) const;
    // The texts the two writers make.
    std::string ObjText() const;
    std::string LayoutObjText(const std::optional<CBox2D>& frame) const;

    // What the UV mesh is built on: one vertex per texture id and position id met together at a
    // corner, carrying that position, and the texture polygons in those vertex ids. A texture id keeps
    // its own id for the first position it is met with; its other positions get new ids after the
    // texture coordinates, so that corners of unrelated positions are never folded together. Texture
    // polygons whose corner count differs from their position polygon's keep the texture ids. Returns
    // whether any corner got a new id; when none did, the polygons are PolyUVWIDs as they are and
    // polygons is left empty.
    bool GetUVMeshPolygons(std::vector<CVector3>& positions, std::vector<IDs>& polygons) const;
    // The texture polygons flattened: corner counts, ids, and the coordinates as triples.
    void GetUVWArrays(std::vector<int>& sizes, std::vector<int>& ids, std::vector<double>& coords) const;
    // This object's texture coordinates (indexed by its texture ids) written as n triples in the
    // numbering of the imported texture polygons: 0, kPolygonListError when a polygon's corner count
    // differs, kTextureListError when the polygon counts differ, kTextureCoordsError for an imported
    // id not below n.
    int GetUVWByImportedIDs(std::vector<double>& out, const std::vector<IDs>& imported, std::size_t n) const;

    // "DefaultMat", then the distinct material names in byte order.
    std::vector<std::string> GetMaterialsNames() const;
    // Per polygon, its material's index in GetMaterialsNames.
    std::vector<int> GetMaterialsPolyIDs() const;
    // Per polygon, the number its smoothing group's text starts with (0 when none).
    std::vector<int> GetSmoothingGroupsPolyIDs() const;
    // Per group name, its polygons.
    std::map<std::string, std::vector<int>> GetPolyGroups() const;
    // The polygons using the texture id (none for an id outside the texture coordinates).
    const IDs& GetUVWVertPolys(unsigned id);
};

// A use of a vertex: polygon id and corner position.
struct SPolyIDNodeID {
    unsigned polyID;
    unsigned nodeID;
};

// The host's triangulation ("TriangleXYZIDs": 3 position ids per triangle, n - 2 triangles per n-gon,
// for every polygon) in the corner ids of the texture polygons: a triangle corner takes the id found
// at the first corner of its polygon with the same position id. Position corners and triangles are
// counted for every polygon, texture corners only for polygons that are not unmapped; the triangles
// of unmapped polygons give nothing. Lists of the wrong length, and a triangle corner that is not a
// corner of its polygon, raise CEx.
std::vector<int> GetTriangleUVWIDs(const std::vector<int>& sizes, const std::vector<int>& xyzIDs,
                                   const std::vector<int>& uvwIDs, const std::vector<int>& triXYZ,
                                   const std::vector<int>& unmapped);
// Imported texture ids to the mesh's vertex ids, appended to out: one per polygon using the id (in
// polygon order), read at the same corner of the mesh's polygon. Ids and polygons the data or the mesh
// do not hold give nothing.
void ConvertImportedVertIDs(const std::vector<int>& imported, CMeshIO& io, std::vector<int>& out,
                            const CMeshUV& mesh);
// Completes every error of the list: the UVW of its vertices ("Verts") and their ids in the imported
// numbering ("ImportedVertIDs"), read through the corners of the mesh's polygons in polys.
void AddImportedVertIDs(CTopoErrors& errors, const CMeshUV& mesh, const std::vector<CMeshIO::IDs>& polys);
// The text cut at every occurrence of delim, empty pieces included; returns the number of pieces.
unsigned SplitString(std::vector<std::string>& out, const std::string& text, const std::string& delim);

} // namespace NOMD
