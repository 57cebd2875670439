#pragma once

#include "kit/display/DisplayObject.h"
#include "kit/text/TextFormat.h"

#include <functional>
#include <optional>

class QLabel;

namespace kit {

// The text of the kit's controls: a display object that shows plain text, or the kit's
// small HTML subset, in a TextFormat through a hosted QLabel (so selection and links
// behave as the system's do). Controls size it and measure with it; it is not a control
// itself and takes no styles.
//
// Plain text is never interpreted as markup. HTML text keeps only <b> <i> <u> <br/> <p>
// <ul> <li> <font size color face> and <a href>; every other tag is dropped, and a font
// size is in pixels (as the text format's size); a line feed ends a line like <br/>.
// Links show in the text's colour, not underlined unless the text says so.
//
// Pointer: its area counts as drawn, so the control that holds it is hit there; a click
// reaches the QLabel only while it is selectable or shows links.
// A text longer than the kit lays out (MAX_SHOWN_CHARACTERS) is shown cut short with "…";
// text() keeps it whole.
class TextDisplay : public DisplayObject {
    Q_OBJECT
public:
    TextDisplay();

    const QString& text() const { return _text; }
    bool isHtml() const { return _html; }
    void setPlainText(const QString& text);
    void setHtmlText(const QString& html);
    const TextFormat& textFormat() const { return _format; }
    void setTextFormat(const TextFormat& format);
    bool wordWrap() const { return _wordWrap; }
    void setWordWrap(bool value);
    // Lets the user select and copy the text with the mouse (and gives it the focus).
    bool selectable() const { return _selectable; }
    void setSelectable(bool value);
    // With word wrap, plain text and a width: at most this many lines, the last one cut
    // short with an ellipsis (0: as many as the text needs). Words longer than the width
    // then break anywhere.
    int maxLines() const { return _maxLines; }
    void setMaxLines(int value);
    // Whether the last measure cut the text short.
    bool elided() const { return _elided; }
    // Alignment across the lines (top, vertical centre, bottom) within the given height.
    void setVerticalAlignment(Qt::Alignment alignment);
    // Called with the address of a link the user clicked.
    void setLinkHandler(std::function<void(const QString&)> handler) { _onLink = std::move(handler); }

    double displayWidth() const { return _size.width(); }
    double displayHeight() const { return _size.height(); }
    void setSize(double width, double height);
    // The text's size: on one line per paragraph, or wrapped to wrapWidth when word wrap
    // is on and a width is given. Empty text measures one line high and 0 wide.
    QSizeF measure(std::optional<double> wrapWidth = std::nullopt);

    // The QLabel underneath (tests and screenshots).
    QLabel* label() const { return _label; }

    // Selectable text and links make the display the pointer's target (so the QLabel
    // gets the clicks); otherwise the control around it is.
    Hit hitTarget(const QPointF& local) override;
    bool isInteractive() const override;

    // Turns the kit's HTML subset into Qt rich text for a label in format.
    static QString toRichText(const QString& html, const TextFormat& format);

protected:
    QRectF drawnBounds() const override;
    bool drawnHit(const QPointF& point) const override;

private:
    bool interactive() const;
    void applyContent();
    void applyInteraction();
    QSizeF measureAfresh(std::optional<double> wrapWidth);
    QString linesWithin(double width);
    void showPlain(const QString& text);

    QLabel* _label;
    QString _text;
    // _text as far as it is laid out (kit/text/ShownText.h): what the label holds.
    QString _shown;
    bool _html = false;
    TextFormat _format;
    bool _wordWrap = false;
    bool _selectable = false;
    int _maxLines = 0;
    bool _elided = false;
    Qt::Alignment _vertical = Qt::AlignTop;
    QSizeF _size;
    std::function<void(const QString&)> _onLink;
    // The last measure, kept until the text, its format or its wrapping change: a layout
    // pass asks the same question several times (measure, then place; a row of cells twice),
    // and every answer is a full text layout.
    struct Measured {
        std::optional<double> wrapWidth;
        QSizeF size;
    };
    std::optional<Measured> _measured;
};

} // namespace kit
