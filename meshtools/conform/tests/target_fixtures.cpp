/*
 * Builds small indexed triangle meshes, read from OFF files or computed, and hands them on as
 * scene nodes or as a CGAL distance tree. Soup is the form they share: MakeNode copies one into a
 * node's triangle object, and WorldSoup reads it back with the node's transform applied, so a
 * CgalTree built from that answers in world space. MakeNode checks no index, whereas CgalTree
 * looks each one up, so only soups with valid indices may go there.
 */
#include "meshtools/conform/tests/target_fixtures.h"

#include "platform/zkernel/core.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace conform_test {

Soup DemoMesh(const std::string& name) {
    Soup s;
    std::ifstream in(std::string(CGAL_MESH_DIR) + "/" + name);
    std::string word;
    // An unopened file fails this first read too, so it gives the same empty soup as a wrong
    // header.
    if (!(in >> word) || word != "OFF")
        return s;
    int nv = 0, nf = 0, ne = 0;
    in >> nv >> nf >> ne;
    for (int i = 0; i < nv; ++i) {
        float x, y, z;
        in >> x >> y >> z;
        s.verts.emplace_back(x, y, z);
    }
    for (int i = 0; i < nf; ++i) {
        int k = 0;
        in >> k;
        std::vector<int> idx(static_cast<size_t>(k));
        for (int& v : idx)
            in >> v;
        // Fans the polygon from its first corner: 4 corners give (0, 1, 2) and (0, 2, 3), fewer
        // than 3 give nothing.
        for (int j = 1; j + 1 < k; ++j)
            s.faces.push_back({idx[0], idx[size_t(j)], idx[size_t(j) + 1]});
    }
    return s;
}

Soup Grid(int n, float size) {
    Soup s;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            s.verts.emplace_back(size * (float(i) / float(n) - 0.5f), size * (float(j) / float(n) - 0.5f), 0.0f);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // Rows hold n + 1 vertices. With n = 2, i = 0, j = 1 the cell is a = 3, b = 4, c = 7,
            // d = 6, counter-clockwise from above, so both normals point to +z.
            const int a = j * (n + 1) + i, b = a + 1, c = a + n + 2, d = a + n + 1;
            s.faces.push_back({a, b, c});
            s.faces.push_back({a, c, d});
        }
    return s;
}

Soup OneTriangle() {
    Soup s;
    s.verts = {Point3(0, 0, 0), Point3(2, 0, 0), Point3(0, 2, 0)};
    s.faces = {{0, 1, 2}};
    return s;
}

Soup Sphere(float r, int rings, int segments) {
    Soup s;
    s.verts.emplace_back(0, 0, r);
    for (int k = 1; k < rings; ++k) {
        const double th = M_PI * k / rings;
        for (int j = 0; j < segments; ++j) {
            const double ph = 2 * M_PI * j / segments;
            s.verts.emplace_back(float(r * std::sin(th) * std::cos(ph)), float(r * std::sin(th) * std::sin(ph)),
                                 float(r * std::cos(th)));
        }
    }
    s.verts.emplace_back(0, 0, -r);
    const int south = int(s.verts.size()) - 1;
    // Skips the north pole at index 0 and wraps j, so the last segment joins the first without
    // duplicate seam vertices.
    auto at = [&](int k, int j) { return 1 + (k - 1) * segments + (j % segments); };
    for (int j = 0; j < segments; ++j) {
        s.faces.push_back({0, at(1, j), at(1, j + 1)});
        // The ring corners run backwards here compared with the north cap, to keep the normal
        // outward.
        s.faces.push_back({south, at(rings - 1, j + 1), at(rings - 1, j)});
        for (int k = 1; k + 1 < rings; ++k) {
            s.faces.push_back({at(k, j), at(k + 1, j), at(k + 1, j + 1)});
            s.faces.push_back({at(k, j), at(k + 1, j + 1), at(k, j + 1)});
        }
    }
    return s;
}

CgalTree::CgalTree(const Soup& soup) {
    for (const auto& f : soup.faces) {
        auto P = [&](int k) {
            const Point3& v = soup.verts[size_t(k)];
            return K::Point_3(v.x, v.y, v.z);
        };
        tris_.emplace_back(P(f[0]), P(f[1]), P(f[2]));
    }
    // The tree's primitives keep iterators into tris_, so the vector must be complete before this
    // and not change afterwards.
    tree_ = std::make_unique<Tree>(tris_.begin(), tris_.end());
    tree_->accelerate_distance_queries();
}

double CgalTree::Distance(const Point3& p) const {
    return std::sqrt(tree_->squared_distance(K::Point_3(p.x, p.y, p.z)));
}

INode* MakeNode(const Soup& soup, const Matrix3& tm, const char* name) {
    TriObject* tri = CreateNewTriObject();
    Mesh& m = tri->GetMesh();
    m.setNumVerts(static_cast<int>(soup.verts.size()));
    m.verts = soup.verts;
    m.setNumFaces(static_cast<int>(soup.faces.size()));
    for (size_t f = 0; f < soup.faces.size(); ++f) {
        // A negative index wraps to a huge unsigned value and is stored like that.
        m.faces[f].setVerts(DWORD(soup.faces[f][0]), DWORD(soup.faces[f][1]), DWORD(soup.faces[f][2]));
        m.faces[f].setSmGroup(1);
    }
    INode* node = GetCOREInterface()->CreateObjectNode(tri);
    std::u16string n(name, name + std::char_traits<char>::length(name));
    node->SetName(n.c_str());
    node->SetNodeTM(0, tm);
    return node;
}

Soup WorldSoup(INode* node) {
    Soup s;
    // The node must still refer to its TriObject directly, as MakeNode leaves it; with a modifier
    // stack on top the cast gives null.
    auto* tri = dynamic_cast<TriObject*>(node->GetObjectRef());
    const Matrix3 tm = node->GetObjectTM(0);
    for (const Point3& p : tri->GetMesh().verts)
        s.verts.push_back(p * tm);
    for (const auto& f : tri->GetMesh().faces)
        s.faces.push_back({int(f.v[0]), int(f.v[1]), int(f.v[2])});
    return s;
}

} // namespace conform_test
