#pragma once

#include "kit/core/Control.h"
#include "kit/layout/VerticalAlign.h"
#include "kit/lists/ItemRendererBase.h"
#include "kit/text/TextFormat.h"

#include <any>
#include <optional>

namespace kit {

class CellText;

// The plain cell of lists and grids: the item's text (plain, never markup) on the
// background skin, within paddings. The view gives it the text, the item, whether it is
// selected and enabled. States (IStateContext): ButtonState UP, HOVER (the pointer is over
// its row) and DISABLED; selection shows through IToggle and selectedTextFormat.
//
// Size: the text on one line, or wrapped to the width the view gives it (wordWrap).
class ItemRenderer : public ItemRendererBase<Control> {
    Q_OBJECT
public:
    inline static const QString STYLE_CONTEXT = QStringLiteral("ItemRenderer");

    ItemRenderer();
    ~ItemRenderer() override;
    QString styleContext() const override { return STYLE_CONTEXT; }

    const QString& text() const;
    void set_text(const QString& value);
    bool wordWrap() const { return _wordWrap; }
    void set_wordWrap(bool value);
    const std::any& data() const { return _data; }

    void set_cellState(const CellState& state) override;

    KIT_STYLE_PROPERTY(TextFormat, textFormat)
    KIT_STYLE_PROPERTY(std::optional<TextFormat>, disabledTextFormat)
    KIT_STYLE_PROPERTY(std::optional<TextFormat>, selectedTextFormat)
    KIT_STYLE_PROPERTY(double, paddingTop)
    KIT_STYLE_PROPERTY(double, paddingRight)
    KIT_STYLE_PROPERTY(double, paddingBottom)
    KIT_STYLE_PROPERTY(double, paddingLeft)
    KIT_STYLE_PROPERTY(VerticalAlign, verticalAlign)
    void setPadding(double value);

    // The text underneath (tests).
    CellText* cellText() const { return _display; }

protected:
    void update() override;

private:
    const TextFormat& currentTextFormat() const;

    CellText* _display;
    std::any _data;
    bool _wordWrap = false;
    StyleValue<TextFormat> _textFormat;
    StyleValue<std::optional<TextFormat>> _disabledTextFormat;
    StyleValue<std::optional<TextFormat>> _selectedTextFormat;
    StyleValue<double> _paddingTop{0.0};
    StyleValue<double> _paddingRight{0.0};
    StyleValue<double> _paddingBottom{0.0};
    StyleValue<double> _paddingLeft{0.0};
    StyleValue<VerticalAlign> _verticalAlign{VerticalAlign::MIDDLE};
};

} // namespace kit
