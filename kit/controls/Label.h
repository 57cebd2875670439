#pragma once

#include "kit/core/Control.h"
#include "kit/layout/VerticalAlign.h"
#include "kit/text/TextFormat.h"

#include <optional>

namespace kit {

class TextDisplay;

// Shows text. text is plain text and is never read as markup (titles from a web service,
// a user's name); htmlText takes the kit's small HTML subset (see TextDisplay), with font
// sizes in pixels. A link "event:xyz" dispatches a TextEvent "link" carrying "xyz"; any
// other link is opened with the system's handler (System::openURL) and dispatches
// nothing.
//
// Size: one line per paragraph unless wordWrap is on and the width is set (or limited by
// maxWidth); the paddings surround the text. A selectable label lets the user select and
// copy its text; a label that is not selectable never takes the focus.
class Label : public Control {
    Q_OBJECT
public:
    inline static const QString STYLE_CONTEXT = QStringLiteral("Label");
    // The default look's larger heading and smaller, quieter detail text.
    inline static const QString VARIANT_HEADING = QStringLiteral("heading");
    inline static const QString VARIANT_DETAIL = QStringLiteral("detail");
    // The sentence of a field in its error state, under the field (ErrorTip).
    inline static const QString VARIANT_ERROR_TIP = QStringLiteral("errorTip");

    explicit Label(const QString& text = {});
    ~Label() override;
    QString styleContext() const override { return STYLE_CONTEXT; }

    // The plain text; also the text of htmlText without its tags.
    QString text() const;
    void set_text(const QString& value);
    // The HTML text last set, or an empty text while the label shows plain text.
    QString htmlText() const;
    void set_htmlText(const QString& value);
    bool wordWrap() const { return _wordWrap; }
    void set_wordWrap(bool value);
    bool selectable() const { return _selectable; }
    void set_selectable(bool value);
    // With wordWrap and a width: at most this many lines, the last cut short with an
    // ellipsis (0, the default: every line the text needs). text() stays whole.
    int maxLines() const;
    void set_maxLines(int value);

    KIT_STYLE_PROPERTY(TextFormat, textFormat)
    // Used while the label is disabled (textFormat when unset).
    KIT_STYLE_PROPERTY(std::optional<TextFormat>, disabledTextFormat)
    KIT_STYLE_PROPERTY(double, paddingTop)
    KIT_STYLE_PROPERTY(double, paddingRight)
    KIT_STYLE_PROPERTY(double, paddingBottom)
    KIT_STYLE_PROPERTY(double, paddingLeft)
    // Where the text sits when the label is higher than it.
    KIT_STYLE_PROPERTY(VerticalAlign, verticalAlign)
    void setPadding(double value);

    // The text display underneath (tests).
    TextDisplay* textDisplay() const { return _display; }

protected:
    void update() override;

private:
    void onLink(const QString& link);

    TextDisplay* _display;
    bool _wordWrap = false;
    bool _selectable = false;
    StyleValue<TextFormat> _textFormat;
    StyleValue<std::optional<TextFormat>> _disabledTextFormat;
    StyleValue<double> _paddingTop{0.0};
    StyleValue<double> _paddingRight{0.0};
    StyleValue<double> _paddingBottom{0.0};
    StyleValue<double> _paddingLeft{0.0};
    StyleValue<VerticalAlign> _verticalAlign{VerticalAlign::TOP};
};

} // namespace kit
