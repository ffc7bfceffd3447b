#include "libs/math/Matrix4x4.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <utility>

namespace {

using zun::Matrix4x4;
using Flat = std::array<double, 16>;

Matrix4x4 MatrixOf(const Flat& values)
{
    Matrix4x4 matrix;
    for (int i = 0; i < 16; ++i) {
        matrix.At(i) = float(values[i]);
    }
    return matrix;
}

// Gauss-Jordan elimination with partial pivoting in double precision, over
// the floats the matrix actually holds.
bool DoubleInverse(const Matrix4x4& matrix, Flat& inverse, double& determinant)
{
    double a[4][8];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            a[r][c] = matrix.At(r * 4 + c);
            a[r][c + 4] = r == c ? 1.0 : 0.0;
        }
    }
    determinant = 1.0;
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r) {
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) {
                pivot = r;
            }
        }
        if (a[pivot][col] == 0.0) {
            determinant = 0.0;
            return false;
        }
        if (pivot != col) {
            std::swap(a[pivot], a[col]);
            determinant = -determinant;
        }
        determinant *= a[col][col];
        const double scale = 1.0 / a[col][col];
        for (double& value : a[col]) {
            value *= scale;
        }
        for (int r = 0; r < 4; ++r) {
            if (r != col) {
                const double factor = a[r][col];
                for (int c = 0; c < 8; ++c) {
                    a[r][c] -= factor * a[col][c];
                }
            }
        }
    }
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            inverse[r * 4 + c] = a[r][c + 4];
        }
    }
    return true;
}

struct InvertCase {
    const char* name;
    Flat values;
};

TEST(Matrix4x4Test, InvertMatchesADoublePrecisionInverse)
{
    const double c = std::cos(0.7);
    const double s = std::sin(0.7);
    const InvertCase cases[] = {
        {"identity", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"turned, scaled and moved", {2 * c, 2 * s, 0, 0, -3 * s, 3 * c, 0, 0, 0, 0, 0.5, 0, 10, -20, 30, 1}},
        {"general", {4, 7, 2, 3, 0, 5, -1, 2, 3, 1, 6, -2, 1, 2, 3, 9}},
        {"needs a row exchange", {0, 1, 2, 3, 1, 0, 4, 5, 2, 3, 0, 1, 7, 1, 1, 0}},
        {"projection-like", {1.2, 0, 0, 0, 0, 1.8, 0, 0, 0, 0, -1.002, -1, 0, 0, -2.002, 0}},
    };
    for (const InvertCase& test : cases) {
        SCOPED_TRACE(test.name);
        Matrix4x4 matrix = MatrixOf(test.values);
        Flat expected{};
        double expectedDeterminant = 0.0;
        ASSERT_TRUE(DoubleInverse(matrix, expected, expectedDeterminant));
        float determinant = 0.0f;
        Matrix4x4::Invert(matrix, &determinant);
        EXPECT_NEAR(determinant, expectedDeterminant, 1e-5 * std::fabs(expectedDeterminant));
        for (int i = 0; i < 16; ++i) {
            EXPECT_NEAR(matrix.At(i), expected[i], 1e-5 * (1.0 + std::fabs(expected[i]))) << "element " << i;
        }
    }
}

TEST(Matrix4x4Test, ASingularMatrixStaysAsItWas)
{
    // The third row is the sum of the first two.
    const Flat values = {1, 2, 3, 4, 5, 6, 7, 8, 6, 8, 10, 12, 0, 0, 0, 1};
    Matrix4x4 matrix = MatrixOf(values);
    float determinant = 1.0f;
    Matrix4x4::Invert(matrix, &determinant);
    EXPECT_EQ(determinant, 0.0f);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(matrix.At(i), float(values[i]));
    }

    Matrix4x4 zero;
    Matrix4x4::Invert(zero);
    EXPECT_TRUE(zero.IsZero());
}

} // namespace
