#pragma once
// A small dense row-major matrix of floats, and the products and solvers over it: Gaussian
// elimination with row pivoting for square systems, normal equations for least squares.

#include "geometry/shapecore_export.h"

#include <memory>
#include <vector>

class SHAPECORE_EXPORT FloatMatrix {
public:
    FloatMatrix();
    // Negative sizes become 0; every element starts at 0.
    FloatMatrix(int rows, int cols, bool init);
    FloatMatrix(const FloatMatrix& other);
    FloatMatrix& operator=(const FloatMatrix& other);
    virtual ~FloatMatrix();

    // No bounds checks.
    float* operator[](int row) { return m_data->data() + static_cast<std::size_t>(row) * m_cols; }
    const float* operator[](int row) const { return m_data->data() + static_cast<std::size_t>(row) * m_cols; }
    float& operator()(int row, int col) { return (*this)[row][col]; }
    float operator()(int row, int col) const { return (*this)[row][col]; }

    int GetNumberOfRows() const { return m_rows; }
    int GetNumberOfColumns() const { return m_cols; }

    // Keeps the first elements in row-major order and appends zeros; with `zero` everything is 0.
    void Resize(int rows, int cols, bool zero);
    void Initialize(float v);
    void SetIdentity(int n);
    void ScalarMultiply(float s);
    void GetTranspose(FloatMatrix& out) const;
    // out is 0 x 0 when the matrix is not square or is singular.
    void GetInverse(FloatMatrix& out) const;

private:
    int m_rows = 0;
    int m_cols = 0;
    std::unique_ptr<std::vector<float>> m_data;
};

// out = a * b, or 0 x 0 when the inner sizes differ.
SHAPECORE_EXPORT void MatrixMultiply(FloatMatrix& out, const FloatMatrix& a, const FloatMatrix& b);
// out = sa * a + sb * b, or 0 x 0 when the sizes differ; out may be a or b.
SHAPECORE_EXPORT void MatrixSum(FloatMatrix& out, const FloatMatrix& a, const FloatMatrix& b, float sa,
                                float sb);
// Column product m * v (out has rows entries) and row product v * m (out has columns entries).
SHAPECORE_EXPORT void VectorMultiply(float* out, const FloatMatrix& m, const float* v);
SHAPECORE_EXPORT void VectorMultiply(float* out, const float* v, const FloatMatrix& m);

// a * x_j = b_j for every pair; false for an empty, non-square, mismatched or singular system.
SHAPECORE_EXPORT bool SolveSystem(std::vector<float*>& x, const FloatMatrix& a, std::vector<const float*>& b);
SHAPECORE_EXPORT bool SolveSystem(std::vector<float>& x, const FloatMatrix& a, const std::vector<float>& b);
// Every row of b is a right-hand side; the same row of x receives its solution.
SHAPECORE_EXPORT bool SolveSystem(FloatMatrix& x, const FloatMatrix& a, const FloatMatrix& b);

// Least squares through the normal equations a^T a x = a^T b.
SHAPECORE_EXPORT bool LSQSolveSystem(std::vector<float*>& x, const FloatMatrix& a,
                                     std::vector<const float*>& b);
SHAPECORE_EXPORT bool LSQSolveSystem(std::vector<float>& x, const FloatMatrix& a,
                                     const std::vector<float>& b);
SHAPECORE_EXPORT bool LSQSolveSystem(FloatMatrix& x, const FloatMatrix& a, const FloatMatrix& b);
