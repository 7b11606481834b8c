#pragma once
// Polygon meshes: vertices and faces of any degree, with smoothing groups, material ids and dead flags,
// map channels of polygon map faces, specified normals, and conversion to and from triangle meshes.

#include "geometry/bitarray.h"
#include "geometry/point3.h"
#include "geometry/ray.h"
#include "platform/win/wintypes.h"
#include "platform/zpolymath/edge_table.h"
#include "platform/zpolymath/index_list.h"
#include "platform/zpolymath/zpolymath_export.h"
#include "platform/ztrimesh/mesh.h"

#include <memory>
#include <vector>

inline constexpr DWORD MN_SEL = 0x1;
inline constexpr DWORD MN_DEAD = 0x2;

// Sub-object selection levels of a polygon mesh (MNMesh::selLevel).
inline constexpr DWORD MNM_SL_OBJECT = 0, MNM_SL_VERTEX = 1, MNM_SL_EDGE = 2, MNM_SL_FACE = 3;

class ZPOLYMATH_EXPORT MNVert {
public:
    Point3 p;
    DWORD flags = 0;
    bool GetFlag(DWORD f) const { return (flags & f) != 0; }
    void SetFlag(DWORD f, bool on = true) { flags = on ? (flags | f) : (flags & ~f); }
};

// Flags of the mesh itself.
inline constexpr DWORD MN_MESH_FILLED_IN = 0x2;      // edges and the vertices' edge lists are built
inline constexpr DWORD MN_MESH_VERTS_ORDERED = 0x10; // each vertex's edges run round it (OrderVerts)

// Sub-object hit-test flags.
inline constexpr DWORD SUBHIT_MNVERTS = 0x1000000;
inline constexpr DWORD SUBHIT_MNFACES = 0x2000000;
inline constexpr DWORD SUBHIT_MNEDGES = 0x4000000;

class GraphicsWindow;
class HitRegion;
class Material;

// One element a sub-object hit test found: its index and its depth in front of the eye.
struct ZPOLYMATH_EXPORT MeshSubHitRec {
    float dist;
    int index;
};
using SubObjHitList = std::vector<MeshSubHitRec>;

class ZPOLYMATH_EXPORT MNFace {
public:
    int deg = 0;
    MNIndexList vtx;
    MNIndexList edg; // edge i runs from corner i to corner i + 1; built by FillInMesh
    DWORD smGroup = 0;
    MtlID material = 0;
    DWORD flags = 0;

    void SetDeg(int d);
    bool GetFlag(DWORD f) const { return (flags & f) != 0; }
    void SetFlag(DWORD f, bool on = true) { flags = on ? (flags | f) : (flags & ~f); }
};

class ZPOLYMATH_EXPORT MNMapFace {
public:
    int deg = 0;
    MNIndexList tv;
    void SetSize(int d) {
        deg = d > 0 ? d : 0;
        tv.resize(static_cast<size_t>(deg));
    }
};

class ZPOLYMATH_EXPORT MNMap {
public:
    DWORD flags = 0; // MN_DEAD: the channel is not in use
    std::vector<UVVert> v;
    std::vector<MNMapFace> f;

    int VNum() const { return static_cast<int>(v.size()); }
    int FNum() const { return static_cast<int>(f.size()); }
    UVVert& V(int i) { return v[static_cast<size_t>(i)]; }
    MNMapFace* F(int i) { return &f[static_cast<size_t>(i)]; }
    bool GetFlag(DWORD fl) const { return (flags & fl) != 0; }
};

class ZPOLYMATH_EXPORT MNNormalFace {
public:
    int deg = 0;
    std::vector<int> normalID;
    int GetNormalID(int corner) const {
        return (corner >= 0 && corner < deg) ? normalID[static_cast<size_t>(corner)] : -1;
    }
};

class ZPOLYMATH_EXPORT MNNormalSpec {
public:
    std::vector<Point3> normals;
    std::vector<MNNormalFace> faces;
    // Normals the user gave (true), beside those rebuilt from smoothing groups; as long as `normals`.
    std::vector<bool> explicitNormals;
    bool GetNormalExplicit(int i) const {
        return i >= 0 && i < static_cast<int>(explicitNormals.size()) &&
               explicitNormals[static_cast<size_t>(i)];
    }
    void SetNormalExplicit(int i, bool onOff);
    int GetNumNormals() const { return static_cast<int>(normals.size()); }
    int GetNumFaces() const { return static_cast<int>(faces.size()); }
    MNNormalFace& Face(int i) { return faces[static_cast<size_t>(i)]; }
    // The normal of a face corner; zero for indices outside the arrays.
    Point3 GetNormal(int face, int corner) const;
};

class ZPOLYMATH_EXPORT MNMesh {
public:
    MNMesh();
    MNMesh(const MNMesh& other);
    MNMesh& operator=(const MNMesh& other);
    ~MNMesh();

    std::vector<MNVert> v;
    std::vector<MNFace> f;
    std::vector<MNEdge> e;
    // Each vertex's edges, in the order they were made; built by FillInMesh.
    MNVertEdges vedg;

    int VNum() const { return static_cast<int>(v.size()); }
    int FNum() const { return static_cast<int>(f.size()); }
    MNVert* V(int i) { return &v[static_cast<size_t>(i)]; }
    MNFace* F(int i) { return &f[static_cast<size_t>(i)]; }
    Point3& P(int i) { return v[static_cast<size_t>(i)].p; }
    int NewVert(const Point3& p);
    // A new face over the given vertices; answers its index.
    int NewFace(const std::vector<int>& vertices, DWORD smGroup = 0, MtlID material = 0);

    // --- Map channels: 0 up, plus -1 and -2 ---
    int MNum() const { return static_cast<int>(maps_.size()); }
    void SetMapNum(int n);
    // The channel, or null when it is outside the range or not in use.
    MNMap* M(int mp);
    const MNMap* M(int mp) const { return const_cast<MNMesh*>(this)->M(mp); }
    // Puts the channel in use with one empty map face per face.
    void InitMap(int mp);
    void ClearMap(int mp);

    // --- Normals ---
    MNNormalSpec* GetSpecifiedNormals() { return normalSpec_.get(); }
    MNNormalSpec* SpecifyNormals();
    void ClearSpecifiedNormals() { normalSpec_.reset(); }
    // The unit normal of a face (Newell's method); zero for a dead or degenerate face. Inline: writers
    // ask it of every face at every sample.
    Point3 ComputeNormal(int face) const {
        if (face < 0 || face >= FNum())
            return Point3();
        const MNFace& fc = f[static_cast<size_t>(face)];
        if (fc.GetFlag(MN_DEAD) || fc.deg < 3 || fc.deg > static_cast<int>(fc.vtx.size()))
            return Point3();
        const int* corner = fc.vtx.data();
        const int verts = VNum();
        for (int i = 0; i < fc.deg; ++i) {
            if (corner[i] < 0 || corner[i] >= verts)
                return Point3();
        }
        Point3 n;
        for (int i = 0; i < fc.deg; ++i) {
            const Point3& p = v[static_cast<size_t>(corner[i])].p;
            const Point3& q = v[static_cast<size_t>(corner[i + 1 < fc.deg ? i + 1 : 0])].p;
            n.x += (p.y - q.y) * (p.z + q.z);
            n.y += (p.z - q.z) * (p.x + q.x);
            n.z += (p.x - q.x) * (p.y + q.y);
        }
        return n.Normalize();
    }
    // Where the ray first meets a live face (both sides count): its parameter, the face's normal and the
    // face. False when it meets none.
    bool IntersectRay(const Ray& ray, float& at, Point3& norm) const;
    bool IntersectRay(const Ray& ray, float& at, Point3& norm, int& face) const;
    // A live face of three or more corners, each naming a vertex of the mesh.
    bool DrawableFace(int face) const;

    // --- Edges (mnmesh_edges.cpp) ---
    int ENum() const { return static_cast<int>(e.size()); }
    MNEdge* E(int i) { return &e[static_cast<size_t>(i)]; }
    bool GetFlag(DWORD fl) const { return (meshFlags_ & fl) != 0; }
    void SetFlag(DWORD fl, bool on = true) { meshFlags_ = on ? (meshFlags_ | fl) : (meshFlags_ & ~fl); }
    // Builds the edges, the faces' edge lists and the vertices' edge lists from the live faces; a face
    // naming a vertex outside the mesh is marked dead. Edge flags are kept where the edge stays.
    void FillInMesh();
    // The face's normal, of the face's size unless normalized (Newell's method).
    Point3 GetFaceNormal(int face, bool nrmlz = false) const;
    // The mean of the unit normals of the edge's faces, normalized.
    Point3 GetEdgeNormal(int edge) const;
    // The mean of the face's corners.
    void ComputeCenter(int face, Point3& ctr) const;
    // The elements whose MN_SEL is set (dead ones never).
    void getVertexSel(BitArray& sel) const;
    void getEdgeSel(BitArray& sel) const;
    void getFaceSel(BitArray& sel) const;
    // The selection becomes the bits (elements past the bits are deselected).
    bool EdgeSelect(const BitArray& esel);
    bool FaceSelect(const BitArray& fsel);
    // Grows each selected edge into its edge loop: across every vertex with four edges, to the edge
    // that shares no face with the one it came from, until the loop closes or meets another vertex.
    void SelectEdgeLoop(BitArray& edgeSel) const;
    // The elements that the flags ask for (SUBHIT_MNVERTS, SUBHIT_MNEDGES, SUBHIT_MNFACES) and that meet
    // the graphics window's hit region, drawn through its transform; answers whether any did.
    BOOL SubObjectHitTest(GraphicsWindow* gw, Material* ma, HitRegion* hr, DWORD flags,
                          SubObjHitList& hitList);

    // Gets the mesh ready for the modifiers above it after a change of its normals or selection.
    void PrepForPipeline() {}

    // --- Sub-object selection ---
    // MNM_SL_OBJECT, MNM_SL_VERTEX, MNM_SL_EDGE or MNM_SL_FACE.
    DWORD selLevel = MNM_SL_OBJECT;
    // The vertices that count as selected at the current level, as the flags of the level's elements
    // say: a vertex is in the set when (flags & fmask) == fset for it (vertex level), for the whole
    // mesh's live vertices (object level), or for an edge or a face that uses it (edge and face levels).
    void VertexTempSel(BitArray& vset, DWORD fmask = MN_DEAD | MN_SEL, DWORD fset = MN_SEL) const;
    // The vertex selection becomes the bits (vertices past the bits are deselected).
    void VertexSelect(const BitArray& vsel);

    // --- Vertex data channels (VDATA_SELECT: soft selection) ---
    BOOL vDataSupport(int vdChan) const;
    void setVDataSupport(int vdChan, BOOL support = TRUE);
    float* vertexFloat(int vdChan);

    // --- Clean-ups ---
    // Drops repeated corners (a vertex that follows itself round the face); faces left with fewer than
    // three corners are marked dead.
    void EliminateNullEdges();
    // Orders each vertex's edges (vedg) round it, counterclockwise seen from the side the faces face:
    // between edges i and i + 1 lies a face that runs out of the vertex along edge i. A fan that is
    // open starts at its border edge; a vertex of several fans lists them one after the other. Faces
    // and vertices stay as they are. Needs the edges (FillInMesh); without them it does nothing.
    void OrderVerts();
    // Removes dead faces and vertices, and vertices no live face uses, renumbering the rest.
    void CollapseDeadStructs();

    // --- Interfaces: MESHVELOCITIES_INTERFACE once the mesh has velocities ---
    BaseInterface* GetInterface(Interface_ID id);
    void SetVelocities(std::vector<Point3> velocities);
    void ClearVelocities() { velocities_.reset(); }
    const std::vector<Point3>* Velocities() const { return velocities_ ? &velocities_->velocities : nullptr; }

    // Same vertices, faces, channels, normals and velocities.
    bool SameAs(const MNMesh& other) const;
    // Same faces and channel faces: the vertices may move, the rest is the same.
    bool SameTopologyAs(const MNMesh& other) const;

    // --- Triangle meshes ---
    // Faces become triangles as the triangulation engine cuts them (a planar convex face as a fan from
    // its first corner); channels and material ids follow.
    void OutToTri(Mesh& mesh) const;
    void SetFromTri(const Mesh& mesh);

private:
    std::vector<MNMap> maps_;
    DWORD meshFlags_ = 0;
    MNMap hidden_[NUM_HIDDENMAPS];
    std::unique_ptr<MNNormalSpec> normalSpec_;
    VertexDataChannels vdata_;
    std::unique_ptr<MeshVelocities> velocities_;
};
