#pragma once

#include <QSizeF>
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

namespace kit {

class Control;
class DisplayObject;
class LayoutData;
class ProgrammaticSkin;

// One display object as a layout sees it: whether it takes part, its size and limits,
// and whether the layout may resize it (controls and skins; other display objects keep
// their drawn size).
class LayoutItem {
public:
    explicit LayoutItem(DisplayObject* object);

    DisplayObject* object() const { return _object; }
    bool included() const;
    bool resizable() const { return _control || _skin; }
    LayoutData* layoutData() const;
    // Brings a control up to date so its size can be read.
    void validate() const;

    double width() const;
    double height() const;
    double minWidth() const;
    double minHeight() const;
    double maxWidth() const;
    double maxHeight() const;
    std::optional<double> explicitWidth() const;
    std::optional<double> explicitHeight() const;
    // Only resizable items change; the value is kept within the item's limits.
    void setWidth(double value) const;
    void setHeight(double value) const;
    void resetWidth() const;
    void resetHeight() const;
    void setPosition(double x, double y) const;

private:
    DisplayObject* _object;
    Control* _control;
    ProgrammaticSkin* _skin;
};

// The sizes a layout gave its items. A size the layout gave (by percent, justify or
// anchors) is not the item's own: when the layout needs the item's natural size again,
// or stops sizing it, it lets the item measure itself again - unless code set another
// size since, which then counts as the item's own.
class AppliedSizes {
public:
    // Forgets the items that are no longer laid out.
    void keepOnly(const std::vector<LayoutItem>& items);
    // Lets the item measure its width (height) again when it holds what the layout gave.
    void releaseWidth(const LayoutItem& item);
    void releaseHeight(const LayoutItem& item);
    // Gives the item a size and remembers it.
    void setWidth(const LayoutItem& item, double value);
    void setHeight(const LayoutItem& item, double value);

private:
    struct Given {
        std::optional<double> width;
        std::optional<double> height;
    };
    std::unordered_map<const DisplayObject*, Given> _given;
};

} // namespace kit
