#include "export/meshsink/node_placement.h"

#include <cmath>
#include <limits>

namespace QVX {

namespace {

using Vec = std::array<double, 3>;

// Columns closer to right angles than this (as a cosine) are taken as orthogonal: well inside what
// glTF readers accept as TRS, well above what single-precision placements carry as noise.
constexpr double kOrthogonal = 1e-6;
// A column shorter than this, relative to the longest, has collapsed into the others.
constexpr double kCollapsed = 1e-12;

double Dot(const Vec& a, const Vec& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
double Length(const Vec& a) {
    return std::sqrt(Dot(a, a));
}
Vec Cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Vec Scaled(const Vec& a, double s) {
    return {a[0] * s, a[1] * s, a[2] * s};
}

Vec ColumnOf(const LinearMap& map, int c) {
    return {map(0, c), map(1, c), map(2, c)};
}
void SetColumn(LinearMap& map, int c, const Vec& v) {
    for (int r = 0; r < 3; ++r)
        map(r, c) = v[std::size_t(r)];
}
Vec Apply(const LinearMap& map, const Vec& v) {
    return {map(0, 0) * v[0] + map(0, 1) * v[1] + map(0, 2) * v[2],
            map(1, 0) * v[0] + map(1, 1) * v[1] + map(1, 2) * v[2],
            map(2, 0) * v[0] + map(2, 1) * v[1] + map(2, 2) * v[2]};
}
LinearMap Product(const LinearMap& a, const LinearMap& b) {
    LinearMap p;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            p(r, c) = a(r, 0) * b(0, c) + a(r, 1) * b(1, c) + a(r, 2) * b(2, c);
    return p;
}
double Determinant(const LinearMap& a) {
    return Dot(ColumnOf(a, 0), Cross(ColumnOf(a, 1), ColumnOf(a, 2)));
}
// What normals are multiplied by: the cofactor matrix, which stays defined when the map is singular.
LinearMap Cofactors(const LinearMap& a) {
    LinearMap c;
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) {
            const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, k1 = (k + 1) % 3, k2 = (k + 2) % 3;
            c(r, k) = a(r1, k1) * a(r2, k2) - a(r1, k2) * a(r2, k1);
        }
    return c;
}

// A unit vector at right angles to the unit vector `a`.
Vec Perpendicular(const Vec& a) {
    const Vec axis =
        std::abs(a[0]) < 0.57 ? Vec{1, 0, 0} : (std::abs(a[1]) < 0.57 ? Vec{0, 1, 0} : Vec{0, 0, 1});
    const Vec p = Cross(a, axis);
    return Scaled(p, 1 / Length(p));
}

struct Factors {
    LinearMap q; // orthonormal and right-handed: a rotation
    LinearMap u; // upper triangular; a zero on its diagonal where a column collapsed
    bool collapsed = false;
};

// a = q u, by Gram-Schmidt over a's columns.
Factors Factor(const LinearMap& a) {
    Factors f;
    f.u.m.fill(0);
    double longest = 0;
    for (int c = 0; c < 3; ++c)
        longest = std::max(longest, Length(ColumnOf(a, c)));
    std::array<Vec, 3> q{};
    for (int i = 0; i < 3; ++i) {
        const Vec column = ColumnOf(a, i);
        Vec rest = column;
        for (int j = 0; j < i; ++j) {
            f.u(j, i) = Dot(q[std::size_t(j)], column);
            for (int k = 0; k < 3; ++k)
                rest[std::size_t(k)] -= f.u(j, i) * q[std::size_t(j)][std::size_t(k)];
        }
        const double length = Length(rest);
        if (length > kCollapsed * longest && length > std::numeric_limits<double>::min()) {
            q[std::size_t(i)] = Scaled(rest, 1 / length);
            f.u(i, i) = length;
            continue;
        }
        f.collapsed = true; // the axis gets a direction of its own and no length
        q[std::size_t(i)] = i == 0 ? Vec{1, 0, 0} : i == 1 ? Perpendicular(q[0]) : Cross(q[0], q[1]);
    }
    for (int c = 0; c < 3; ++c)
        SetColumn(f.q, c, q[std::size_t(c)]);
    if (Determinant(f.q) < 0) { // a mirror: the node keeps it as a negative scale
        SetColumn(f.q, 2, Scaled(q[2], -1));
        f.u(2, 2) = -f.u(2, 2);
    }
    return f;
}

LinearMap LinearOf(const std::vector<double>& values) {
    LinearMap map;
    if (values.size() == 16)
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                map(r, c) = values[std::size_t(c * 4 + r)];
    return map;
}

std::vector<double> ValuesOf(const LinearMap& linear, const Vec& translation) {
    std::vector<double> values(16, 0.0);
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            values[std::size_t(c * 4 + r)] = linear(r, c);
    for (int r = 0; r < 3; ++r)
        values[std::size_t(12 + r)] = translation[std::size_t(r)];
    values[15] = 1;
    return values;
}

void BakeStreams(PrimitiveStreams& s, const LinearMap& map, const LinearMap& normalMap) {
    s.Materialize();
    s.lowerBounds.fill(std::numeric_limits<double>::max());
    s.upperBounds.fill(-std::numeric_limits<double>::max());
    for (std::size_t v = 0; v + 2 < s.positions.size(); v += 3) {
        const Vec p = Apply(map, {s.positions[v], s.positions[v + 1], s.positions[v + 2]});
        for (std::size_t k = 0; k < 3; ++k) {
            s.positions[v + k] = static_cast<float>(p[k]);
            s.lowerBounds[k] = std::min(s.lowerBounds[k], double(s.positions[v + k]));
            s.upperBounds[k] = std::max(s.upperBounds[k], double(s.positions[v + k]));
        }
    }
    for (std::size_t v = 0; v + 2 < s.normals.size(); v += 3) {
        const Vec n = Apply(normalMap, {s.normals[v], s.normals[v + 1], s.normals[v + 2]});
        const double length = Length(n);
        if (!(length > 0))
            continue; // flattened to a line or a point: no direction to give
        for (std::size_t k = 0; k < 3; ++k)
            s.normals[v + k] = static_cast<float>(n[k] / length);
    }
}

} // namespace

bool IsTrsMatrix(const std::vector<double>& values) {
    if (values.size() != 16 || values[3] != 0 || values[7] != 0 || values[11] != 0 || values[15] != 1)
        return false;
    const LinearMap linear = LinearOf(values);
    std::array<double, 3> lengths{};
    for (int c = 0; c < 3; ++c)
        lengths[std::size_t(c)] = Length(ColumnOf(linear, c));
    const double longest = std::max({lengths[0], lengths[1], lengths[2]});
    for (int c = 0; c < 3; ++c)
        if (!(lengths[std::size_t(c)] > kCollapsed * longest) || !std::isfinite(lengths[std::size_t(c)]))
            return false;
    for (int a = 0; a < 3; ++a)
        for (int b = a + 1; b < 3; ++b)
            if (std::abs(Dot(ColumnOf(linear, a), ColumnOf(linear, b))) >
                kOrthogonal * lengths[std::size_t(a)] * lengths[std::size_t(b)])
                return false;
    return true;
}

NodePlacement PlaceNode(const std::vector<double>& own, const LinearMap& inherited) {
    NodePlacement placement;
    if (inherited.IsIdentity() && (own.empty() || IsTrsMatrix(own))) {
        placement.matrix = own;
        return placement;
    }
    const LinearMap linear = Product(inherited, LinearOf(own));
    const Vec translation = own.size() == 16 ? Apply(inherited, {own[12], own[13], own[14]}) : Vec{0, 0, 0};
    const Factors f = Factor(linear);
    LinearMap node = f.q;
    if (f.collapsed) {
        // Scale and shear both go to the vertices; the node keeps the turn.
        placement.remainder = f.u;
    } else {
        // The node scales by the diagonal; the vertices take the shear that is left.
        for (int c = 0; c < 3; ++c)
            SetColumn(node, c, Scaled(ColumnOf(f.q, c), f.u(c, c)));
        LinearMap shear;
        for (int r = 0; r < 3; ++r)
            for (int c = r + 1; c < 3; ++c)
                shear(r, c) = f.u(r, c) / f.u(r, r);
        if (std::abs(shear(0, 1)) > kOrthogonal || std::abs(shear(0, 2)) > kOrthogonal ||
            std::abs(shear(1, 2)) > kOrthogonal)
            placement.remainder = shear;
    }
    placement.matrix = ValuesOf(node, translation);
    if (placement.matrix == ValuesOf(LinearMap(), {0, 0, 0}))
        placement.matrix.clear();
    return placement;
}

std::shared_ptr<MeshRecord> BakeIntoCopy(const MeshRecord& record, const LinearMap& map) {
    auto copy = std::make_shared<MeshRecord>();
    copy->doubleSided = record.doubleSided;
    copy->name = record.name;
    copy->transformValues = record.transformValues;
    // The data of the geometry the record shows, with the record's own style ids.
    const MeshRecord& geometry = record.Geometry();
    copy->groupStreams = geometry.groupStreams;
    copy->wholeStreams = geometry.wholeStreams;
    for (std::size_t i = 0; i < copy->groupStreams.size() && i < record.groupStreams.size(); ++i)
        copy->groupStreams[i].styleId = record.groupStreams[i].styleId;
    copy->wholeStreams.styleId = record.wholeStreams.styleId;
    const LinearMap normalMap = Cofactors(map);
    for (auto& group : copy->groupStreams)
        BakeStreams(group, map, normalMap);
    BakeStreams(copy->wholeStreams, map, normalMap);
    return copy;
}

} // namespace QVX
