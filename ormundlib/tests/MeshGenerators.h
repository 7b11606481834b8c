#pragma once
// Polygon soups for the mesh tests and benchmarks: positions and polygons as vertex-id loops, every
// polygon counter-clockwise seen from outside.

#include "ormundlib/math/CVector3.h"
#include "ormundlib/mesh/CMeshUV.h"

#include <cmath>
#include <initializer_list>
#include <vector>

namespace NOMD::test {

struct SSoup {
    std::vector<CVector3> positions;
    std::vector<CMeshUV::VertIDs> polygons;
};

inline CMeshUV::VertIDs Loop(std::initializer_list<unsigned> ids) {
    CMeshUV::VertIDs l;
    for (const unsigned i : ids)
        l.push_back(i);
    return l;
}

inline std::vector<CMeshUV::VertIDs> Loops(std::initializer_list<std::initializer_list<unsigned>> loops) {
    std::vector<CMeshUV::VertIDs> out;
    for (const auto& l : loops)
        out.push_back(Loop(l));
    return out;
}

// nx by ny quads in the z = 0 plane.
inline SSoup QuadGrid(unsigned nx, unsigned ny) {
    SSoup s;
    for (unsigned j = 0; j <= ny; ++j)
        for (unsigned i = 0; i <= nx; ++i)
            s.positions.emplace_back(double(i), double(j), 0.0);
    const auto at = [nx](unsigned i, unsigned j) { return j * (nx + 1) + i; };
    for (unsigned j = 0; j < ny; ++j)
        for (unsigned i = 0; i < nx; ++i)
            s.polygons.push_back(Loop({at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)}));
    return s;
}

// A cube with n by n quads per face, projected onto the unit sphere: closed, all quads.
inline SSoup QuadSphere(unsigned n) {
    SSoup s;
    // Shared grid points of the cube surface, indexed by their integer coordinates in [0, n]^3.
    std::vector<unsigned> index((n + 1) * (n + 1) * (n + 1), kNoID);
    const auto point = [&](unsigned x, unsigned y, unsigned z) {
        unsigned& id = index[(z * (n + 1) + y) * (n + 1) + x];
        if (id == kNoID) {
            CVector3 p(2.0 * x / n - 1, 2.0 * y / n - 1, 2.0 * z / n - 1);
            p.NormalizeInPlace(false);
            id = unsigned(s.positions.size());
            s.positions.push_back(p);
        }
        return id;
    };
    // Face of the cube at coordinate c (0 or n) across axis a; u and v span it so that u x v points
    // outwards.
    for (unsigned a = 0; a < 3; ++a)
        for (const unsigned c : {0u, n}) {
            const unsigned ua = (a + 1) % 3, va = (a + 2) % 3;
            for (unsigned j = 0; j < n; ++j)
                for (unsigned i = 0; i < n; ++i) {
                    unsigned corner[4][2] = {{i, j}, {i + 1, j}, {i + 1, j + 1}, {i, j + 1}};
                    CMeshUV::VertIDs l;
                    for (unsigned k = 0; k < 4; ++k) {
                        const unsigned kk = c == n ? k : 3 - k; // the face at 0 looks the other way
                        unsigned xyz[3];
                        xyz[a] = c;
                        xyz[ua] = corner[kk][0];
                        xyz[va] = corner[kk][1];
                        l.push_back(point(xyz[0], xyz[1], xyz[2]));
                    }
                    s.polygons.push_back(l);
                }
        }
    return s;
}

// A torus of nu by nv quads: closed, genus one.
inline SSoup Torus(unsigned nu, unsigned nv) {
    SSoup s;
    const double pi = 3.14159265358979323846;
    for (unsigned j = 0; j < nv; ++j)
        for (unsigned i = 0; i < nu; ++i) {
            const double u = 2 * pi * i / nu, v = 2 * pi * j / nv;
            s.positions.emplace_back((2 + std::cos(v)) * std::cos(u), (2 + std::cos(v)) * std::sin(u),
                                     std::sin(v));
        }
    const auto at = [nu, nv](unsigned i, unsigned j) { return (j % nv) * nu + (i % nu); };
    for (unsigned j = 0; j < nv; ++j)
        for (unsigned i = 0; i < nu; ++i)
            s.polygons.push_back(Loop({at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)}));
    return s;
}

// A fan of k triangles around a pole vertex (id 0) of valence k; closed, a second pole (the last id)
// closes the rim from beneath.
inline SSoup Pole(unsigned k, bool closed) {
    SSoup s;
    const double pi = 3.14159265358979323846;
    s.positions.emplace_back(0.0, 0.0, 1.0);
    for (unsigned i = 0; i < k; ++i)
        s.positions.emplace_back(std::cos(2 * pi * i / k), std::sin(2 * pi * i / k), 0.0);
    for (unsigned i = 0; i < k; ++i)
        s.polygons.push_back(Loop({0, 1 + i, 1 + (i + 1) % k}));
    if (closed) {
        const unsigned bottom = k + 1;
        s.positions.emplace_back(0.0, 0.0, -1.0);
        for (unsigned i = 0; i < k; ++i)
            s.polygons.push_back(Loop({bottom, 1 + (i + 1) % k, 1 + i}));
    }
    return s;
}

// The soups side by side.
inline SSoup Join(const SSoup& a, const SSoup& b, const CVector3& shift) {
    SSoup s = a;
    const unsigned offset = unsigned(a.positions.size());
    for (const CVector3& p : b.positions)
        s.positions.push_back(p + shift);
    for (const CMeshUV::VertIDs& l : b.polygons) {
        CMeshUV::VertIDs m;
        for (unsigned i = 0; i < l.size(); ++i)
            m.push_back(l[i] + offset);
        s.polygons.push_back(m);
    }
    return s;
}

} // namespace NOMD::test
