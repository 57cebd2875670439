#pragma once

#include "kit/events/EventDispatcher.h"

#include <limits>
#include <optional>
#include <vector>

namespace kit {

class DisplayObject;

// Places (and where asked, sizes) the children of a container and measures what they
// need. A layout dispatches Event::CHANGE when one of its settings changes, so its
// container lays out again. One layout serves one container.
//
// Items: controls are validated before they are measured; a control left out of layout
// (includeInLayout false) is skipped; other display objects are placed at their drawn
// size and never resized.
class ILayout : public EventDispatcher {
public:
    // What the container fixes of its own size: an unset width or height is measured.
    struct Measurements {
        std::optional<double> width;
        std::optional<double> height;
        double minWidth = 0;
        double minHeight = 0;
        double maxWidth = std::numeric_limits<double>::infinity();
        double maxHeight = std::numeric_limits<double>::infinity();
    };
    // What the layout found: the extent of the items with the paddings (content) and the
    // size the container takes (view port: the fixed size, or the content kept within
    // the limits).
    struct Result {
        double contentWidth = 0;
        double contentHeight = 0;
        double viewPortWidth = 0;
        double viewPortHeight = 0;
    };

    ~ILayout() override = default;
    virtual Result layout(const std::vector<DisplayObject*>& items, const Measurements& measurements) = 0;

protected:
    // For setters: tells the container to lay out again.
    void changed() { dispatchEvent(Event::CHANGE); }
};

} // namespace kit
