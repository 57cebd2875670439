#pragma once

#include "kit/display/Sprite.h"

namespace kit {
class Shape;
}

namespace tesmora {

// One star of a StarRating: a grey five-pointed star with a coloured star drawn over it,
// of which only the left part (the fill amount) shows. The star lies in the box from
// (0, 0) to (size, size). An interactive star shows the hand cursor and takes the pointer
// events of its parts itself, so a click's current target is always the star.
class StarButton : public kit::Sprite {
    Q_OBJECT
public:
    // Colour of the star's unfilled part.
    static constexpr quint32 EMPTY_COLOR = 0xCCCCCC;

    StarButton(double size, bool interactive);

    // Position in the row, from 0.
    int index() const { return _index; }
    void set_index(int value) { _index = value; }
    // Colour of the filled part; used from the next setFillAmount on.
    quint32 starColor() const { return _starColor; }
    void set_starColor(quint32 value) { _starColor = value; }
    double size() const { return _size; }

    // 1 shows the whole coloured star, 0 or less none of it, amounts between its left part.
    void setFillAmount(double amount);
    double currentFill() const { return _currentFill; }

    // Draws the star into shape in colour; a fill below 1 clips it to its left part.
    void drawStar(kit::Shape* shape, quint32 colour, double fill);

    kit::Shape* starShape() const { return _starShape; }
    kit::Shape* fillShape() const { return _fillShape; }

private:
    // Takes away the clip of shape, if any, and deletes it.
    void removeClip(kit::Shape* shape);

    int _index = 0;
    quint32 _starColor = 0xFFD700;
    double _size;
    double _currentFill = 0;
    kit::Shape* _starShape;
    kit::Shape* _fillShape;
};

} // namespace tesmora
