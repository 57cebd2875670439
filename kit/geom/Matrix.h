#pragma once

#include <QTransform>

namespace kit {

// A 2-D affine transformation: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct Matrix {
    double a = 1;
    double b = 0;
    double c = 0;
    double d = 1;
    double tx = 0;
    double ty = 0;

    // Follows the current transformation by a scaling about the origin.
    void scale(double sx, double sy);
    // Follows the current transformation by a move.
    void translate(double dx, double dy);
    void identity() { *this = Matrix{}; }

    QTransform toTransform() const { return QTransform(a, b, c, d, tx, ty); }

    bool operator==(const Matrix&) const = default;
};

} // namespace kit
