/*
 * Fills 3x3 matrices from arrays, quaternions, angles or text, inverts them and streams them. The
 * rotation builders overwrite all nine entries and return the matrix itself, so calls can be
 * chained. Inversion reports a near-zero determinant through a flag, which Solve in the header
 * passes on to its caller.
 */
#include "ormundlib/math/CMatrix3.h"

#include "ormundlib/util/CEx.h"
#include "ormundlib/util/TextIO.h"
#include "ormundlib/util/TextSplit.h"

#include <istream>
#include <ostream>

namespace NOMD {

namespace {
template <class T>
void FromArray(CMatrix3& a, const std::vector<T>& v, const char* message) {
    // Checked first because the loop reads nine elements unconditionally.
    if (v.size() != 9)
        NOMD_THROW_CODE(message);
    for (int i = 0; i < 9; ++i)
        a.m[i] = double(v[i]);
}
} // namespace

CMatrix3::CMatrix3(const std::vector<int>& v) {
    FromArray(*this, v, "CMatrix3 needs vector<int> of size 9");
}
CMatrix3::CMatrix3(const std::vector<float>& v) {
    FromArray(*this, v, "CMatrix3 needs vector<float> of size 9");
}
CMatrix3::CMatrix3(const std::vector<double>& v) {
    FromArray(*this, v, "CMatrix3 needs vector<double> of size 9");
}

CMatrix3& CMatrix3::operator=(const CQuat& q) {
    const double x = q.x, y = q.y, z = q.z, w = q.w;
    // These formulas give a rotation only for a unit quaternion. With z = w = sqrt(1/2) and x = y
    // = 0, m[0] is 0, m[1] is -1 and m[3] is 1: a quarter turn taking x to y.
    m[0] = 1 - 2 * (y * y + z * z);
    m[1] = 2 * (x * y - w * z);
    m[2] = 2 * (x * z + w * y);
    m[3] = 2 * (x * y + w * z);
    m[4] = 1 - 2 * (x * x + z * z);
    m[5] = 2 * (y * z - w * x);
    m[6] = 2 * (x * z - w * y);
    m[7] = 2 * (w * x + y * z);
    m[8] = 1 - 2 * (x * x + y * y);
    return *this;
}

// Angles are in radians. A column vector is turned about x by a2 first, then about z by a1, then
// about y by a3.
CMatrix3& CMatrix3::Euler(double a1, double a2, double a3) {
    const double s1 = std::sin(a1), c1 = std::cos(a1);
    const double s2 = std::sin(a2), c2 = std::cos(a2);
    const double s3 = std::sin(a3), c3 = std::cos(a3);
    m[0] = c3 * c1, m[1] = s3 * s2 - c3 * s1 * c2, m[2] = c3 * s1 * s2 + s3 * c2;
    m[3] = s1, m[4] = c1 * c2, m[5] = -c1 * s2;
    m[6] = -s3 * c1, m[7] = s3 * s1 * c2 + c3 * s2, m[8] = c3 * c2 - s3 * s1 * s2;
    return *this;
}

// Turns about x first, then y; it equals Euler(0, ax, ay).
CMatrix3& CMatrix3::RotXRotY(double ax, double ay) {
    const double sx = std::sin(ax), cx = std::cos(ax);
    const double sy = std::sin(ay), cy = std::cos(ay);
    m[0] = cy, m[1] = sx * sy, m[2] = cx * sy;
    m[3] = 0, m[4] = cx, m[5] = -sx;
    m[6] = -sy, m[7] = sx * cy, m[8] = cx * cy;
    return *this;
}

CMatrix3 CMatrix3::Invert(bool& singular, double eps) const {
    singular = false;
    const double d = Det();
    // The determinant scales with the cube of the entries: 0.01 times the identity has determinant
    // 1e-6, so eps must suit the matrix's scale. On this path Solve returns the zero vector.
    if (-eps < d && d < eps) {
        singular = true;
        return CMatrix3();
    }
    CMatrix3 r;
    // Builds the transposed cofactors, then divides by the determinant. For diag(2, 4, 5), r.m[0]
    // is 20 and the determinant 40, giving 0.5.
    r.m[0] = m[4] * m[8] - m[5] * m[7];
    r.m[1] = -(m[1] * m[8] - m[2] * m[7]);
    r.m[2] = m[1] * m[5] - m[2] * m[4];
    r.m[3] = -(m[3] * m[8] - m[5] * m[6]);
    r.m[4] = m[0] * m[8] - m[2] * m[6];
    r.m[5] = -(m[0] * m[5] - m[2] * m[3]);
    r.m[6] = m[3] * m[7] - m[4] * m[6];
    r.m[7] = -(m[0] * m[7] - m[1] * m[6]);
    r.m[8] = m[0] * m[4] - m[1] * m[3];
    return r * (1 / d);
}

bool CMatrix3::Set(const std::string& text, char separator) {
    // Scans straight into m, with no temporary as in the stream reader.
    return ScanPieces(text, separator, m, 9);
}

std::string CMatrix3::Str(char separator) const {
    return TextIO::JoinSixDigits(m, 9, separator);
}

std::ostream& operator<<(std::ostream& os, const CMatrix3& a) {
    for (const double v : a.m) {
        TextIO::WriteNumber(os, v);
        TextIO::WriteChar(os, ' ');
    }
    return os;
}

std::istream& operator>>(std::istream& is, CMatrix3& a) {
    // Collects the entries in a temporary, so a failed read leaves a as it was.
    CMatrix3 r;
    for (double& v : r.m)
        if (!TextIO::ReadNumber(is, v))
            return is;
    a = r;
    return is;
}

} // namespace NOMD
