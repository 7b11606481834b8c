#pragma once
// Helpers of the selection tests: OFF files read as soups, soups as the Import task's arrays
// (texture corners at the positions) and as OBJ files without texture coordinates.

#include "ImportFixtures.h"
#include "MeshGenerators.h"

#include <fstream>
#include <string>

namespace NOMD::test {

// Empty on anything it cannot read.
inline SSoup ReadOffSoup(const std::string& path) {
    std::ifstream in(path);
    std::string head;
    unsigned nv = 0, nf = 0, ne = 0;
    SSoup s;
    if (!(in >> head >> nv >> nf >> ne) || head != "OFF")
        return s;
    for (unsigned i = 0; i < nv; ++i) {
        double x = 0, y = 0, z = 0;
        in >> x >> y >> z;
        s.positions.emplace_back(x, y, z);
    }
    for (unsigned f = 0; f < nf; ++f) {
        unsigned k = 0;
        in >> k;
        CMeshUV::VertIDs l;
        for (unsigned i = 0, v = 0; i < k && in >> v; ++i)
            l.push_back(v);
        s.polygons.push_back(l);
    }
    return in ? s : SSoup{};
}

inline SArrays SoupArrays(const SSoup& s) {
    SArrays a;
    for (const CVector3& p : s.positions)
        a.xyz.insert(a.xyz.end(), {p.x, p.y, p.z});
    a.uvw = a.xyz;
    for (const auto& poly : s.polygons) {
        a.sizes.push_back(int(poly.size()));
        for (unsigned k = 0; k < poly.size(); ++k)
            a.xyzIDs.push_back(int(poly[k]));
    }
    a.uvwIDs = a.xyzIDs;
    return a;
}

inline void WriteObjSoup(const SSoup& s, const std::string& path) {
    std::ofstream out(path);
    out.precision(17);
    for (const CVector3& p : s.positions)
        out << "v " << p.x << ' ' << p.y << ' ' << p.z << '\n';
    for (const auto& poly : s.polygons) {
        out << 'f';
        for (unsigned k = 0; k < poly.size(); ++k)
            out << ' ' << poly[k] + 1;
        out << '\n';
    }
}

} // namespace NOMD::test
