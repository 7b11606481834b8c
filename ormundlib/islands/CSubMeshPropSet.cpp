/*
 * Presents a chosen part of an island, given as lists of triangles, vertices, edges and polygons,
 * through the island interface. Hash maps from mesh IDs to positions in those lists answer the
 * SubID queries, and membership in the triangle map decides what is interior and what is frontier.
 * SetPrimitives fills lists and maps together, and they have to stay in step. The island behind
 * the set is found through the set's first triangle. A set registers itself with its mesh when it
 * is made or copied and unregisters when it is destroyed.
 */
#include "ormundlib/islands/CSubMeshPropSet.h"

#include "ormundlib/islands/CMultiMeshUV.h"

#include <unordered_set>

namespace NOMD {

namespace {

// Uses find because operator[] would insert an entry for each ID that is missing.
unsigned Lookup(const std::unordered_map<unsigned, unsigned>& map, unsigned id) {
    const auto it = map.find(id);
    return it == map.end() ? kNoID : it->second;
}

// The position in the list becomes the SubID: {12, 5, 9} gives 12 to 0, 5 to 1 and 9 to 2. For an
// ID listed twice the later position wins.
void Index(std::unordered_map<unsigned, unsigned>& map, const std::vector<unsigned>& ids) {
    map.clear();
    map.reserve(ids.size());
    for (unsigned i = 0; i < ids.size(); ++i)
        map[ids[i]] = i;
}

} // namespace

// Registering looks up the mesh through GetMesh, so it has to follow the base constructor, which
// takes the owner.
CSubMeshPropSet::CSubMeshPropSet(CVal* owner) : CSubMesh(owner) {
    Register();
}

CSubMeshPropSet::CSubMeshPropSet(const CSubMeshPropSet& other) : CSubMesh(nullptr) {
    CopyFrom(other);
}

CSubMeshPropSet& CSubMeshPropSet::operator=(const CSubMeshPropSet& other) {
    CopyFrom(other);
    return *this;
}

CSubMeshPropSet::~CSubMeshPropSet() {
    Unregister();
}

void CSubMeshPropSet::Register() {
    GetMesh().RegisterPropSet(this);
}

// Goes by the mesh recorded in registeredWith, so the destructor needs no search through the
// owners. Null means there is nothing to undo.
void CSubMeshPropSet::Unregister() {
    if (registeredWith)
        registeredWith->UnregisterPropSet(this);
}

void CSubMeshPropSet::CopyFrom(const CSubMeshPropSet& other) {
    CSubMesh::CopyFrom(other);
    Unregister();
    Register();
    triIDs = other.triIDs;
    if (&other != this) {
        // The maps are copied along with the ID lists, because a SubID found in a map is used as
        // an index into them.
        vertSubIDs = other.vertSubIDs;
        edgeSubIDs = other.edgeSubIDs;
        triSubIDs = other.triSubIDs;
        polySubIDs = other.polySubIDs;
    }
    openingComputed = other.openingComputed;
    setOpening = other.setOpening;
}

void CSubMeshPropSet::SetPrimitives(IDs tris, IDs verts, IDs edges, IDs polygons) {
    // The maps are built before the lists are moved away below, since a moved-from vector can no
    // longer be relied on for its contents.
    Index(vertSubIDs, verts);
    Index(edgeSubIDs, edges);
    Index(triSubIDs, tris);
    Index(polySubIDs, polygons);
    // kNoID as the index marks that the set is not itself one of the mesh's islands.
    SetIDs(kNoID, std::move(verts), std::move(edges), std::move(polygons));
    triIDs = std::move(tris);
}

unsigned CSubMeshPropSet::GetTriSubID(unsigned triID) const {
    return Lookup(triSubIDs, triID);
}

unsigned CSubMeshPropSet::GetVertSubID(unsigned vertID) const {
    return Lookup(vertSubIDs, vertID);
}

unsigned CSubMeshPropSet::GetEdgeSubID(unsigned edgeID) const {
    return Lookup(edgeSubIDs, edgeID);
}

unsigned CSubMeshPropSet::GetPolySubID(unsigned polyID) const {
    return Lookup(polySubIDs, polyID);
}

const CTriUV& CSubMeshPropSet::GetTri(unsigned subID) const {
    return GetMesh().GetTri(triIDs[subID]);
}

CTriUV& CSubMeshPropSet::GetTri(unsigned subID) {
    return GetMesh().GetTri(triIDs[subID]);
}

unsigned CSubMeshPropSet::GetTriNB() const {
    return unsigned(triIDs.size());
}

// The vertex has to be interior in the mesh and have its whole fan in the set: with six triangles
// around it and five of them in the set, the answer is false.
bool CSubMeshPropSet::IsVertInterior(unsigned subID) const {
    const CVertexUV& v = GetVert(subID);
    if (!v.IsInterior())
        return false;
    for (unsigned i = 0; i < v.GetTriNB(); ++i)
        if (!triSubIDs.count(v.GetTriID(i)))
            return false;
    return true;
}

void CSubMeshPropSet::GetVertTriIDs(unsigned subID, CMVector<6, unsigned>& out) const {
    out.clear();
    const CVertexUV& v = GetVert(subID);
    for (unsigned i = 0; i < v.GetTriNB(); ++i)
        if (triSubIDs.count(v.GetTriID(i)))
            out.push_back(v.GetTriID(i));
}

// A set with fewer triangles than its island has a border even where the island is closed: 11 of
// 12 triangles of a closed island give true, all 12 give false.
bool CSubMeshPropSet::HasFrontier() const {
    const CSubMesh& real = GetRealSubMesh();
    return real.HasFrontier() || real.GetTriNB() != GetTriNB();
}

void CSubMeshPropSet::Upgrade() {
    NOMD_THROW_CODE("Not implemented");
}

unsigned CSubMeshPropSet::FindOpeningEdgeSubID(const IDs&) const {
    NOMD_THROW_CODE("Not implemented");
}

double CSubMeshPropSet::Integrate(unsigned, bool) const {
    NOMD_THROW_CODE("Not implemented");
}

CBox3D CSubMeshPropSet::CompFrontierBBox() const {
    NOMD_THROW_CODE("Not implemented");
}

void CSubMeshPropSet::GetOutline(std::vector<CVector2>&) const {
    NOMD_THROW_CODE("Not implemented");
}

// The count is tested first, so triangle 1 is read only when the edge has two. An edge between a
// triangle of the set and one outside it is frontier here, though it is not for the island.
bool CSubMeshPropSet::IsFrontierEdge(unsigned edgeSubID) const {
    const CEdgeUV& e = GetEdge(edgeSubID);
    return e.GetTriNB() < 2 || !triSubIDs.count(e.GetTriID(0)) || !triSubIDs.count(e.GetTriID(1));
}

bool CSubMeshPropSet::IsOpeningEdge(unsigned edgeSubID) const {
    // Past this test both triangles exist and belong to the set, so both can be read below.
    if (IsFrontierEdge(edgeSubID))
        return false;
    const CEdgeUV& e = GetEdge(edgeSubID);
    return (e.GetTri(0).flags | e.GetTri(1).flags) & MeshFlags::kTriFillIn;
}

// Comparing counts is enough only because the set's triangles and vertices are taken to lie in one
// island.
bool CSubMeshPropSet::IsWholeIsland() const {
    const CSubMesh& real = GetRealSubMesh();
    return real.GetVertNB() == GetVertNB() && real.GetTriNB() == GetTriNB();
}

// The first triangle stands for all of them, so a set must not span several islands. A triangle
// beyond the end of the map gives kNoID.
unsigned CSubMeshPropSet::RealIslandIndex() const {
    if (triIDs.empty())
        NOMD_THROW_CODE("CSubMeshPropSet Contains no triangles");
    const CMultiMeshUV::IslandPosMap& map = GetMesh().GetTriIslandMap();
    return triIDs[0] < map.size() ? map[triIDs[0]].island : kNoID;
}

CSubMesh& CSubMeshPropSet::GetRealSubMesh() {
    CSubMesh* island = GetMesh().GetIsland(RealIslandIndex());
    if (!island)
        NOMD_THROW_CODE("The island of the set is not an island");
    return *island;
}

// HasFrontier and IsWholeIsland are const and so come through this overload, which asks the mesh
// for the updated island.
const CSubMesh& CSubMeshPropSet::GetRealSubMesh() const {
    const CSubMesh* island = GetMesh().GetUpdatedIsland(RealIslandIndex());
    if (!island)
        NOMD_THROW_CODE("The island of the set is not an island");
    return *island;
}

// The set's frontier split into loops: from an edge, the next one is the first frontier edge met
// turning backwards through the fan of its destination (taken in the edge's triangle of the set).
const CSubMesh::IDs& CSubMeshPropSet::GetVertsOnOpening() const {
    if (openingComputed)
        return setOpening;
    setOpening.clear();
    const CMultiMeshUV& m = GetMesh();
    // Holds mesh edge IDs, not SubIDs, because the walk below reads the mesh's own edges and
    // vertex fans.
    std::unordered_set<unsigned> frontier;
    for (unsigned j = 0; j < GetEdgeNB(); ++j)
        if (IsFrontierEdge(j))
            frontier.insert(GetEdgeIDs()[j]);
    std::vector<std::vector<unsigned>> loops;
    std::vector<unsigned> stack;
    // The stack holds at most one edge, the next of the current loop. When it is empty the loop
    // has ended and another starts from whichever edge the hash set lists first. Edges leave the
    // set as they are taken, so each is visited once and the walk ends.
    while (!frontier.empty() || !stack.empty()) {
        if (stack.empty()) {
            loops.emplace_back();
            stack.push_back(*frontier.begin());
            frontier.erase(frontier.begin());
        }
        const unsigned e = stack.back();
        stack.pop_back();
        loops.back().push_back(e);
        const CEdgeUV& edge = m.GetEdge(e);
        // The side of the edge that lies in the set gives the walking direction, as the
        // destination is taken from that triangle.
        unsigned pos = kNoID;
        for (unsigned k = 0; k < edge.GetTriNB(); ++k)
            if (triSubIDs.count(edge.GetTriID(k)))
                pos = k;
        if (pos == kNoID)
            NOMD_THROW_CODE("Problem in SubMeshPropset");
        const CVertexUV& d = m.GetVert(edge.GetDestID(pos));
        const unsigned n = d.GetEdgeCtdID(e), size = d.GetEdgeNB();
        if (n == kNoID)
            NOMD_THROW_CODE("Problem in SubMeshPropset");
        for (unsigned i = 1; i < size; ++i) {
            // Adding size keeps the unsigned subtraction from wrapping: with n = 1 and size = 5
            // the positions tried are 0, 4, 3 and 2. Starting at i = 1 leaves out the edge itself.
            const unsigned next = d.GetEdgeID((n + size - i) % size);
            // erase both tests for a frontier edge and takes it. Back at the start of the loop
            // nothing is found, as the first edge is already gone, and the stack stays empty.
            if (frontier.erase(next)) {
                stack.push_back(next);
                break;
            }
        }
    }
    const std::vector<unsigned>* best = nullptr;
    double longest = 0;
    for (const std::vector<unsigned>& loop : loops) {
        double length = 0;
        for (const unsigned e : loop)
            length += m.GetEdge(e).GetLength3D();
        // The first loop is accepted even with length 0. After that only a strictly longer one
        // replaces it, so the earlier of equal loops stays.
        if (!best || length > longest) {
            best = &loop;
            longest = length;
        }
    }
    if (best)
        for (std::size_t i = 0; i < best->size(); ++i) {
            const CEdgeUV& l = m.GetEdge((*best)[i]);
            // The modulo pairs the last edge with the first. Each pair yields its common vertex:
            // edges 3-7 and 7-9 give 7.
            const CEdgeUV& u = m.GetEdge((*best)[(i + 1) % best->size()]);
            unsigned shared;
            if (l.origin == u.origin || l.origin == u.dest)
                shared = l.origin;
            else if (l.dest == u.origin || l.dest == u.dest)
                shared = l.dest;
            else
                NOMD_THROW_CODE("Problem in SubMeshPropset subfrontier");
            setOpening.push_back(GetVertSubID(shared));
        }
    // Set last, so that after an exception above the next call starts over instead of returning a
    // partial list. A set without frontier edges keeps an empty one.
    openingComputed = true;
    return setOpening;
}

} // namespace NOMD
