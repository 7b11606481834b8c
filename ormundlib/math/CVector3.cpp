/*
 * Carries the longer 3D vector work: conversion from arrays and text, normalisation, angles and
 * perpendiculars. GetPerpendicular relies on NormalizeInPlace with keepNull off, which turns a
 * zero vector into the x axis, so that there is a component to divide by. Set and operator>> read
 * into temporaries and change the vector only once all three numbers are there.
 */
#include "ormundlib/math/CVector3.h"

#include "ormundlib/util/CEx.h"
#include "ormundlib/util/TextIO.h"
#include "ormundlib/util/TextSplit.h"

#include <algorithm>
#include <istream>
#include <ostream>

namespace NOMD {

namespace {
template <class T>
CVector3 FromArray(const std::vector<T>& v, const char* message) {
    // The size test has to come first because the three reads below it are unchecked.
    if (v.size() != 3)
        NOMD_THROW_CODE(message);
    return {double(v[0]), double(v[1]), double(v[2])};
}

// Angle of a triangle corner from the squared lengths of its two sides (p, q) and the opposite one (o).
// A NaN length counts as non-zero.
double CornerAngle(double p, double q, double o) {
    if (p != 0 && q != 0) {
        // Law of cosines: p = 9, q = 16, o = 25 gives k = 0, a right angle. Taking the roots
        // separately avoids overflow or underflow in p * q.
        const double k = (p + q - o) / (2 * std::sqrt(p) * std::sqrt(q));
        // Rounding on flat triangles can push k just outside [-1, 1], where acos would return NaN.
        return k <= -1 ? kPi : k >= 1 ? 0 : std::acos(k);
    }
    return o != 0 ? 0 : kPi / 3;
}
} // namespace

CVector3::CVector3(const std::vector<int>& v)
    : CVector3(FromArray(v, "CVector3 needs vector<int> of size 3")) {}
CVector3::CVector3(const std::vector<float>& v)
    : CVector3(FromArray(v, "CVector3 needs vector<float> of size 3")) {}
CVector3::CVector3(const std::vector<double>& v)
    : CVector3(FromArray(v, "CVector3 needs vector<double> of size 3")) {}

CVector3 CVector3::Normalize() const {
    const double n = Norm();
    return {x / n, y / n, z / n};
}

double CVector3::NormalizeInPlace(bool keepNull) {
    const double n = Norm();
    if (n > 0) {
        const double inv = 1 / n;
        *this *= inv;
        return n;
    }
    if (!keepNull)
        x = 1;
    return 0;
}

double CVector3::Angle(const CVector3& u) const {
    // The lower bound on both lengths avoids dividing by zero; a null vector gives s = 0 and so
    // the angle 0.
    const double un = std::max(u.Norm(), kTinyDivisor);
    const double tn = std::max(Norm(), kTinyDivisor);
    const double s = Cross(u).Norm() / (un * tn);
    // asin covers only [0, pi/2] here, so the sign of the dot product picks the half: (1, 0, 0)
    // and (-1, 1, 0) give s = 0.7071 and a dot of -1, hence 3pi/4.
    if (s < 1) {
        const double a = std::asin(s);
        return Dot(u) < 0 ? kPi - a : a;
    }
    return kPi / 2;
}

double CVector3::AngleInXY() const {
    if (y > 0)
        return std::acos(x / std::sqrt(x * x + y * y));
    if (y < 0)
        return -std::acos(x / std::sqrt(x * x + y * y));
    // With y at 0 only the sign of x is left; (0, 0) gets pi, like the negative x axis.
    return x > 0 ? 0 : kPi;
}

CVector3 CVector3::Angles(const CVector3& b, const CVector3& c) const {
    const double ab = (b - *this).NormSquared();
    const double ac = (*this - c).NormSquared();
    const double bc = (c - b).NormSquared();
    const double atA = CornerAngle(ab, ac, bc);
    const double atB = CornerAngle(ab, bc, ac);
    // Taking the remainder to pi fixes the sum even for degenerate triangles: with b on this point
    // and c elsewhere, atA and atB are 0 and c gets pi.
    return {atA, atB, kPi - atA - atB};
}

CVector3 CVector3::Perturb(double amplitude, int seed) const {
    const double s = seed;
    // The seed is only a phase for the sines, so equal seeds give equal offsets, none larger than
    // the amplitude.
    return {x + amplitude * std::sin(s), y + amplitude * std::sin(s + 1), z + amplitude * std::sin(s + 2)};
}

CVector3 CVector3::GetPerpendicular() const {
    CVector3 p;
    GetPerpendicular(p);
    return p;
}

double CVector3::GetPerpendicular(CVector3& result) const {
    CVector3 n = *this;
    n.NormalizeInPlace(false);
    // Divides by a component above 0.05 in magnitude. If z and y both fail the test, x of the unit
    // vector is at least 0.997 in magnitude.
    if (std::fabs(n.z) > 0.05)
        result = CVector3(1, 0, -n.x / n.z);
    else if (std::fabs(n.y) > 0.05)
        result = CVector3(1, -n.x / n.y, 0);
    else
        result = CVector3(-n.y / n.x, 1, 0);
    return result.NormalizeInPlace(false);
}

std::string CVector3::Str(char separator) const {
    const double v[3] = {x, y, z};
    return TextIO::JoinSixDigits(v, 3, separator);
}

bool CVector3::Set(const std::string& text, char separator) {
    const std::vector<double> v = SplitToDoubles(text, separator);
    if (v.size() != 3)
        return false;
    Set(v[0], v[1], v[2]);
    return true;
}

std::ostream& operator<<(std::ostream& os, const CVector3& v) {
    for (const double c : {v.x, v.y, v.z}) {
        TextIO::WriteNumber(os, c);
        TextIO::WriteChar(os, ' ');
    }
    return os;
}

std::istream& operator>>(std::istream& is, CVector3& v) {
    CVector3 r;
    if (TextIO::ReadNumber(is, r.x) && TextIO::ReadNumber(is, r.y) && TextIO::ReadNumber(is, r.z))
        v = r;
    return is;
}

} // namespace NOMD
