#pragma once

#include <QRectF>

namespace kit {

// True when r covers nothing: a zero or negative width or height. Such a rectangle says
// where an empty object sits, not what it occupies.
inline bool hasNoArea(const QRectF& r)
{
    return r.width() <= 0 || r.height() <= 0;
}

// The smallest rectangle around a and b, where a rectangle that covers nothing counts for
// nothing (QRectF::united would stretch the union to its corner).
inline QRectF unitedByArea(const QRectF& a, const QRectF& b)
{
    if (hasNoArea(b))
        return a;
    return hasNoArea(a) ? b : a.united(b);
}

} // namespace kit
