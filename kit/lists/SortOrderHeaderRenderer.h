#pragma once

#include "kit/core/Control.h"
#include "kit/layout/HorizontalAlign.h"
#include "kit/layout/VerticalAlign.h"
#include "kit/lists/IItemRenderer.h"
#include "kit/text/TextFormat.h"

#include <optional>

namespace kit {

class TextDisplay;

// A grid's header cell: the column's header text on the background skin, and beside it
// the icon of the column's sort order (ascending or descending) when the rows are sorted
// by it. The grid gives it its text and sort order; the look comes from the theme (the
// grid's header cells have the variant "gridView_headerRenderer").
class SortOrderHeaderRenderer : public Control, public IItemRenderer {
    Q_OBJECT
public:
    inline static const QString STYLE_CONTEXT = QStringLiteral("SortOrderHeaderRenderer");

    SortOrderHeaderRenderer();
    ~SortOrderHeaderRenderer() override;
    QString styleContext() const override { return STYLE_CONTEXT; }

    // The whole header text; a cell too narrow for it shows it cut short with "…" and
    // offers the whole text as its tooltip.
    const QString& text() const { return _text; }
    void set_text(const QString& value);
    SortOrder sortOrder() const { return _sortOrder; }
    void set_sortOrder(SortOrder value);
    void set_cellState(const CellState& state) override;

    // Style properties, owned by the cell like the background skin (a refused or replaced
    // icon is deleted).
    DisplayObject* sortAscendingIcon() const { return _sortAscendingIcon.get(); }
    void set_sortAscendingIcon(DisplayObject* icon);
    DisplayObject* sortDescendingIcon() const { return _sortDescendingIcon.get(); }
    void set_sortDescendingIcon(DisplayObject* icon);

    KIT_STYLE_PROPERTY(TextFormat, textFormat)
    KIT_STYLE_PROPERTY(std::optional<TextFormat>, disabledTextFormat)
    KIT_STYLE_PROPERTY(double, paddingTop)
    KIT_STYLE_PROPERTY(double, paddingRight)
    KIT_STYLE_PROPERTY(double, paddingBottom)
    KIT_STYLE_PROPERTY(double, paddingLeft)
    // Between the text and the sort icon.
    KIT_STYLE_PROPERTY(double, gap)
    KIT_STYLE_PROPERTY(HorizontalAlign, horizontalAlign)
    KIT_STYLE_PROPERTY(VerticalAlign, verticalAlign)
    void setPadding(double value);

    // The text display underneath (tests).
    TextDisplay* textDisplay() const { return _display; }

protected:
    void update() override;

private:
    DisplayObject* shownIcon() const;
    void showText(const QString& shown);
    void elideWithin(double wholeWidth, double room);

    TextDisplay* _display;
    QString _text;
    SortOrder _sortOrder = SortOrder::None;
    StyleValue<DisplayObject*> _sortAscendingIcon{nullptr};
    StyleValue<DisplayObject*> _sortDescendingIcon{nullptr};
    StyleValue<TextFormat> _textFormat;
    StyleValue<std::optional<TextFormat>> _disabledTextFormat;
    StyleValue<double> _paddingTop{0.0};
    StyleValue<double> _paddingRight{0.0};
    StyleValue<double> _paddingBottom{0.0};
    StyleValue<double> _paddingLeft{0.0};
    StyleValue<double> _gap{0.0};
    StyleValue<HorizontalAlign> _horizontalAlign{HorizontalAlign::LEFT};
    StyleValue<VerticalAlign> _verticalAlign{VerticalAlign::MIDDLE};
};

} // namespace kit
