#pragma once
// Dense vector of doubles for the solvers, with a checked indexed access (the index error usually
// means a mesh whose topology the solver did not expect) and unchecked ones for inner loops.

#include "ormundlib/uvsolve_export.h"

#include <vector>

namespace NOMD {

class UVSOLVE_EXPORT CFVector {
public:
    CFVector() = default;
    explicit CFVector(unsigned n) : data(n, 0.0) {}

    // CCodeEx "Bad index for CFVector (Non Manifold Geometry ?)." when i is not below the size.
    double& operator[](unsigned i);
    const double& operator[](unsigned i) const;
    double* At(unsigned i) { return data.data() + i; }
    const double* At(unsigned i) const { return data.data() + i; }
    void Set(unsigned i, double v) { data[i] = v; }
    void AddAt(unsigned i, double v) { data[i] += v; }
    unsigned Size() const { return unsigned(data.size()); }
    void Resize(unsigned n) { data.resize(n, 0.0); }
    void Reset(unsigned n) { data.assign(n, 0.0); }
    void Zero() { data.assign(data.size(), 0.0); }
    bool HasNaN() const;
    // Any NaN or infinity.
    bool HasNonFinite() const;
    double* Data() { return data.data(); }
    const double* Data() const { return data.data(); }

private:
    std::vector<double> data;
};

} // namespace NOMD
