/*
 * Turns the kit's alignments into Qt flags and into start offsets within a given space. JUSTIFY
 * depends on the function: the vertical Qt flag treats it as centred, while both offsets start it
 * at 0.
 */
#pragma once

#include "kit/layout/HorizontalAlign.h"
#include "kit/layout/VerticalAlign.h"

#include <Qt>

// Small conversions shared by the controls that place text and icons.
namespace kit::alignment {

inline Qt::Alignment toQtVertical(VerticalAlign align)
{
    switch (align) {
    case VerticalAlign::MIDDLE:
    case VerticalAlign::JUSTIFY:
        return Qt::AlignVCenter;
    case VerticalAlign::BOTTOM:
        return Qt::AlignBottom;
    case VerticalAlign::TOP:
        break;
    }
    return Qt::AlignTop;
}

// How far into `room` something of `size` starts.
inline double offset(HorizontalAlign align, double room, double size)
{
    switch (align) {
    case HorizontalAlign::CENTER:
        // Room 100 and size 40 start at 30; size 120 starts at -10, overhanging both ends equally.
        return (room - size) / 2;
    case HorizontalAlign::RIGHT:
        return room - size;
    case HorizontalAlign::LEFT:
    case HorizontalAlign::JUSTIFY:
        break;
    }
    return 0;
}

inline double offset(VerticalAlign align, double room, double size)
{
    switch (align) {
    case VerticalAlign::MIDDLE:
        return (room - size) / 2;
    case VerticalAlign::BOTTOM:
        // The far edges meet: room 50 and size 20 start at 30.
        return room - size;
    case VerticalAlign::TOP:
    case VerticalAlign::JUSTIFY:
        break;
    }
    return 0;
}

} // namespace kit::alignment
