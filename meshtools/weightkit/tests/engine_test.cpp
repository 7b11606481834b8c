// The skin deformation engine: the mapping rules and their edge cases, the misuse it refuses, spline
// bones, and a whole mesh in motion against a double-precision blend.

#include "meshtools/weightkit/tests/test_meshes.h"
#include "meshtools/weightkit/weightkit.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

using ZarnSDK::weightkit::Cweightkit;

constexpr const char* kStale =
    "ZarnSDK::weightkit::CBoneDataClass::GetXFormTM : The CurrentTM matrix has been set after the XForm "
    "computation. Value is invalid now. Remember to call PreComputeXFormTM() before calling GetXFormTM().";
constexpr const char* kRange = "Argument index out of bounds, passed into a ZarnSDK::Array::operator[]";

Matrix3 Moved(float x, float y, float z) {
    Matrix3 m;
    m.SetTranslate(Point3(x, y, z));
    return m;
}

// Influences kept alive for the engine, which only refers to them.
struct Influences {
    std::vector<int> bones;
    std::vector<float> weights;
};

Point3 Map(Cweightkit& engine, int point, const Point3& rest) {
    float in[3] = {rest.x, rest.y, rest.z}, out[3];
    engine.MapPoint(point, in, out);
    return {out[0], out[1], out[2]};
}

// Bone 0 still, bone 1 moved by (10, 0, 0).
struct TwoBones : ::testing::Test {
    void SetUp() override {
        engine.SetNumBones(2);
        engine.SetNumPoints(1);
        engine.SetBoneTM(1, Moved(10, 0, 0));
        engine.PreComputeBoneXFormTMs();
    }
    Point3 MapWith(Influences& i, const Point3& rest = Point3(2, 4, 6)) {
        engine.SetPointData(0, int(i.bones.size()), sizeof(int), i.bones.data(), sizeof(float),
                            i.weights.data(), 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr);
        return Map(engine, 0, rest);
    }
    Cweightkit engine;
};

TEST_F(TwoBones, MappingRules) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        Influences influences;
        Point3 expected;
    } cases[] = {
        {"no influence", {{}, {}}, {2, 4, 6}},
        {"half of the moving bone", {{1}, {0.5f}}, {7, 4, 6}},
        {"a zero weight keeps the rest", {{1}, {0.0f}}, {2, 4, 6}},
        {"a weight that is no number is no influence", {{1}, {nan}}, {2, 4, 6}},
        {"two still quarters keep the rest", {{0, 0}, {0.25f, 0.25f}}, {2, 4, 6}},
        {"a quarter of the moving bone with a still quarter", {{0, 1}, {0.25f, 0.25f}}, {4.5f, 4, 6}},
        {"weights summing to one blend", {{0, 1}, {0.6f, 0.4f}}, {6, 4, 6}},
        {"non-finite weights are skipped", {{1, 0, 1}, {0.5f, inf, nan}}, {7, 4, 6}},
        {"a total of 1e-5 or less keeps the rest", {{1, 1}, {0.5f, -0.5f}}, {2, 4, 6}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Point3 out = MapWith(c.influences);
        EXPECT_NEAR(out.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(out.y, c.expected.y, 1e-5f);
        EXPECT_NEAR(out.z, c.expected.z, 1e-5f);
    }
}

TEST_F(TwoBones, MapsInPlace) {
    Influences i{{1}, {1.0f}};
    engine.SetPointData(0, 1, sizeof(int), i.bones.data(), sizeof(float), i.weights.data(), 0, nullptr, 0,
                        nullptr, 0, nullptr, 0, nullptr, 0, nullptr);
    float p[3] = {1, 2, 3};
    engine.MapPoint(0, p, p);
    EXPECT_EQ(std::vector<float>(p, p + 3), (std::vector<float>{11, 2, 3}));
}

TEST_F(TwoBones, MisuseThrowsAndWritesNothing) {
    const auto throwsText = [&](Influences i, const char* text) {
        engine.SetPointData(0, int(i.bones.size()), sizeof(int), i.bones.data(), sizeof(float),
                            i.weights.data(), 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr);
        float in[3] = {1, 2, 3}, out[3] = {7, 7, 7};
        try {
            engine.MapPoint(0, in, out);
            ADD_FAILURE() << "no exception";
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), text);
        }
        EXPECT_EQ(std::vector<float>(out, out + 3), (std::vector<float>{7, 7, 7}));
    };
    throwsText({{-1}, {1}}, kRange);
    throwsText({{2}, {1}}, kRange);
    throwsText({{0, 2}, {0.5f, 0.5f}}, kRange);
    engine.SetBoneTM(1, Moved(0, 1, 0));
    throwsText({{1}, {0.0f}}, kStale);
    throwsText({{0, 1}, {0.5f, 0.5f}}, kStale);
    // A stale bone among several with weight 0 is never looked at.
    Influences skipped{{0, 1}, {1.0f, 0.0f}};
    EXPECT_NO_THROW(MapWith(skipped));
    float p[3] = {0, 0, 0};
    EXPECT_THROW(engine.MapPoint(1, p, p), ZarnSDK::Util::OutOfRangeException);
    EXPECT_THROW(engine.MapPoint(-1, p, p), ZarnSDK::Util::OutOfRangeException);
    EXPECT_THROW(engine.SetNumBones(-1), ZarnSDK::Util::OutOfRangeException);
    EXPECT_THROW(engine.SetNumPoints(-3), ZarnSDK::Util::OutOfRangeException);
    EXPECT_THROW(engine.SetBoneFlags(2, 4), ZarnSDK::Util::OutOfRangeException);
    EXPECT_EQ(engine.NumBones(), 2);
    EXPECT_EQ(engine.NumPoints(), 1);
}

TEST_F(TwoBones, RestPoseChangesNeedAPrecompute) {
    Influences i{{1}, {1.0f}};
    // A new node rest pose keeps the old deformation until the next precompute.
    engine.SetInitTM(Moved(0, 0, 5));
    EXPECT_NEAR(MapWith(i).x, 12.0f, 1e-5f);
    // Growing keeps the old bones and adds still ones, stale until the next precompute.
    engine.SetNumBones(3);
    EXPECT_NEAR(MapWith(i).x, 12.0f, 1e-5f);
    Influences added{{2}, {1.0f}};
    EXPECT_THROW(MapWith(added), std::runtime_error);
    engine.PreComputeBoneXFormTMs();
    EXPECT_NEAR(MapWith(added).x, 2.0f, 1e-5f);
    // The float form reads four rows of three.
    float rows[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, -3, 0};
    engine.SetBoneTM(2, rows);
    engine.PreComputeBoneXFormTMs();
    EXPECT_NEAR(MapWith(added).y, 1.0f, 1e-5f);
}

TEST(Engine, StridesAreByteDistancesInSixtyFourBits) {
    Cweightkit engine;
    engine.SetNumBones(1);
    engine.SetNumPoints(1);
    engine.SetBoneTM(0, Moved(0, 0, 1));
    engine.PreComputeBoneXFormTMs();
    // Interleaved records: bone, weight, bone, weight.
    struct Record {
        int bone;
        float weight;
    } records[2] = {{0, 0.25f}, {0, 0.5f}};
    engine.SetPointData(0, 2, sizeof(Record), &records[0].bone, sizeof(Record), &records[0].weight, 0,
                        nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr);
    EXPECT_NEAR(Map(engine, 0, Point3(1, 1, 1)).z, 1.75f, 1e-6f);
    // A stride of 3 GiB with one influence is never multiplied out of range.
    int bone = 0;
    float weight = 1.0f;
    engine.SetPointData(0, 1, 0xC0000000u, &bone, 0xC0000000u, &weight, 0, nullptr, 0, nullptr, 0, nullptr, 0,
                        nullptr, 0, nullptr);
    EXPECT_NEAR(Map(engine, 0, Point3(1, 1, 1)).z, 2.0f, 1e-6f);
    ZarnSDK::weightkit::StridedRef far{nullptr, 0xC0000000u};
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(far.At<char>(3)), std::uintptr_t(3) * 0xC0000000u);
}

// A spline bone whose curve is a quarter circle: the curve queries of a derived engine.
class CurvedEngine : public Cweightkit {
public:
    Point3 GetInterpCurvePiece3D(int, int, int, float u) const override { return Point3(0, 0, 10 * u); }
    Point3 GetTangentPiece3D(int, int, int, float) const override { return tangent; }
    Point3 tangent{0, 0, 1};
};

TEST(Engine, SplineBonesBendAlongTheirCurve) {
    CurvedEngine engine;
    engine.SetNumBones(1);
    engine.SetNumPoints(1);
    engine.SetBoneFlags(0, ZarnSDK::weightkit::CBoneDataClass::kSplineBone);
    engine.PreComputeBoneXFormTMs();
    int bone = 0, curve = 0, segment = 0;
    float weight = 1.0f, param = 0.5f;
    float restTangent[3] = {0, 0, 1}, restPoint[3] = {0, 0, 5};
    engine.SetPointData(0, 1, 0, &bone, 0, &weight, 0, &curve, 0, &segment, 0, &param, 0, restTangent, 0,
                        restPoint);
    const Point3 rest(1, 0, 5);
    // Switched off, the still bone keeps the point.
    EXPECT_EQ(Map(engine, 0, rest), rest);
    engine.SetUseSplineAnimation(true);
    EXPECT_TRUE(engine.UseSplineAnimation());
    // Same tangent, same curve point: no change.
    EXPECT_NEAR((Map(engine, 0, rest) - rest).Length(), 0.0f, 1e-5f);
    // The tangent turned a quarter about y: the offset from the curve point turns with it.
    engine.tangent = Point3(1, 0, 0);
    const Point3 turned = Map(engine, 0, rest);
    EXPECT_NEAR(turned.x, 0.0f, 1e-5f);
    EXPECT_NEAR(turned.y, 0.0f, 1e-5f);
    EXPECT_NEAR(turned.z, 4.0f, 1e-5f);
    // Opposite tangents give no rotation; half the weight moves half the curve displacement.
    engine.tangent = Point3(0, 0, -1);
    weight = 0.5f;
    restPoint[2] = 3;
    const Point3 half = Map(engine, 0, rest);
    EXPECT_NEAR(half.z, 6.0f, 1e-5f);
    EXPECT_NEAR(half.x, 1.0f, 1e-5f);
    // The engine's own zero curve: the curve point is the bone's position, the tangent the x axis.
    Cweightkit plain;
    plain.SetNumBones(1);
    plain.SetNumPoints(1);
    plain.SetBoneFlags(0, 4);
    plain.SetUseSplineAnimation(true);
    plain.PreComputeBoneXFormTMs();
    float w1 = 1.0f, xTangent[3] = {1, 0, 0}, origin[3] = {0, 0, 0};
    plain.SetPointData(0, 1, 0, &bone, 0, &w1, 0, &curve, 0, &segment, 0, &param, 0, xTangent, 0, origin);
    EXPECT_NEAR((Map(plain, 0, Point3(1, 2, 3)) - Point3(1, 2, 3)).Length(), 0.0f, 1e-5f);
    // With several influences every index is tested, zero weights included.
    int bones[2] = {0, 5};
    float weights[2] = {1.0f, 0.0f};
    plain.SetPointData(0, 2, sizeof(int), bones, sizeof(float), weights, 0, &curve, 0, &segment, 0, &param, 0,
                       xTangent, 0, origin);
    float p[3] = {0, 0, 0};
    EXPECT_THROW(plain.MapPoint(0, p, p), ZarnSDK::Util::OutOfRangeException);
}

Eigen::Matrix4d ToEigen(const Matrix3& m) {
    // Row-vector convention: p' = [p 1] * M.
    Eigen::Matrix4d e = Eigen::Matrix4d::Zero();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            e(r, c) = m[r][c];
    e(3, 3) = 1;
    return e;
}

TEST(Engine, ManInMotionMatchesADoublePrecisionBlend) {
    const auto man = weightkit_test::ReadOff(weightkit_test::CgalMesh("man.off"));
    ASSERT_GT(man.points.size(), 10000u);
    constexpr int bones = 6;
    std::mt19937 random(42);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    Cweightkit engine;
    engine.SetNumBones(bones);
    engine.SetNumPoints(int(man.points.size()));
    Matrix3 init = RotAngleAxisMatrix(Point3(0, 0, 1), 0.3f);
    init.SetTrans(Point3(5, -2, 1));
    engine.SetInitTM(init);
    std::vector<Matrix3> rest(bones), now(bones);
    for (int b = 0; b < bones; ++b) {
        rest[size_t(b)] =
            RotAngleAxisMatrix(Point3(unit(random), unit(random), unit(random)).Normalize(), unit(random));
        rest[size_t(b)].SetTrans(Point3(unit(random), unit(random), unit(random)) * 3.0f);
        engine.SetInitBoneTM(b, rest[size_t(b)]);
    }
    // Four influences per point, the weights summing to one or less.
    std::vector<int> index(man.points.size() * 4);
    std::vector<float> weight(man.points.size() * 4);
    for (size_t i = 0; i < man.points.size(); ++i) {
        float left = i % 3 == 0 ? 0.8f : 1.0f;
        for (size_t k = 0; k < 4; ++k) {
            index[4 * i + k] = int((i + k * 2) % bones);
            weight[4 * i + k] = k == 3 ? left : left * (0.5f + 0.5f * unit(random)) * 0.5f;
            left -= weight[4 * i + k];
        }
        engine.SetPointData(int(i), 4, sizeof(int), &index[4 * i], sizeof(float), &weight[4 * i], 0, nullptr,
                            0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr);
    }
    for (int frame = 0; frame < 3; ++frame) {
        for (int b = 0; b < bones; ++b) {
            now[size_t(b)] = rest[size_t(b)] * RotAngleAxisMatrix(Point3(0, 1, 0), 0.2f * float(frame + b));
            now[size_t(b)].Translate(Point3(0.5f * float(frame), 0, 0));
            engine.SetBoneTM(b, now[size_t(b)]);
        }
        engine.PreComputeBoneXFormTMs();
        std::vector<Eigen::Matrix4d> deform(bones);
        const Eigen::Matrix4d e = ToEigen(init);
        for (int b = 0; b < bones; ++b)
            deform[size_t(b)] =
                e * ToEigen(rest[size_t(b)]).inverse() * ToEigen(now[size_t(b)]) * e.inverse();
        double worst = 0;
        for (size_t i = 0; i < man.points.size(); ++i) {
            const auto& p = man.points[i];
            const Eigen::RowVector4d r(p[0], p[1], p[2], 1.0);
            Eigen::RowVector4d blend = Eigen::RowVector4d::Zero();
            double total = 0;
            for (size_t k = 0; k < 4; ++k) {
                blend += weight[4 * i + k] * (r * deform[size_t(index[4 * i + k])]);
                total += weight[4 * i + k];
            }
            blend += (1.0 - total) * r;
            const Point3 out = Map(engine, int(i), Point3(p[0], p[1], p[2]));
            worst = std::max({worst, std::fabs(out.x - blend(0)), std::fabs(out.y - blend(1)),
                              std::fabs(out.z - blend(2))});
        }
        EXPECT_LT(worst, 2e-4) << "frame " << frame;
    }
    // The bones as the precompute packed them, and each bone asked on its own (a bone added, not
    // precomputed and not used, makes mapping ask): the same points to the bit.
    std::vector<Point3> packed;
    for (size_t i = 0; i < man.points.size(); ++i)
        packed.push_back(Map(engine, int(i), Point3(man.points[i][0], man.points[i][1], man.points[i][2])));
    engine.SetNumBones(bones + 1);
    size_t differ = 0;
    for (size_t i = 0; i < man.points.size(); ++i) {
        const Point3 asked =
            Map(engine, int(i), Point3(man.points[i][0], man.points[i][1], man.points[i][2]));
        differ += std::memcmp(&asked, &packed[i], sizeof(Point3)) != 0;
    }
    EXPECT_EQ(differ, 0u);
}

} // namespace
