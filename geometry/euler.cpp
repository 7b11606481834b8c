/*
 * Converts between Euler angles, matrices and quaternions for many axis orders with one set of
 * formulas. A type number is first turned into an order code, which Order unpacks into axis
 * indices and two corrections: swapping the outer angles for rotating axes and changing signs for
 * odd parity. Angles are extracted from a matrix, so quaternions pass through one on the way.
 * Functions that take an order expect the code, while those that take a type look the code up
 * themselves. ContinuousQuatToEuler adds a choice among equivalent angles so that an animated
 * rotation does not jump.
 */
#include "geometry/euler.h"

#include <cmath>
#include <utility>

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;

// Indexed by type. Entries 12 to 15 and 28 to 31 hold 0, so those types behave as type 0.
constexpr int kOrders[32] = {0,  4, 8, 12, 16, 20, 2, 10, 18, 6, 14, 22, 0, 0, 0, 0,
                             21, 9, 5, 17, 13, 1,  3, 11, 19, 7, 15, 23, 0, 0, 0, 0};

// The parts of an order code and the axis indices they select.
struct Order {
    bool frame, repetition, parity;
    int i, j, k;
    // Code 4 has only the parity bit set: i = 0, j = next[1] = 2, k = next[0] = 1, the order XZY.
    // The fourth entry of next is needed because i + parity can reach 3.
    explicit Order(int code) {
        static constexpr int first[4] = {0, 1, 2, 0}, next[4] = {1, 2, 0, 1};
        frame = code & 1;
        repetition = (code >> 1) & 1;
        parity = (code >> 2) & 1;
        i = first[(code >> 3) & 3];
        j = next[i + parity];
        k = next[i + 1 - parity];
    }
};

// The shorter way round the circle; u and p must lie within one turn of each other. For 6.0 and
// 0.5, d is 5.5, which exceeds π, so the result is about 0.78.
float Dist(float u, float p) {
    const float d = std::fabs(u - p);
    return d > kPi ? kTwoPi - d : d;
}

// Whole turns added to v until it lies in [lo, lo + 2π); a value too large to move by a turn stays.
int WrapInto(float& v, float lo) {
    int turns = 0;
    // For a huge or infinite v, adding a turn changes nothing, and without the second test the
    // loop would not end.
    while (v < lo && v + kTwoPi != v) {
        v += kTwoPi;
        ++turns;
    }
    while (v >= lo + kTwoPi && v - kTwoPi != v) {
        v -= kTwoPi;
        --turns;
    }
    return turns;
}

// Squares and sums in double to limit rounding before the result returns to float.
float Length3(float a, float b, float c) {
    return float(std::sqrt(double(a) * a + double(b) * b + double(c) * c));
}

// The distance of the angle triples over the distance of the unit quaternions.
float AngleRatio(const Quat& qa, const Quat& qb, const float* ea, const float* eb) {
    const float e = Length3(eb[0] - ea[0], eb[1] - ea[1], eb[2] - ea[2]);
    return e / (std::fabs(std::acos(qb.w - qa.w)) + Length3(qb.x - qa.x, qb.y - qa.y, qb.z - qa.z));
}

} // namespace

int EulerOrder(int type) {
    return type >= 0 && type < 32 ? kOrders[type] : 0;
}

void EulerToMatrix(float* xyz, Matrix3& mat, int type) {
    const Order o(EulerOrder(type));
    double a = xyz[0], b = xyz[1], c = xyz[2];
    // Rotations about rotating axes equal the same rotations about static axes taken in reverse
    // order, so swapping the outer angles lets one formula serve both.
    if (o.frame)
        std::swap(a, c);
    if (o.parity)
        a = -a, b = -b, c = -c;
    const double ci = std::cos(a), cj = std::cos(b), ch = std::cos(c);
    const double si = std::sin(a), sj = std::sin(b), sh = std::sin(c);
    const double cc = ci * ch, cs = ci * sh, sc = si * ch, ss = si * sh;
    const int i = o.i, j = o.j, k = o.k;
    float(*m)[3] = mat.GetAddr();
    // Rows are the images of the axes, for row vectors. With type 0 and angles (π/2, 0, 0), row 1
    // becomes (0, 0, 1): Y turns into Z.
    if (o.repetition) {
        m[i][i] = float(cj), m[j][i] = float(sj * si), m[k][i] = float(sj * ci);
        m[i][j] = float(sj * sh), m[j][j] = float(cc - cj * ss), m[k][j] = float(-cj * cs - sc);
        m[i][k] = float(-sj * ch), m[j][k] = float(cj * sc + cs), m[k][k] = float(cj * cc - ss);
    } else {
        m[i][i] = float(cj * ch), m[j][i] = float(sj * sc - cs), m[k][i] = float(sj * cc + ss);
        m[i][j] = float(cj * sh), m[j][j] = float(sj * ss + cc), m[k][j] = float(sj * cs - sc);
        m[i][k] = float(-sj), m[j][k] = float(cj * si), m[k][k] = float(cj * ci);
    }
    m[3][0] = m[3][1] = m[3][2] = 0;
}

EulerAngles EulerFromMat(const Matrix3& mat, int order, bool first) {
    const Order o(order);
    const int i = o.i, j = o.j, k = o.k;
    auto m = [&mat](int r, int c) { return double(mat[r][c]); };
    double x, y, z;
    if (o.repetition) {
        // This is the absolute sine of the middle angle. Near zero the first and last rotations
        // share one axis and only their combination is defined, so x takes all of it and z is set
        // to 0.
        const double sy = std::sqrt(m(j, i) * m(j, i) + m(k, i) * m(k, i));
        if (sy > 1.6e-6) {
            // The second solution negates y and turns x and z by half a turn, which gives the same
            // matrix.
            x = first ? std::atan2(m(j, i), m(k, i)) : std::atan2(-m(j, i), -m(k, i));
            y = first ? std::atan2(sy, m(i, i)) : std::atan2(-sy, m(i, i));
            z = first ? std::atan2(m(i, j), -m(i, k)) : std::atan2(-m(i, j), m(i, k));
        } else {
            x = std::atan2(-m(k, j), m(j, j));
            y = std::atan2(sy, m(i, i));
            z = 0;
        }
    } else {
        // Here it is the cosine of the middle angle that vanishes in the degenerate case, at y =
        // ±π/2. The first solution keeps y within that range and the second goes beyond it.
        const double cy = std::sqrt(m(i, j) * m(i, j) + m(i, i) * m(i, i));
        if (cy > 1.6e-6) {
            x = first ? std::atan2(m(j, k), m(k, k)) : std::atan2(-m(j, k), -m(k, k));
            y = first ? std::atan2(-m(i, k), cy) : std::atan2(-m(i, k), -cy);
            z = first ? std::atan2(m(i, j), m(i, i)) : std::atan2(-m(i, j), -m(i, i));
        } else {
            x = std::atan2(-m(k, j), m(j, j));
            y = std::atan2(-m(i, k), cy);
            z = 0;
        }
    }
    if (o.parity)
        x = -x, y = -y, z = -z;
    // After this swap, a degenerate rotation about rotating axes has its zero in the first angle
    // instead of the last.
    if (o.frame)
        std::swap(x, z);
    return EulerAngles(float(x), float(y), float(z), order);
}

void MatrixToEuler(const Matrix3& m, float* xyz, int type, bool smallest) {
    const int order = EulerOrder(type);
    EulerAngles e = EulerFromMat(m, order, true);
    if (smallest) {
        const EulerAngles other = EulerFromMat(m, order, false);
        auto sum = [](const EulerAngles& a) { return std::fabs(a.y) + std::fabs(a.x) + std::fabs(a.z); };
        // In degrees, a type 0 matrix made from (170, 10, 170) also has the solution (-10, 170,
        // -10); the sums are 350 and 190, so the second wins. A tie keeps the first.
        if (sum(other) < sum(e))
            e = other;
    }
    xyz[0] = e.x, xyz[1] = e.y, xyz[2] = e.z;
}

Quat EulerToQuat(EulerAngles e) {
    const Order o(e.order);
    double ex = e.x, ey = e.y, ez = e.z;
    if (o.frame)
        std::swap(ex, ez);
    // Odd parity negates only the middle angle here and the j component at the end. Together these
    // equal negating all three angles as EulerToMatrix does, so the two steps must stay paired.
    if (o.parity)
        ey = -ey;
    const double ci = std::cos(ex / 2), si = std::sin(ex / 2);
    const double cj = std::cos(ey / 2), sj = std::sin(ey / 2);
    const double ch = std::cos(ez / 2), sh = std::sin(ez / 2);
    const double cc = ci * ch, cs = ci * sh, sc = si * ch, ss = si * sh;
    double a[3], w;
    if (o.repetition) {
        a[o.i] = cj * (cs + sc), a[o.j] = sj * (cc + ss), a[o.k] = sj * (cs - sc), w = cj * (cc - ss);
    } else {
        a[o.i] = cj * sc - sj * cs, a[o.j] = cj * ss + sj * cc, a[o.k] = cj * cs - sj * sc,
        w = cj * cc + sj * ss;
    }
    if (o.parity)
        a[o.j] = -a[o.j];
    return Quat(float(a[0]), float(a[1]), float(a[2]), float(w));
}

void EulerToQuat(float* xyz, Quat& q, int type) {
    q = EulerToQuat(EulerAngles(xyz[0], xyz[1], xyz[2], EulerOrder(type)));
}

// Takes an order code, not a type, and returns the first of the two solutions.
EulerAngles EulerFromQuat(Quat q, int order, bool transposed) {
    Matrix3 m;
    q.MakeMatrix(m, transposed);
    return EulerFromMat(m, order, true);
}

void QuatToEuler(const Quat& q, float* xyz, int type, bool transposed) {
    const EulerAngles e = EulerFromQuat(q, EulerOrder(type), transposed);
    xyz[0] = e.x, xyz[1] = e.y, xyz[2] = e.z;
}

void ContinuousQuatToEuler(const Quat& q, float* const xyz, int type) {
    float a[3];
    QuatToEuler(q, a, type, false);
    for (float& v : a)
        WrapInto(v, 0);
    float& x = a[0];
    float& y = a[1];
    float& z = a[2];
    int turns[3];
    // Copied because the wrapping below changes these values, while xyz is both input and output.
    float prev[3] = {xyz[0], xyz[1], xyz[2]};
    const bool gimbal = std::fabs(y - kPi / 2) < 0.001f || std::fabs(y - 3 * kPi / 2) < 0.001f;
    if (gimbal) {
        // Puts each previous angle within half a turn of the new one, so the differences below are
        // the short way round.
        for (int n = 0; n < 3; ++n)
            turns[n] = WrapInto(prev[n], a[n] - kPi);
        const float dx = x - prev[0], dz = z - prev[2];
        const bool sumRule = (type == 0 || type == 2 || type == 4) ? y > kPi : y < kPi;
        // Near gimbal lock x and z can trade against each other. This branch keeps x + z and the
        // other keeps x - z, while the change is shared equally. In the other branch, dx = 0.6 and
        // dz = 0 give s = 0.3 and final changes of 0.3 and -0.3.
        if (sumRule) {
            const float t = (dz - dx) * 0.5f;
            x += t;
            z -= t;
        } else {
            const float s = (dx + dz) * 0.5f;
            x -= s;
            z -= s;
        }
    } else {
        for (int n = 0; n < 3; ++n)
            turns[n] = WrapInto(prev[n], 0);
        // The alternative moves x and z by half a turn and mirrors y about π/2 or 3π/2, staying
        // within one turn: y = 0.5 becomes about 2.64 and y = 4 about 5.42.
        const float ox = x < kPi ? x + kPi : x - kPi, oz = z < kPi ? z + kPi : z - kPi;
        const float oy = y <= kPi ? kPi - y : 3 * kPi - y;
        // The middle angle counts double in the cost, and on a tie the extracted solution stays.
        const float cost = 2 * Dist(y, prev[1]) + Dist(x, prev[0]) + Dist(z, prev[2]);
        const float otherCost = 2 * Dist(oy, prev[1]) + Dist(ox, prev[0]) + Dist(oz, prev[2]);
        if (cost > otherCost)
            x = ox, y = oy, z = oz;
        for (int n = 0; n < 3; ++n) {
            if (a[n] - prev[n] >= kPi)
                a[n] -= kTwoPi;
            else if (prev[n] - a[n] > kPi)
                a[n] += kTwoPi;
        }
    }
    // Restores the turns removed from the previous angles. A previous 7.0 wraps to about 0.72 with
    // turns = -1, so a new angle of 1.0 is returned as about 7.28.
    for (int n = 0; n < 3; ++n)
        xyz[n] = a[n] - float(turns[n]) * kTwoPi;
}

// ea and eb are outputs and receive the first solution for each matrix, not the smallest one.
float GetEulerMatAngleRatio(Matrix3& a, Matrix3& b, float* ea, float* eb, int type) {
    MatrixToEuler(a, ea, type, false);
    MatrixToEuler(b, eb, type, false);
    return AngleRatio(Quat(a).Normalize(), Quat(b).Normalize(), ea, eb);
}

float GetEulerQuatAngleRatio(Quat& a, Quat& b, float* ea, float* eb, int type) {
    a.Normalize();
    b.Normalize();
    QuatToEuler(a, ea, type, false);
    QuatToEuler(b, eb, type, false);
    return AngleRatio(a, b, ea, eb);
}
