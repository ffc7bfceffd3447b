#include "libs/math/Matrix4x4.h"

namespace zun {

void Matrix4x4::Invert(Matrix4x4& matrix, float* pDeterminant)
{
    float a[16];
    for (int i = 0; i < 16; ++i) {
        a[i] = matrix.At(i);
    }
    // Minors of the first two rows (s) and of the last two (c); the
    // determinant and every cofactor are sums of their products. The
    // inverse of the transpose is the transpose of the inverse, so the same
    // expansion serves either reading of the memory order.
    const float s0 = a[0] * a[5] - a[4] * a[1];
    const float s1 = a[0] * a[6] - a[4] * a[2];
    const float s2 = a[0] * a[7] - a[4] * a[3];
    const float s3 = a[1] * a[6] - a[5] * a[2];
    const float s4 = a[1] * a[7] - a[5] * a[3];
    const float s5 = a[2] * a[7] - a[6] * a[3];
    const float c5 = a[10] * a[15] - a[14] * a[11];
    const float c4 = a[9] * a[15] - a[13] * a[11];
    const float c3 = a[9] * a[14] - a[13] * a[10];
    const float c2 = a[8] * a[15] - a[12] * a[11];
    const float c1 = a[8] * a[14] - a[12] * a[10];
    const float c0 = a[8] * a[13] - a[12] * a[9];
    const float determinant = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    if (pDeterminant != nullptr) {
        *pDeterminant = determinant;
    }
    if (determinant == 0.0f) {
        return;
    }
    const float r = 1.0f / determinant;
    const float b[16] = {
        (a[5] * c5 - a[6] * c4 + a[7] * c3) * r,   (-a[1] * c5 + a[2] * c4 - a[3] * c3) * r,
        (a[13] * s5 - a[14] * s4 + a[15] * s3) * r, (-a[9] * s5 + a[10] * s4 - a[11] * s3) * r,
        (-a[4] * c5 + a[6] * c2 - a[7] * c1) * r,  (a[0] * c5 - a[2] * c2 + a[3] * c1) * r,
        (-a[12] * s5 + a[14] * s2 - a[15] * s1) * r, (a[8] * s5 - a[10] * s2 + a[11] * s1) * r,
        (a[4] * c4 - a[5] * c2 + a[7] * c0) * r,   (-a[0] * c4 + a[1] * c2 - a[3] * c0) * r,
        (a[12] * s4 - a[13] * s2 + a[15] * s0) * r, (-a[8] * s4 + a[9] * s2 - a[11] * s0) * r,
        (-a[4] * c3 + a[5] * c1 - a[6] * c0) * r,  (a[0] * c3 - a[1] * c1 + a[2] * c0) * r,
        (-a[12] * s3 + a[13] * s1 - a[14] * s0) * r, (a[8] * s3 - a[9] * s1 + a[10] * s0) * r,
    };
    for (int i = 0; i < 16; ++i) {
        matrix.At(i) = b[i];
    }
}

} // namespace zun
