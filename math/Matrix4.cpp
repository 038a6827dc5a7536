/*
 * Multiplies two matrices row by column into a local result, so an operand can also receive the
 * product, as in a = a * b.
 */
#include "math/Matrix4.h"

namespace vorask {

Matrix4 operator*(const Matrix4& a, const Matrix4& b) {
    Matrix4 product;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += a.At(row, k) * b.At(k, column);
            }
            product[4 * row + column] = sum;
        }
    }
    return product;
}

} // namespace vorask
