/*
 * Changes the matrix in place, so scaling also multiplies an earlier translation.
 */
#include "kit/geom/Matrix.h"

namespace kit {

void Matrix::scale(double sx, double sy)
{
    a *= sx;
    c *= sx;
    tx *= sx;
    b *= sy;
    d *= sy;
    ty *= sy;
}

void Matrix::translate(double dx, double dy)
{
    tx += dx;
    ty += dy;
}

} // namespace kit
