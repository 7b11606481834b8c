/*
 * Decides which UV variables of an island are held, tied or pulled toward a target, writes that
 * into a linear system, and puts the solved island back where it was. Init reads weights, targets
 * and edge equalities from the island, and AddAnchors then counts what these already hold and adds
 * the pins still needed. Constraints become extra rows and columns through AppendRows and
 * AppendRhs, while weights are blended into the rows already there by BlendMatrix and BlendRhs;
 * each matrix method goes with its right-hand counterpart, or rows and values no longer match.
 * SavePlacement and RestorePlacement both measure from the anchor, so it must not change between
 * them.
 */
#include "ormundlib/solvers/SUVConstraints.h"

#include "ormundlib/islands/CDataSym.h"
#include "ormundlib/islands/CMultiMeshUV.h"
#include "ormundlib/islands/CSubMesh.h"
#include "ormundlib/islands/CSymPlane.h"
#include "ormundlib/islands/NDataSym.h"
#include "ormundlib/mesh/CEdgeUV.h"
#include "ormundlib/mesh/CMeshUV.h"
#include "ormundlib/mesh/CTriUV.h"
#include "ormundlib/mesh/CVertexUV.h"
#include "ormundlib/transform/CTransform2.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace NOMD {

namespace {

// No 3D area to speak of against the triangle's own size: a scale-free test.
bool IsDegenerate3D(const CTriUV& tri) {
    double longest = 0;
    for (unsigned k = 0; k < 3; ++k)
        longest =
            std::max(longest, (tri.GetVert((k + 1) % 3).GetXYZ() - tri.GetVert(k).GetXYZ()).NormSquared());
    // Area and squared edge length both grow with the square of the size, so the ratio is the same
    // at any scale: a longest edge of 10 gives a limit of 1e-22. The negated comparison also
    // counts a NaN area, or a triangle shrunk to a point, as degenerate.
    return !(tri.GetArea(true) > 1e-24 * longest);
}

constexpr double kTinyFloat = 1.1754943508222875e-38;

// An island whose mesh has no symmetry data gets an empty map; an entry of that name with another
// type makes the reference cast throw.
std::vector<int> MirrorMapOf(const CSubMesh& island) {
    const CMultiMeshUV& mesh = island.GetMesh();
    if (!mesh.Exists("DataSym"))
        return {};
    return dynamic_cast<const CDataSym&>(mesh.Get("DataSym")).GetMirrorMap();
}

// A repeatable offset rather than a random one: the product wraps modulo 2^32, and its sine picks
// r between 0 and x from the index alone. The offset is relative to t, so 0.5 with x = 0.01 lands
// between 0.5 and 0.505; at t = 0 a relative offset would vanish, so r itself is added. With x = 0
// the value comes back unchanged.
double Jitter(unsigned i, double t, double x) {
    const std::uint32_t arg = std::uint32_t(i) * 123456678u;
    const double r = (std::sin(double(arg)) * 0.5 + 0.5) * x;
    return t * (1 + r) + (t == 0 ? r : 0);
}

// The plain mean of the vertices, not weighted by area, so it is comparable only between layouts
// of the same vertices.
CVector2 CentreOf(const CSubMesh& island) {
    CVector2 c;
    const unsigned V = island.GetVertNB();
    for (unsigned i = 0; i < V; ++i)
        c += CVector2(island.GetVert(i).GetU(), island.GetVert(i).GetV());
    return V ? c * (1.0 / V) : c;
}

// The direction angles of consecutive vertex pairs after the anchor.
double DirectionAngle(const CSubMesh& island, int anchor, unsigned i) {
    // With i from 0 to V - 3 the pairs run through the other vertices and leave the anchor out:
    // for V = 4 and anchor 1 they are (2, 3) and (3, 0).
    const unsigned V = island.GetVertNB();
    const CVertexUV& a = island.GetVert((unsigned(anchor) + i + 1) % V);
    const CVertexUV& b = island.GetVert((unsigned(anchor) + i + 2) % V);
    return std::atan2(a.GetV() - b.GetV(), a.GetU() - b.GetU());
}

} // namespace

// A variable named by several constraints keeps the index of the latest one in byVariable. The -1
// of a pin is not entered, so that IsFixed(-1) stays false.
void SUVConstraints::Add(const SUVConstraint& c) {
    constraints.push_back(c);
    const int index = int(constraints.size()) - 1;
    byVariable[c.first] = index;
    if (c.second != -1)
        byVariable[c.second] = index;
}

// Scans the list because byVariable holds one index per variable, whatever its kind. Either side
// of an equality matches, and the first match wins.
int SUVConstraints::Find(int kind, int variable) const {
    for (std::size_t i = 0; i < constraints.size(); ++i)
        if (constraints[i].kind == kind &&
            (constraints[i].first == variable || constraints[i].second == variable))
            return int(i);
    return -1;
}

// An equality counts as fixing here just as a pin does, since both are entered in byVariable. The
// threshold applies to the weights alone.
bool SUVConstraints::IsFixed(int variable, double threshold) const {
    return (variable >= 0 && std::size_t(variable) < weights.size() &&
            weights[std::size_t(variable)] >= threshold) ||
           byVariable.count(variable);
}

bool SUVConstraints::HasEdgeConstraints() const {
    for (const SUVConstraint& c : constraints)
        if (c.kind == SUVConstraint::kVEqual || c.kind == SUVConstraint::kUEqual)
            return true;
    return false;
}

// Expects a freshly made object: constraints, byVariable and degenerateCorners are added to, not
// cleared. The weights are set in order of rising priority: the pin map first, then the full pins,
// which overwrite what the map gave.
void SUVConstraints::Init(const CSubMesh& island, int symType_, const std::string& pinMapName) {
    symType = symType_;
    anchor = -1;
    fullyPinned = 0;
    pinnedOnPlane = 0;
    const std::vector<int> mirror = MirrorMapOf(island);
    const unsigned V = island.GetVertNB();
    auto onPlane = [&](unsigned i) { return NDataSym::IsOnSymPlane(mirror, island.GetVertIDs()[i]); };
    // Targets start at the present UVs, so a weight of 1 holds a variable where it is unless a
    // later step moves its target.
    targets.assign(2 * V, 0.0);
    weights.assign(2 * V, 0.0);
    for (unsigned i = 0; i < V; ++i) {
        targets[2 * i] = island.GetVert(i).GetU();
        targets[2 * i + 1] = island.GetVert(i).GetV();
    }
    if (!pinMapName.empty() && island.Exists(pinMapName)) {
        const std::vector<double> g = island.GetDoubles(pinMapName);
        // One value that is not finite refuses the whole map, as a wrong count does; the weights
        // then stay at 0. A single NaN weight would otherwise spread through the blended system.
        bool usable = g.size() == V;
        for (const double w : g)
            usable = usable && std::isfinite(w);
        pinMapRefused = !usable;
        if (usable)
            for (unsigned i = 0; i < V; ++i)
                weights[2 * i] = weights[2 * i + 1] = g[i];
    }
    for (unsigned i = 0; i < V; ++i) {
        const CVertexUV& v = island.GetVert(i);
        // The vertex hangs on a single triangle that has no 3D shape to follow, so it is held
        // where it is. It is counted because AddAnchors must not take it for a pin that holds the
        // rest of the island.
        if (v.GetTriNB() == 1 && IsDegenerate3D(v.GetTri(0))) {
            weights[2 * i] = weights[2 * i + 1] = 1;
            ++degenerateCorners;
        }
        if (v.HasFlags(MeshFlags::kVertPinned))
            weights[2 * i] = weights[2 * i + 1] = 1;
        // When just a part of an island is solved, its frontier is held so that the part still
        // fits what surrounds it.
        if (!island.IsWholeIsland() && island.IsVertOnFrontier(i))
            weights[2 * i] = weights[2 * i + 1] = 1;
    }
    // Vertices on the symmetry plane get the plane's u as their target and weight 1 on u. The
    // weight on v is left alone, so they may still slide along the plane.
    if (symType == NDataSym::kSelfSymmetric) {
        CSymPlane plane(false, 0.01);
        NDataSym::ComputeIslandUVSymPlane(island, plane);
        const CVector3 point = plane.GetVector3D("Point");
        for (unsigned i = 0; i < V; ++i)
            if (onPlane(i)) {
                weights[2 * i] = 1;
                targets[2 * i] = point.x;
                targets[2 * i + 1] = island.GetVert(i).GetV();
            }
    }
    // Runs before the equalities are added, since IsFixed would count those as pins. The anchor
    // ends up as the last vertex held on both axes, and stays -1 when there is none.
    for (unsigned i = 0; i < V; ++i)
        if (IsFixed(int(2 * i), 0.9) && IsFixed(int(2 * i + 1), 0.9)) {
            ++fullyPinned;
            anchor = int(i);
            if (onPlane(i))
                pinnedOnPlane = 1;
        }
    const CMultiMeshUV& mesh = island.GetMesh();
    // Turns each connected chain of flagged edges into equalities on one axis; offset 0 ties u and
    // offset 1 ties v.
    auto chainsOf = [&](unsigned flag, SUVConstraint::KIND kind, int offset) {
        std::unordered_set<unsigned> ids;
        for (const unsigned e : island.GetEdgeIDs())
            if (mesh.GetEdge(e).HasFlags(flag))
                ids.insert(e);
        std::vector<std::vector<unsigned>> chains;
        GroupConnectedEdges(mesh, ids, chains);
        for (const std::vector<unsigned>& chain : chains) {
            // The fixed variable this chain hangs from, -1 until one is met. A chain may hang from
            // one fixed variable only, since two with different targets would contradict each
            // other through the equalities. Take edges ab and bc with a and c pinned: ab ties b to
            // a and sets m to a, then bc is dropped because m is neither b nor c.
            int m = -1;
            // Links wait here until the chain is done: added at once, they would make IsFixed
            // report the chain's own inner vertices as fixed and cut the chain short.
            std::vector<SUVConstraint> queued;
            for (const unsigned e : chain) {
                const CEdgeUV& edge = mesh.GetEdge(e);
                const unsigned a = island.GetVertSubID(edge.origin), b = island.GetVertSubID(edge.dest);
                if (a == kNoID || b == kNoID)
                    continue;
                const int u = int(2 * a) + offset, v = int(2 * b) + offset;
                const bool fu = IsFixed(u, 0.999), fv = IsFixed(v, 0.999);
                if (!fu && !fv) {
                    queued.push_back({kind, u, v, 0});
                } else if ((m == -1 || m == u || m == v) && !(fu && fv)) {
                    queued.push_back({kind, u, v, 0});
                    m = fu ? u : v;
                }
            }
            for (const SUVConstraint& c : queued)
                Add(c);
        }
    };
    // An edge flagged V stands vertical in UV, so its ends share u; one flagged H lies level, so
    // its ends share v.
    chainsOf(MeshFlags::kEdgeConstrainedV, SUVConstraint::kUEqual, 0);
    chainsOf(MeshFlags::kEdgeConstrainedH, SUVConstraint::kVEqual, 1);
}

// Adds pins until the system is determined, in stages that each take over where the one before
// found no more candidates. Needs the targets and weights from Init. The full count is four, two
// on each axis, as a layout free to move, turn and scale has four freedoms; relaxed asks for one
// on each axis, which stops translation alone.
void SUVConstraints::AddAnchors(double x, bool relaxed) {
    bool edgeTied = HasEdgeConstraints();
    int uPins = 0, vPins = 0;
    for (const SUVConstraint& c : constraints)
        uPins += c.kind == SUVConstraint::kUPin, vPins += c.kind == SUVConstraint::kVPin;
    for (std::size_t k = 0; k < weights.size(); ++k)
        if (weights[k] > 0.9)
            ++(k % 2 ? vPins : uPins);
    if (degenerateCorners > 0)
        uPins -= degenerateCorners, vPins -= degenerateCorners;
    const int perAxis = relaxed ? 1 : 2, total = relaxed ? 2 : 4;
    if (relaxed)
        edgeTied = false;
    // The cap per axis keeps many pins on one axis from standing in for the other: five on u and
    // none on v count as 2 of 4. An edge equality counts as one, so with it two pins on u and one
    // on v suffice (1 + 2 + 1 = 4).
    auto determined = [&] {
        return int(edgeTied) + std::min(perAxis, uPins) + std::min(perAxis, vPins) >= total;
    };
    const unsigned n = unsigned(targets.size() / 2);
    auto pin = [&](unsigned i, bool u) {
        const int var = int(2 * i) + (u ? 0 : 1);
        Add({u ? SUVConstraint::kUPin : SUVConstraint::kVPin, var, -1,
             Jitter(i, targets[std::size_t(var)], x)});
        ++(u ? uPins : vPins);
    };
    auto names = [&](const SUVConstraint& c, unsigned i) {
        return c.first / 2 == int(i) || (c.second != -1 && c.second / 2 == int(i));
    };

    // Stage A: free vertices spread over the island.
    for (unsigned k = 0; k < n && !determined() && uPins < perAxis && vPins < perAxis; ++k) {
        // Even steps take the vertex itself, odd ones a vertex half the list away: for n = 10 the
        // order is 0, 6, 2, 8, 4. Later repeats are turned down because a constraint already names
        // them.
        const unsigned i = k % 2 == 0 ? k : (k + n / 2) % n;
        bool rejected = weights[2 * i] > 0.99 || weights[2 * i + 1] > 0.99;
        for (const SUVConstraint& c : constraints)
            rejected = rejected || names(c, i);
        if (rejected)
            continue;
        pin(i, true);
        // The u pin alone may be enough: with an edge equality and one pin on each axis, it brings
        // the count from 3 to 4 and v is left free.
        if (!determined()) {
            pin(i, false);
            if (anchor == -1)
                anchor = int(i);
        }
    }
    // Stage B: the other axis of vertices pinned on one axis only.
    while (!determined()) {
        bool added = false;
        int last = -1;
        // Finds a vertex with a pin of this kind that no other constraint has as its first
        // variable, so that its other axis can be pinned too.
        auto lonely = [&](int kind) {
            for (std::size_t c = 0; c < constraints.size(); ++c) {
                if (constraints[c].kind != kind)
                    continue;
                const int vertex = constraints[c].first / 2;
                bool alone = true;
                for (std::size_t o = 0; o < constraints.size(); ++o)
                    alone = alone && (o == c || constraints[o].first / 2 != vertex);
                if (alone)
                    return vertex;
            }
            return -1;
        };
        if (uPins < perAxis) {
            last = lonely(SUVConstraint::kVPin);
            if (last != -1)
                pin(unsigned(last), true), added = true;
        }
        if (vPins < perAxis) {
            last = lonely(SUVConstraint::kUPin);
            if (last != -1)
                pin(unsigned(last), false), added = true;
        }
        if (anchor == -1 && added && last != -1)
            anchor = last;
        // Nothing was left to pin, so another pass would loop forever; the next stages take over.
        if (!added)
            break;
    }
    // Stages C and D: the first vertices not fixed on an axis, equalities counting as fixing in C
    // and given way to in D.
    for (const bool equalitiesFix : {true, false}) {
        while (!determined()) {
            bool added = false;
            int last = -1;
            auto firstFree = [&](bool u) {
                for (unsigned i = 0; i < n; ++i) {
                    bool fixed = weights[2 * i + (u ? 0 : 1)] > 0.99;
                    for (const SUVConstraint& c : constraints)
                        if (names(c, i) && (c.kind == (u ? SUVConstraint::kUPin : SUVConstraint::kVPin) ||
                                            (equalitiesFix && c.kind == (u ? SUVConstraint::kUEqual
                                                                           : SUVConstraint::kVEqual))))
                            fixed = true;
                    if (!fixed)
                        return int(i);
                }
                return -1;
            };
            for (const bool u : {true, false}) {
                if ((u ? uPins : vPins) >= perAxis)
                    continue;
                last = firstFree(u);
                if (last == -1)
                    continue;
                // In the last stage the variable may still be part of an equality. That equality
                // is taken out before the pin goes in, so that the two do not compete for the same
                // variable.
                if (!equalitiesFix) {
                    const int var = 2 * last + (u ? 0 : 1);
                    const int kind = u ? SUVConstraint::kUEqual : SUVConstraint::kVEqual;
                    const int at = Find(kind, var);
                    if (at != -1)
                        constraints.erase(constraints.begin() + at);
                }
                pin(unsigned(last), u);
                added = true;
            }
            if (anchor == -1 && added && last != -1)
                anchor = last;
            if (!added)
                break;
        }
    }
    double sum = 0;
    for (const SUVConstraint& c : constraints)
        sum += std::fabs(c.value);
    // Equalities have value 0, so a sum this small means that the pins are at zero as well and the
    // appended right-hand side would vanish. The pins are then set to 1 to keep it non-zero.
    if (sum < 2.2250738585072014e-303 && !constraints.empty())
        for (SUVConstraint& c : constraints)
            if (c.kind == SUVConstraint::kUPin || c.kind == SUVConstraint::kVPin)
                c.value = 1.0;
    if (anchor == -1)
        anchor = 0;
}

namespace {

// Borders a square M with one row and its mirrored column, the form of a Lagrange multiplier: the
// row states the constraint, the column lets it act on the unknowns. With M of size 4, a pin on
// variable 2 fills (2, 4) and (4, 2). The new diagonal entry stays zero, so the bordered matrix is
// indefinite and a plain Cholesky factorisation no longer applies.
void AppendRow(CSMatrix& M, int first, int second) {
    const unsigned r = M.GetColumnCount();
    M.SetSize(r + 1, r + 1);
    M.AddCoeff(unsigned(first), r, 1.0);
    M.AddCoeff(r, unsigned(first), 1.0);
    if (second != -1) {
        M.AddCoeff(unsigned(second), r, -1.0);
        M.AddCoeff(r, unsigned(second), -1.0);
    }
}

void AppendValue(CFVector& b, double v) {
    b.Resize(b.Size() + 1);
    b.Set(b.Size() - 1, v);
}

} // namespace

void SUVConstraints::AppendRows(CSMatrix& M) const {
    for (const SUVConstraint& c : constraints)
        AppendRow(M, c.first, c.second);
}

// Walks the constraints in the same order as AppendRows, so that each value lands on its own row;
// the list must not change between the two calls.
void SUVConstraints::AppendRhs(CFVector& b) const {
    for (const SUVConstraint& c : constraints)
        AppendValue(b, c.value);
}

// Replaces row j by (1 - w) times itself plus w times the identity row. Together with BlendRhs, w
// = 1 turns the row into x[j] = target[j], and a weight in between pulls toward the target. Rows
// past the weights, those of appended constraints, keep factor 1. Scaling rows but not columns
// costs M its symmetry.
void SUVConstraints::BlendMatrix(CSMatrix& M) const {
    if (std::all_of(weights.begin(), weights.end(), [](double w) { return w == 0; }))
        return;
    CFVector s(M.GetRowCount());
    for (unsigned j = 0; j < s.Size(); ++j)
        s.Set(j, j < weights.size() ? 1 - weights[j] : 1.0);
    M.ScaleRows(s);
    for (unsigned j = 0; j < weights.size() && j < M.GetColumnCount(); ++j) {
        if (weights[j] == 0)
            continue;
        // The weight is added to a stored coefficient, so the diagonal entry must already be
        // present in the column.
        for (CSMatrix::SCoeff& c : M.GetColumn(j))
            if (c.row == int(j)) {
                c.value += weights[j];
                break;
            }
    }
}

// With weight 0.25, b = 8 and target 4 the entry becomes 0.75 * 8 + 0.25 * 4 = 7.
void SUVConstraints::BlendRhs(CFVector& b) const {
    for (unsigned j = 0; j < weights.size() && j < b.Size(); ++j)
        b.Set(j, (1 - weights[j]) * b[j] + weights[j] * targets[j]);
}

// Ties each cluster's members in a chain by their current differences, so that a cluster can shift
// but not change its shape. The clusters should share no vertices, as MergeDefectClusters leaves
// them: the same pair tied twice gives two equal rows and a singular system. M and b grow
// together, one entry for each row.
void SUVConstraints::AddDefectClusterRows(const std::vector<DefectCluster>& clusters, const CFVector& current,
                                          CSMatrix& M, CFVector& b) const {
    for (const DefectCluster& cluster : clusters) {
        // In vertex order rather than the hash set's: members that follow each other are then mostly
        // near each other, and the rows tie few distant unknowns (less fill in the factors).
        std::vector<int> members(cluster.begin(), cluster.end());
        std::sort(members.begin(), members.end());
        for (std::size_t k = 1; k < members.size(); ++k) {
            const int a = members[k - 1], c = members[k];
            for (const int axis : {0, 1}) {
                const int va = 2 * a + axis, vc = 2 * c + axis;
                // A tie to a variable that is already held could contradict its pin or repeat an
                // equality. A fixed member therefore splits the chain on that axis.
                if (IsFixed(va, 0.9) || IsFixed(vc, 0.9))
                    continue;
                AppendRow(M, va, vc);
                AppendValue(b, current[unsigned(va)] - current[unsigned(vc)]);
            }
        }
    }
}

// Call it once the anchor is settled and before the solve changes the UVs. The sum i + 2 < V,
// rather than i < V - 2, keeps the unsigned count from wrapping for islands of fewer than two
// vertices.
void SUVConstraints::SavePlacement(const CSubMesh& island) {
    savedCentre = CentreOf(island);
    const unsigned V = island.GetVertNB();
    savedAngles.clear();
    for (unsigned i = 0; i + 2 < V; ++i)
        savedAngles.push_back(DirectionAngle(island, std::max(anchor, 0), i));
    savedSurface = island.GetDouble("SurfUV");
}

// Scales and turns about the anchor, which leaves that point in place, so one pivot serves both.
// The move comes last because it compares centres, and scaling and turning shift the centre.
void SUVConstraints::RestorePlacement(CSubMesh& island, bool scale, bool rotate, bool move) const {
    const unsigned V = island.GetVertNB();
    if (V == 0)
        return;
    const int a = std::max(anchor, 0);
    const CVector2 pivot(island.GetVert(unsigned(a)).GetU(), island.GetVert(unsigned(a)).GetV());
    double mean = 0;
    if (V > 2) {
        double sum = 0;
        for (unsigned i = 0; i + 2 < V && i < savedAngles.size(); ++i) {
            // Two atan2 angles can differ by almost a full turn for a small rotation, so the
            // difference is brought back to within half a turn: 3.0 against -3.0 gives 6.0, which
            // becomes about -0.28.
            double d = savedAngles[i] - DirectionAngle(island, a, i);
            if (d < -kPi)
                d += 2 * kPi;
            else if (d > kPi)
                d -= 2 * kPi;
            sum += d;
        }
        mean = sum / double(V - 2);
    }
    const double surf = island.GetDouble("SurfUV");
    // Areas grow with the square of the scale: a saved area of 4 against 1 now gives a factor of
    // 2. A vanishing area would divide by zero, so the size is then left as it is.
    const double k = surf < 2.2250738585072014e-308 ? 1.0 : std::sqrt(savedSurface / surf);
    // Scaling about a point off the symmetry plane would shift the plane, so a self-symmetric
    // island with fully pinned vertices is scaled only if one of them lies on it.
    if (scale && (symType != NDataSym::kSelfSymmetric || fullyPinned == 0 || pinnedOnPlane == 1))
        island.Transform(CScale2(k, pivot.x, pivot.y));
    // A turn would tilt the edges kept level or upright, and likewise the symmetry plane.
    if (rotate && !HasEdgeConstraints() && symType != NDataSym::kSelfSymmetric)
        island.Transform(CRot2(mean, pivot.x, pivot.y));
    if (move) {
        // Not so far that the coordinates there could no longer tell the island's vertices apart: an
        // island whose old place is that far (a unit triangle 1e30 away) stays where the solve put it.
        const CBox3D box = island.CompBBoxUV();
        const double size = std::max(box.GetXDim(), box.GetYDim());
        const double far = std::max(std::fabs(savedCentre.x), std::fabs(savedCentre.y));
        if (far <= kFarestMove * size) {
            const CVector2 d = savedCentre - CentreOf(island);
            island.Transform(CTransl2(d.x, d.y));
        }
    }
}

} // namespace NOMD
