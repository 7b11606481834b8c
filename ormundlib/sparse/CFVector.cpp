/*
 * Checks indexed access and scans the values for NaN or infinity. Both operator[] overloads throw
 * CCodeEx on an index past the end, before the storage is touched.
 */
#include "ormundlib/sparse/CFVector.h"

#include "ormundlib/util/CEx.h"

#include <cmath>

namespace NOMD {

namespace {
const char* const kBadIndex = "Bad index for CFVector (Non Manifold Geometry ?).";
// The throw sites name the matrix unit, where callers have always looked for this error.
const char* const kUnit = "ormundlib/CSMatrix";
} // namespace

double& CFVector::operator[](unsigned i) {
    // A negative int passed as the index converts to a huge unsigned value and fails here too.
    if (i >= data.size())
        throw CCodeEx(kUnit, 1208, "double& NOMD::CFVector::operator[](unsigned int)", kBadIndex);
    return data[i];
}

const double& CFVector::operator[](unsigned i) const {
    if (i >= data.size())
        throw CCodeEx(kUnit, 1216, "const double& NOMD::CFVector::operator[](unsigned int) const", kBadIndex);
    return data[i];
}

bool CFVector::HasNaN() const {
    for (const double v : data)
        if (std::isnan(v))
            return true;
    return false;
}

// An empty vector counts as finite.
bool CFVector::HasNonFinite() const {
    for (const double v : data)
        if (!std::isfinite(v))
            return true;
    return false;
}

} // namespace NOMD
