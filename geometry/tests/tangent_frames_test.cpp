/*
 * Compares ComputeMikkTangents with the output of an external script on generated meshes, then
 * checks the smaller texture-space functions on one triangle. The mesh builders produce separate
 * corners, RoundTrip passes their floats through text, and Oracle writes them out, runs Node and
 * reads the answers. MeshCallback serves the same mesh to the library and collects results under a
 * flat corner index, which is also how the script's values are addressed. The comparison needs
 * Node and the package it loads; without them the test fails and is not skipped.
 */
#include "geometry/tangent_frames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A mesh given as faces of corners, each corner with its own position, normal and texture coordinate.
struct Mesh {
    // The sizes must add up to the length of the three arrays below, which run in parallel with
    // one entry per corner.
    std::vector<int> faceSizes;
    std::vector<Point3> pos, nor;
    std::vector<Point2> uv;

    // Corners are stored without indices, so a vertex shared by neighbouring triangles appears as
    // repeated equal values, and the generator has to recognise it by those values.
    void AddTriangle(const Point3 (&p)[3], const Point3 (&n)[3], const Point2 (&t)[3]) {
        faceSizes.push_back(3);
        for (int i = 0; i < 3; ++i) {
            pos.push_back(p[i]);
            nor.push_back(n[i]);
            uv.push_back(t[i]);
        }
    }
};

struct Result {
    Point3 tangent, bitangent;
    float sign;
};

class MeshCallback final : public ITangentsComputationCallback {
public:
    // Builds running offsets so that a face and corner map to one flat index: sizes 5, 4, 3 give
    // starts 0, 5, 9.
    explicit MeshCallback(const Mesh& m) : m_(m) {
        for (int size : m.faceSizes) {
            start_.push_back(total_);
            total_ += size;
        }
    }
    int GetNumFaces() override { return static_cast<int>(m_.faceSizes.size()); }
    int GetNumFaceVertices(int face) override { return m_.faceSizes[face]; }
    Point3 GetVertexPosition(int face, int corner) override { return m_.pos[start_[face] + corner]; }
    Point3 GetVertexNormal(int face, int corner) override { return m_.nor[start_[face] + corner]; }
    Point2 GetVertexTexCoord(int face, int corner) override { return m_.uv[start_[face] + corner]; }
    void SetVertexTangent(const Point3& t, const Point3& b, float sign, int face, int corner) override {
        // A corner that never gets a tangent leaves no entry, so the size of the map shows how
        // many were served.
        results[start_[face] + corner] = {t, b, sign};
    }
    std::map<int, Result> results;

private:
    // Held by reference, so the mesh must outlive the callback.
    const Mesh& m_;
    std::vector<int> start_;
    int total_ = 0;
};

Point3 Surface(float x, float y) {
    return {x, y, 0.3f * std::sin(2 * x) * std::cos(3 * y)};
}
Point3 SurfaceNormal(float x, float y) {
    // For a height field z(x, y) the normal is (-dz/dx, -dz/dy, 1). Here dz/dy is negative, which
    // makes the second component positive.
    return Point3(-0.6f * std::cos(2 * x) * std::cos(3 * y), 0.9f * std::sin(2 * x) * std::sin(3 * y), 1.0f)
        .Normalize();
}

// A wavy grid of triangles whose vertices are shared; `mirror` flips u on the left half.
Mesh Grid(int n, bool mirror, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> jitter(-0.02f, 0.02f);
    // One offset is drawn per grid vertex, not per corner, so triangles meeting at a vertex see
    // the same texture coordinate and can share a tangent.
    std::vector<Point2> texAt((n + 1) * (n + 1));
    for (auto& t : texAt)
        t = Point2(jitter(rng), jitter(rng));
    const auto vertex = [&](int i, int j, Point3& p, Point3& nn, Point2& t) {
        const float x = float(i) / n, y = float(j) / n;
        p = Surface(x, y);
        nn = SurfaceNormal(x, y);
        // With mirroring, x = 0.25 and x = 0.75 both give u = 0.25. u falls toward the middle on
        // the left and rises on the right, so the texture's orientation flips there.
        const float u = mirror ? std::fabs(x - 0.5f) : x;
        t = Point2(u, y) + texAt[j * (n + 1) + i];
    };
    Mesh m;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int c[4][2] = {{i, j}, {i + 1, j}, {i + 1, j + 1}, {i, j + 1}};
            // Each cell is cut along the diagonal from corner 0 to corner 2, and both triangles
            // keep the same winding.
            const int tri[2][3] = {{0, 1, 2}, {0, 2, 3}};
            for (const auto& t : tri) {
                Point3 p[3], nn[3];
                Point2 uv[3];
                for (int k = 0; k < 3; ++k)
                    vertex(c[t[k]][0], c[t[k]][1], p[k], nn[k], uv[k]);
                m.AddTriangle(p, nn, uv);
            }
        }
    return m;
}

// A UV sphere with its texture seam, poles and smooth normals.
Mesh Sphere(int rings, int segments) {
    Mesh m;
    const auto at = [&](int r, int s, Point3& p, Point3& nn, Point2& t) {
        const float th = std::numbers::pi_v<float> * r / rings,
                    ph = 2 * std::numbers::pi_v<float> * s / segments;
        nn = Point3(std::sin(th) * std::cos(ph), std::sin(th) * std::sin(ph), std::cos(th));
        p = nn * 2.0f;
        // The last segment ends at u = 1 where the first begins at u = 0, so the seam has
        // practically equal positions with different texture coordinates.
        t = Point2(float(s) / segments, float(r) / rings);
    };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const int c[4][2] = {{r, s}, {r + 1, s}, {r + 1, s + 1}, {r, s + 1}};
            // In the first ring corners 0 and 3 both lie on the pole, so the second triangle of
            // each cell has no area there.
            for (const auto& t : {std::array<int, 3>{0, 1, 2}, std::array<int, 3>{0, 2, 3}}) {
                Point3 p[3], nn[3];
                Point2 uv[3];
                for (int k = 0; k < 3; ++k)
                    at(c[t[k]][0], c[t[k]][1], p[k], nn[k], uv[k]);
                m.AddTriangle(p, nn, uv);
            }
        }
    return m;
}

// Random triangles around shared points, with repeated corners, collapsed texture coordinates and a
// cube-like hard edge where one position carries two normals.
Mesh Soup(unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-1, 1);
    std::vector<Point3> pts(12);
    std::vector<Point2> tex(12);
    for (int i = 0; i < 12; ++i) {
        pts[i] = Point3(u(rng), u(rng), u(rng));
        tex[i] = Point2(u(rng), u(rng));
    }
    std::uniform_int_distribution<int> pick(0, 11);
    Mesh m;
    for (int f = 0; f < 40; ++f) {
        // The picks are independent, so a face may use one point twice or more and collapse.
        int idx[3] = {pick(rng), pick(rng), pick(rng)};
        Point3 p[3], nn[3];
        Point2 t[3];
        for (int k = 0; k < 3; ++k) {
            p[k] = pts[idx[k]];
            // Every seventh face uses a fixed normal, so its points carry a second normal beside
            // the one derived from their position.
            nn[k] = f % 7 == 0 ? Point3(0, 0, 1) : pts[idx[k]].Normalize();
            // On every fifth face all three corners take the first one's texture coordinate, which
            // leaves no texture area to derive a direction from.
            t[k] = f % 5 == 0 ? tex[idx[0]] : tex[idx[k]];
        }
        m.AddTriangle(p, nn, t);
    }
    return m;
}

std::vector<std::vector<float>> Oracle(const std::vector<Mesh>& meshes) {
    const std::string in = std::string(ZARN_BINARY_DIR) + "/mikk_input.txt";
    const std::string out = std::string(ZARN_BINARY_DIR) + "/mikk_output.txt";
    {
        // The enclosing block closes the stream, so the file is complete on disk before Node reads
        // it.
        std::ofstream f(in);
        // Nine significant digits are enough to recover any float exactly.
        f.precision(9);
        for (const Mesh& m : meshes) {
            // Each mesh takes one line: the corner count, then all positions, all normals and all
            // texture coordinates.
            f << m.pos.size();
            for (const Point3& p : m.pos)
                f << ' ' << p.x << ' ' << p.y << ' ' << p.z;
            for (const Point3& n : m.nor)
                f << ' ' << n.x << ' ' << n.y << ' ' << n.z;
            for (const Point2& t : m.uv)
                f << ' ' << t.x << ' ' << t.y;
            f << '\n';
        }
    }
    const std::string cmd = "node " + std::string(ZARN_TEST_DATA) + "/mikk_oracle.js " + ZARN_SOURCE_DIR +
                            "/.tools/node/node_modules " + in + " " + out;
    if (std::system(cmd.c_str()) != 0)
        return {};
    std::vector<std::vector<float>> result;
    std::ifstream f(out);
    // One output line per mesh, in input order.
    for (std::string line; std::getline(f, line);) {
        std::istringstream s(line);
        std::vector<float> v;
        for (float x; s >> x;)
            v.push_back(x);
        result.push_back(std::move(v));
    }
    return result;
}

// The texture coordinates as read back from the text the oracle gets, so both see the same floats.
Mesh RoundTrip(const Mesh& m) {
    Mesh r = m;
    // Positions and normals go through the same conversion as the texture coordinates, with the
    // precision Oracle uses when writing.
    const auto round = [](float& x) {
        std::ostringstream s;
        s.precision(9);
        s << x;
        x = std::stof(s.str());
    };
    for (Point3& p : r.pos)
        for (int k = 0; k < 3; ++k)
            round(p[k]);
    for (Point3& n : r.nor)
        for (int k = 0; k < 3; ++k)
            round(n[k]);
    for (Point2& t : r.uv) {
        round(t.x);
        round(t.y);
    }
    return r;
}

} // namespace

TEST(MikkTangents, MatchTheReferencePackage) {
    std::vector<Mesh> meshes = {Grid(6, false, 1), Grid(8, true, 2), Sphere(6, 10), Soup(3), Soup(4)};
    for (Mesh& m : meshes)
        m = RoundTrip(m);
    const auto oracle = Oracle(meshes);
    ASSERT_EQ(oracle.size(), meshes.size()) << "the mikktspace package did not answer";
    for (std::size_t k = 0; k < meshes.size(); ++k) {
        MeshCallback cb(meshes[k]);
        ComputeMikkTangents(&cb);
        ASSERT_EQ(cb.results.size(), meshes[k].pos.size());
        // Four numbers per corner: the tangent's x, y and z, then the sign.
        ASSERT_EQ(oracle[k].size(), 4 * meshes[k].pos.size());
        int differ = 0;
        for (const auto& [corner, r] : cb.results) {
            const float* o = &oracle[k][4 * corner];
            // The tangent has a small tolerance, but the sign must match exactly because a wrong
            // one mirrors the bitangent.
            const bool same = r.tangent.Equals(Point3(o[0], o[1], o[2]), 2e-5f) && r.sign == o[3];
            // The counter rises only for mismatches, so at most three corners per mesh are
            // printed, and even one fails the test.
            if (!same && ++differ <= 3)
                ADD_FAILURE() << "mesh " << k << " corner " << corner << ": (" << r.tangent.x << ", "
                              << r.tangent.y << ", " << r.tangent.z << ", " << r.sign << ") against (" << o[0]
                              << ", " << o[1] << ", " << o[2] << ", " << o[3] << ")";
            const Point3 n = meshes[k].nor[corner];
            // The bitangent must follow from the other outputs: the normal crossed with the
            // tangent, times the sign.
            EXPECT_TRUE(r.bitangent.Equals((n ^ r.tangent) * r.sign, 1e-6f));
        }
    }
}

TEST(MikkTangents, OnlyTrianglesAndQuadsReceiveTangents) {
    Mesh m;
    // The pentagon comes first, so skipping it must not shift the later faces: its corners are 0
    // to 4, the quad's 5 to 8 and the triangle's 9 to 11.
    m.faceSizes = {5, 4, 3};
    const Point3 up(0, 0, 1);
    const Point3 ring[5] = {{0, 0, 0}, {1, 0, 0}, {1.5f, 1, 0}, {0.5f, 1.5f, 0}, {-0.5f, 1, 0}};
    for (const Point3& p : ring) {
        m.pos.push_back(p);
        m.nor.push_back(up);
        m.uv.emplace_back(p.x, p.y);
    }
    for (const Point3& p : {Point3(0, 0, 0), Point3(1, 0, 0), Point3(1, 1, 0), Point3(0, 1, 0),
                            Point3(2, 0, 0), Point3(3, 0, 0), Point3(2, 1, 0)}) {
        m.pos.push_back(p);
        m.nor.push_back(up);
        m.uv.emplace_back(p.x, p.y);
    }
    MeshCallback cb(m);
    ComputeMikkTangents(&cb);
    ASSERT_EQ(cb.results.size(), 7u);
    for (const auto& [corner, r] : cb.results) {
        EXPECT_GE(corner, 5);
        // The texture coordinates equal x and y, so the tangent follows x, the bitangent y, and
        // the sign is positive.
        EXPECT_TRUE(r.tangent.Equals({1, 0, 0}, 1e-6f));
        EXPECT_EQ(r.sign, 1.0f);
        EXPECT_TRUE(r.bitangent.Equals({0, 1, 0}, 1e-6f));
    }
}

TEST(TangentFrames, TextureSpaceDirections) {
    const Point3 pos[3] = {{0, 0, 0}, {2, 0, 0}, {0, 3, 0}};
    const Point3 uvw[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // The edges are 2 and 3 units long for one texture unit, yet the results have length 1, so
    // only the direction is kept.
    EXPECT_EQ(ComputeTangent(uvw, pos), Point3(1, 0, 0));
    const UVTangentVectors t = ComputeUVTangents(pos[0], pos[1], pos[2], {0, 0}, {1, 0}, {0, 1});
    EXPECT_EQ(t.u, Point3(1, 0, 0));
    EXPECT_EQ(t.v, Point3(0, 1, 0));
    Point3 tb[2];
    ComputeTangentAndBinormal(uvw, pos, tb);
    EXPECT_EQ(tb[0], Point3(1, 0, 0));
    EXPECT_EQ(tb[1], Point3(0, 1, 0));

    // v never changes, so the texture triangle is a line. u still comes out along the first edge,
    // and v, having no direction, is zero.
    const UVTangentVectors line = ComputeUVTangents(pos[0], pos[1], pos[2], {0, 0.5f}, {1, 0.5f}, {3, 0.5f});
    EXPECT_EQ(line.u, Point3(1, 0, 0));
    EXPECT_EQ(line.v, Point3(0, 0, 0));
    // With a single texture point neither direction exists, and both come back as zero instead of
    // NaN.
    const UVTangentVectors point = ComputeUVTangents(pos[0], pos[1], pos[2], {1, 1}, {1, 1}, {1, 1});
    EXPECT_EQ(point.u, Point3(0, 0, 0));
    EXPECT_EQ(point.v, Point3(0, 0, 0));

    Point3 bump[3];
    ComputeBumpVectors(uvw, pos, bump);
    EXPECT_TRUE(bump[0].Equals({1, 0, 0}, 1e-6f));
    EXPECT_TRUE(bump[1].Equals({0, 1, 0}, 1e-6f));
    // The third vector is the surface normal, perpendicular to the two texture directions.
    EXPECT_TRUE(bump[2].Equals({0, 0, 1}, 1e-6f));

    // Axis 2 pairs w with u: here w grows along y and u along x.
    const Point3 wu[3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    Point3 out[2];
    ComputeBumpVec2D(2, wu, pos, out);
    // The first result belongs to w, which reaches 1 at the corner (0, 3, 0); the second belongs
    // to u, which reaches 1 at (2, 0, 0).
    EXPECT_EQ(out[0], Point3(0, 1, 0));
    EXPECT_EQ(out[1], Point3(1, 0, 0));
}
