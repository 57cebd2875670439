#pragma once

#include "kit/layout/LayoutGroup.h"

#include <memory>
#include <optional>
#include <vector>

namespace kit {
class HorizontalLayout;
class KeyboardEvent;
class MouseEvent;
} // namespace kit

namespace tesmora {

class StarButton;

// A whole-number rating shown as a row of stars. When interactive, pointing at a star
// previews the rating up to it, leaving the star shows the rating again, and clicking
// star i sets the rating to i + 1 (a click never sets 0). An interactive row is a keyboard
// control too, in the Tab order with the focus ring: Left and Down take a star off, Right
// and Up add one, Home sets 0, End all stars, and a digit from 0 to maxRating sets that
// rating (its tooltip names the keys).
//
// Every change of a property rebuilds the row at the next validation.
class StarRating : public kit::LayoutGroup {
    Q_OBJECT
public:
    // Sent, neither bubbling nor cancelable, whenever the rating really changes, whether
    // a click or code changed it.
    inline static const QString CHANGE = QStringLiteral("change");

    StarRating();

    int rating() const { return _rating; }
    // Clamped to 0 .. maxRating. A later smaller maxRating does not clamp it again.
    void set_rating(int value);
    // The number of stars.
    int maxRating() const { return _maxRating; }
    void set_maxRating(int value);
    // Side of one star's box in pixels.
    double starSize() const { return _starSize; }
    void set_starSize(double value);
    // Gap between the stars in pixels.
    double starSpacing() const { return _starSpacing; }
    void set_starSpacing(double value);
    // Whether the stars react to the pointer.
    bool interactive() const { return _interactive; }
    void set_interactive(bool value);
    // Colour of filled stars, given to the stars when the row is next built.
    quint32 starColor() const { return _starColor; }
    void set_starColor(quint32 value) { _starColor = value; }

    // The stars, left to right.
    const std::vector<StarButton*>& stars() const { return _stars; }

    void dispose() override;

protected:
    void initialize() override;
    void update() override;

private:
    void createStars();
    void removeStars();
    // Fills the stars up to preview when one is given, else up to the rating.
    void updateStarDisplay(std::optional<int> preview = std::nullopt);
    void star_clickHandler(kit::MouseEvent& event);
    void star_overHandler(kit::MouseEvent& event);
    void rating_mouseOutHandler(kit::MouseEvent& event);
    void rating_keyDownHandler(kit::KeyboardEvent& event);
    template <typename T>
    void assign(T& field, T value);

    quint32 _starColor = 0xFFD700;
    std::vector<StarButton*> _stars;
    int _rating = 0;
    int _maxRating = 5;
    double _starSize = 32.0;
    double _starSpacing = 4.0;
    bool _interactive = true;
    std::shared_ptr<kit::HorizontalLayout> _rowLayout;
};

} // namespace tesmora
