#pragma once
// Triangle meshes: vertices, faces with smoothing groups and material ids, map channels (texture
// coordinates from channel 1 up, vertex colours in 0, illumination in -1 and alpha in -2), specified
// normals, render normals from smoothing groups, and the clean-ups exporters run before reading a mesh.

#include "geometry/bitarray.h"
#include "geometry/box3.h"
#include "geometry/matrix3.h"
#include "geometry/point3.h"
#include "platform/win/wintypes.h"
#include "platform/ztrimesh/vertex_data.h"
#include "platform/zkernel/fpinterface.h"
#include "platform/ztrimesh/ztrimesh_export.h"

#include <memory>
#include <vector>

using MtlID = unsigned short;
using UVVert = Point3;
using VertColor = Point3;

inline constexpr int MAX_MESHMAPS = 100;
inline constexpr int NUM_HIDDENMAPS = 2; // channels -1 and -2
inline constexpr int MAP_SHADING = -1;
inline constexpr int MAP_ALPHA = -2;

inline constexpr DWORD EDGE_A = 1, EDGE_B = 2, EDGE_C = 4, EDGE_ALL = 7;

// Sub-object selection levels of a triangle mesh (Mesh::selLevel).
inline constexpr DWORD MESH_OBJECT = 1, MESH_VERTEX = 2, MESH_FACE = 4, MESH_EDGE = 8;

class ZTRIMESH_EXPORT Face {
public:
    DWORD v[3] = {0, 0, 0};
    DWORD smGroup = 0;
    DWORD flags = EDGE_ALL; // edge visibility in the low bits, the material id in the upper 16

    void setVerts(DWORD a, DWORD b, DWORD c) {
        v[0] = a;
        v[1] = b;
        v[2] = c;
    }
    DWORD getVert(int i) const { return v[i]; }
    DWORD* getAllVerts() { return v; }
    MtlID getMatID() const { return static_cast<MtlID>(flags >> 16); }
    void setMatID(MtlID id) { flags = (flags & 0xFFFF) | (DWORD(id) << 16); }
    DWORD getSmGroup() const { return smGroup; }
    void setSmGroup(DWORD group) { smGroup = group; }
    void setEdgeVisFlags(int a, int b, int c) {
        flags = (flags & ~EDGE_ALL) | (a ? EDGE_A : 0) | (b ? EDGE_B : 0) | (c ? EDGE_C : 0);
    }
    int getEdgeVis(int i) const { return (flags >> i) & 1; }
};

class ZTRIMESH_EXPORT TVFace {
public:
    DWORD t[3] = {0, 0, 0};
    void setTVerts(DWORD a, DWORD b, DWORD c) {
        t[0] = a;
        t[1] = b;
        t[2] = c;
    }
    DWORD getTVert(int i) const { return t[i]; }
};

class ZTRIMESH_EXPORT MeshMap {
public:
    bool used = false;
    std::vector<UVVert> tv;
    std::vector<TVFace> tf;

    int getNumVerts() const { return static_cast<int>(tv.size()); }
    int getNumFaces() const { return static_cast<int>(tf.size()); }
};

class ZTRIMESH_EXPORT MeshNormalFace {
public:
    int GetNormalID(int corner) const { return nid_[corner]; }
    void SetNormalID(int corner, int id) { nid_[corner] = id; }
    int* GetNormalIDArray() { return nid_; }

private:
    int nid_[3] = {-1, -1, -1};
};

class Mesh;

inline constexpr Interface_ID MESHVELOCITIES_INTERFACE(0x073211FD, 0x3DA07521);

// The velocities of a mesh's vertices, in units per second, as a simulation or a cache gives them.
class ZTRIMESH_EXPORT MeshVelocities : public BaseInterface {
public:
    Interface_ID GetID() override { return MESHVELOCITIES_INTERFACE; }
    // The array and its count; null when it is empty.
    Point3* GetVelocities(int& count) {
        count = static_cast<int>(velocities.size());
        return velocities.empty() ? nullptr : velocities.data();
    }
    std::vector<Point3> velocities;
};

// Normals given per face corner: a normal array and, per face, three indices into it.
class ZTRIMESH_EXPORT MeshNormalSpec {
public:
    int GetNumNormals() const { return static_cast<int>(normals_.size()); }
    void SetNumNormals(int n) { normals_.resize(n > 0 ? static_cast<size_t>(n) : 0); }
    Point3& Normal(int i) { return normals_[static_cast<size_t>(i)]; }
    Point3* GetNormalArray() { return normals_.empty() ? nullptr : normals_.data(); }
    int GetNumFaces() const { return static_cast<int>(faces_.size()); }
    void SetNumFaces(int n) { faces_.resize(n > 0 ? static_cast<size_t>(n) : 0); }
    // A normal the user gave: kept as it is, not rebuilt from the smoothing groups.
    bool GetNormalExplicit(int i) const {
        return i >= 0 && i < static_cast<int>(explicit_.size()) && explicit_[static_cast<size_t>(i)];
    }
    void SetNormalExplicit(int i, bool onOff);
    MeshNormalFace& Face(int i) { return faces_[static_cast<size_t>(i)]; }
    // Null when there are no faces.
    MeshNormalFace* GetFaceArray() { return faces_.empty() ? nullptr : faces_.data(); }
    // The normal of a face corner; zero for indices outside the arrays.
    Point3 GetNormal(int face, int corner) const;

    Mesh* GetParent() const { return parent_; }
    void SetParent(Mesh* mesh) { parent_ = mesh; }
    // Makes the data usable for the parent mesh: when the faces do not match the mesh (another count, or
    // an index outside the normals), every normal is rebuilt from the mesh's smoothing groups.
    void CheckNormals();
    void ClearAndFree() {
        normals_.clear();
        faces_.clear();
        explicit_.clear();
    }

private:
    friend class Mesh;
    std::vector<bool> explicit_;
    std::vector<Point3> normals_;
    std::vector<MeshNormalFace> faces_;
    Mesh* parent_ = nullptr;
};

// A normal of a vertex for the faces whose smoothing groups meet in `smGroup`.
struct RNormal {
    Point3 normal;
    DWORD smGroup = 0;
    const Point3& getNormal() const { return normal; }
    DWORD getSmGroup() const { return smGroup; }
};

struct RVertex {
    std::vector<RNormal> rn;
    int NumNormals() const { return static_cast<int>(rn.size()); }
};

class ZTRIMESH_EXPORT Mesh {
public:
    Mesh();
    Mesh(const Mesh& other);
    Mesh& operator=(const Mesh& other);
    ~Mesh();

    // Read these directly; resize them with setNumVerts and setNumFaces, which keep the map channels
    // and normals in step.
    std::vector<Point3> verts;
    std::vector<Face> faces;

    int getNumVerts() const { return static_cast<int>(verts.size()); }
    // Resizes; `keep` keeps the existing entries, otherwise they are reset. False for a negative count.
    BOOL setNumVerts(int n, BOOL keep = FALSE);
    Point3& getVert(int i) { return verts[static_cast<size_t>(i)]; }
    void setVert(int i, const Point3& p) { verts[static_cast<size_t>(i)] = p; }
    int getNumFaces() const { return static_cast<int>(faces.size()); }
    BOOL setNumFaces(int n, BOOL keep = FALSE);
    MtlID getFaceMtlIndex(int f) const { return faces[static_cast<size_t>(f)].getMatID(); }
    void setFaceMtlIndex(int f, MtlID id) { faces[static_cast<size_t>(f)].setMatID(id); }

    // --- Map channels ---
    // Number of channels from 0 up (the hidden channels -1 and -2 always exist).
    int getNumMaps() const { return static_cast<int>(maps_.size()); }
    void setNumMaps(int n, BOOL keep = TRUE);
    BOOL mapSupport(int mp) const;
    // Switching support on gives the channel one map face per face; off frees it. Channels beyond the
    // current number are added.
    void setMapSupport(int mp, BOOL support = TRUE);
    int getNumMapVerts(int mp) const;
    void setNumMapVerts(int mp, int n, BOOL keep = FALSE);
    // The channel's arrays; null when the channel is not supported or empty.
    UVVert* mapVerts(int mp);
    TVFace* mapFaces(int mp);
    // The channel; mp must lie in -2 .. getNumMaps() - 1.
    MeshMap& Map(int mp);
    const MeshMap& Map(int mp) const;
    int getNumTVerts() const { return getNumMapVerts(1); }

    // The box around the vertices, transformed by `tm` when given; empty for a mesh without vertices.
    Box3 getBoundingBox(const Matrix3* tm = nullptr) const;

    // --- Normals ---
    // Face normals and render normals (one per vertex and set of meeting smoothing groups).
    void buildNormals();
    // Builds the normals when the mesh changed since they were built.
    void checkNormals(BOOL illum);
    Point3 getFaceNormal(int f);
    // The vertex's render normals.
    RVertex& getRVert(int v);
    // The specified normals, or null when the mesh has none.
    MeshNormalSpec* GetSpecifiedNormals() { return normalSpec_.get(); }
    // Gives the mesh (empty) specified normals when it has none.
    void SpecifyNormals();
    void ClearSpecifiedNormals() { normalSpec_.reset(); }

    // --- Clean-ups; each answers whether it changed the mesh ---
    // Removes faces that use one vertex twice.
    bool RemoveDegenerateFaces();
    // Removes faces that use a vertex the mesh does not have; map-face indices outside their channel
    // become 0, and a channel with faces but no vertices gets one vertex at the origin.
    bool RemoveIllegalFaces();
    // Marks the normals as out of date after a change of vertices or faces.
    void InvalidateGeomCache() { normalsValid_ = false; }

    // --- Sub-object selection ---
    // MESH_OBJECT, MESH_VERTEX, MESH_FACE or MESH_EDGE.
    DWORD selLevel = MESH_OBJECT;
    // One bit per vertex, per face, per face edge (three per face: edge k of face f is bit 3f + k, from
    // corner k to corner k + 1); sized to the mesh when asked for.
    BitArray& VertSel();
    BitArray& FaceSel();
    BitArray& EdgeSel();

    // --- Vertex data channels ---
    BOOL vDataSupport(int vdChan) const;
    // Support gives the channel one float per vertex (0 for new vertices); off frees it.
    void setVDataSupport(int vdChan, BOOL support = TRUE);
    // The channel's floats, or null when it is not supported.
    float* vertexFloat(int vdChan);
    // --- Interfaces: MESHVELOCITIES_INTERFACE once the mesh has velocities ---
    BaseInterface* GetInterface(Interface_ID id);
    void SetVelocities(std::vector<Point3> velocities);
    void ClearVelocities() { velocities_.reset(); }
    // The velocities, or null.
    const std::vector<Point3>* Velocities() const { return velocities_ ? &velocities_->velocities : nullptr; }

    // Same vertices, faces, channels, normals and velocities.
    bool SameAs(const Mesh& other) const;
    // Same faces and channel faces: the vertices may move, the rest is the same.
    bool SameTopologyAs(const Mesh& other) const;

private:
    template <typename Doomed>
    bool DeleteFaces(Doomed doomed);

    std::vector<MeshMap> maps_;
    MeshMap hidden_[NUM_HIDDENMAPS]; // -1 at 0, -2 at 1
    std::unique_ptr<MeshNormalSpec> normalSpec_;
    std::unique_ptr<MeshVelocities> velocities_;
    std::vector<Point3> faceNormals_;
    std::vector<RVertex> rverts_;
    bool normalsValid_ = false;
    BitArray vertSel_, faceSel_, edgeSel_;
    VertexDataChannels vdata_;
};
