#pragma once

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <vector>

class QWidget;

namespace kit {

class DisplayObject;
class Label;

// The sentence of a field in its error state, told just under the field: a red frame
// alone gives a person on the keyboard no reason, and the hover tool tip needs a pointer.
// A Label of the variant Label::VARIANT_ERROR_TIP in the stage's pop-up layer, so that no
// scroll area cuts it and nothing is drawn over it; it takes no pointer event and is no
// pop-up (it takes no focus and no part in the pop-ups' order). It lies at the field's
// left edge under it, or above it when there is no room below in the area the field is
// seen in (the view of a scroll area); it follows the field as the field or one of its
// containers moves (a scroll, a new layout), and hides while the field is out of sight.
class ErrorTip : public QObject {
    Q_OBJECT
public:
    explicit ErrorTip(DisplayObject* field);
    ~ErrorTip() override;
    ErrorTip(const ErrorTip&) = delete;
    ErrorTip& operator=(const ErrorTip&) = delete;

    // Shows text under the field; an empty text hides the tip.
    void show(const QString& text);
    void hide();
    // The label while it exists (made at the first show).
    Label* label() const { return _label; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    void follow(bool on);
    // Where the field can be seen in the window (the view of the scroll area it lies in);
    // empty while it is out of sight.
    QRectF visibleArea() const;

    DisplayObject* _field;
    QPointer<Label> _label;
    bool _shown = false;
    // The field and its containers, whose moves the tip follows while shown.
    std::vector<QPointer<QWidget>> _followed;
};

} // namespace kit
