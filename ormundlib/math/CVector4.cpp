/*
 * Normalises over all four components and converts to and from text; Set changes the vector only
 * when the text splits into exactly four numbers.
 */
#include "ormundlib/math/CVector4.h"

#include "ormundlib/util/TextIO.h"
#include "ormundlib/util/TextSplit.h"

namespace NOMD {

// There is no zero test, so a null vector comes back as four NaN values.
CVector4 CVector4::Normalize() const {
    const double n = Norm();
    return {x / n, y / n, z / n, w / n};
}

double CVector4::NormalizeInPlace(bool keepNull) {
    const double n = Norm();
    if (n != 0 || !keepNull) { // NaN != 0 holds too
        x /= n;
        y /= n;
        z /= n;
        w /= n;
    }
    return n;
}

std::string CVector4::Str(char separator) const {
    const double v[4] = {x, y, z, w};
    return TextIO::JoinSixDigits(v, 4, separator);
}

bool CVector4::Set(const std::string& text, char separator) {
    const std::vector<double> v = SplitToDoubles(text, separator);
    if (v.size() != 4)
        return false;
    Set(v[0], v[1], v[2], v[3]);
    return true;
}

} // namespace NOMD
