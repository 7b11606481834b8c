/*
 * Inverts a 4x4 matrix by cofactors and converts it to and from text. Det expands along row 0
 * through Minor, and Invert calls both, so one regular inversion evaluates twenty 3x3 minors.
 */
#include "ormundlib/math/CMatrix4.h"

#include "ormundlib/util/TextIO.h"
#include "ormundlib/util/TextSplit.h"

namespace NOMD {

double CMatrix4::Minor(int r, int c) const {
    double a[9];
    int n = 0;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (i != r && j != c)
                a[n++] = m[4 * i + j];
    return a[0] * (a[4] * a[8] - a[5] * a[7]) - a[1] * (a[3] * a[8] - a[5] * a[6]) +
           a[2] * (a[3] * a[7] - a[4] * a[6]);
}

double CMatrix4::Det() const {
    double d = 0;
    for (int j = 0; j < 4; ++j)
        d += (j % 2 ? -1 : 1) * m[j] * Minor(0, j);
    return d;
}

CMatrix4 CMatrix4::Invert(bool& singular, double eps) const {
    singular = false;
    const double d = Det();
    // Both bounds are exclusive, so with eps 0 no determinant counts as singular. A NaN
    // determinant fails the test too and gives a matrix full of NaN.
    if (-eps < d && d < eps) {
        singular = true;
        return CMatrix4();
    }
    CMatrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[4 * j + i] = ((i + j) % 2 ? -1 : 1) * Minor(i, j); // adjugate: transposed cofactors
    return r * (1 / d);
}

bool CMatrix4::Set(const std::string& text, char separator) {
    return ScanPieces(text, separator, m, 16);
}

std::string CMatrix4::Str(char separator) const {
    return TextIO::JoinSixDigits(m, 16, separator);
}

} // namespace NOMD
