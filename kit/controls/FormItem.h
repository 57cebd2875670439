#pragma once

#include "kit/controls/RelativePosition.h"
#include "kit/core/Control.h"
#include "kit/layout/HorizontalAlign.h"
#include "kit/text/TextFormat.h"

#include <optional>

namespace kit {

class TextDisplay;

// A labelled row of a form: a text (above the content, or to its left) with the
// required marker (requiredSkin) after it while required is on, and a content control.
// horizontalAlign places the content across the item: JUSTIFY stretches it to the width
// left to it. Disabling the item disables its content.
//
// The item owns its content while it holds it; a replaced content is taken out and
// handed back to the caller. It owns its required marker like a skin.
class FormItem : public Control {
    Q_OBJECT
public:
    inline static const QString STYLE_CONTEXT = QStringLiteral("FormItem");

    explicit FormItem(const QString& text = {}, DisplayObject* content = nullptr, bool required = false);
    ~FormItem() override;
    QString styleContext() const override { return STYLE_CONTEXT; }

    const QString& text() const { return _text; }
    void set_text(const QString& value);
    DisplayObject* content() const { return _content; }
    void set_content(DisplayObject* content);
    bool required() const { return _required; }
    void set_required(bool value);
    bool wordWrap() const { return _wordWrap; }
    void set_wordWrap(bool value);

    // Style property, owned like a skin.
    DisplayObject* requiredSkin() const { return _requiredSkin.get(); }
    void set_requiredSkin(DisplayObject* skin);
    KIT_STYLE_PROPERTY(TextFormat, textFormat)
    KIT_STYLE_PROPERTY(std::optional<TextFormat>, disabledTextFormat)
    // TOP or LEFT (the others count as TOP).
    KIT_STYLE_PROPERTY(RelativePosition, textPosition)
    KIT_STYLE_PROPERTY(HorizontalAlign, horizontalAlign)
    KIT_STYLE_PROPERTY(double, paddingTop)
    KIT_STYLE_PROPERTY(double, paddingRight)
    KIT_STYLE_PROPERTY(double, paddingBottom)
    KIT_STYLE_PROPERTY(double, paddingLeft)
    // Between the text and the content.
    KIT_STYLE_PROPERTY(double, gap)
    void setPadding(double value);

    void set_enabled(bool value) override;
    TextDisplay* textDisplay() const { return _display; }

protected:
    void update() override;

private:
    QSizeF contentSize() const;
    QSizeF markerSize() const;

    QString _text;
    TextDisplay* _display;
    DisplayObject* _content = nullptr;
    ListenerId _contentListener;
    bool _required = false;
    bool _wordWrap = false;
    StyleValue<DisplayObject*> _requiredSkin{nullptr};
    StyleValue<TextFormat> _textFormat;
    StyleValue<std::optional<TextFormat>> _disabledTextFormat;
    StyleValue<RelativePosition> _textPosition{RelativePosition::TOP};
    StyleValue<HorizontalAlign> _horizontalAlign{HorizontalAlign::LEFT};
    StyleValue<double> _paddingTop{0.0};
    StyleValue<double> _paddingRight{0.0};
    StyleValue<double> _paddingBottom{0.0};
    StyleValue<double> _paddingLeft{0.0};
    StyleValue<double> _gap{0.0};
};

} // namespace kit
