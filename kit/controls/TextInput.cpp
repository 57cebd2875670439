/*
 * Wraps a QLineEdit as a one-line field with optional views at its left and right. Each change of
 * text, typed or set by code, comes back through the editor's textChanged signal, which records it
 * in _lastText, adjusts the font and dispatches CHANGE. When a restrict string is set,
 * InsertionFilter compares the edited text with _lastText to find what was inserted, so _lastText
 * must hold the text from before the edit until validation is over. update() then applies formats,
 * measures, and places skin, views and editor.
 */
#include "kit/controls/TextInput.h"

#include "kit/controls/RestrictFilter.h"
#include "kit/controls/WidgetHost.h"
#include "kit/core/Guarded.h"
#include "kit/display/Sprite.h"

#include <QFontMetricsF>
#include <QLineEdit>
#include <QValidator>
#include <algorithm>
#include <cmath>

namespace kit {
namespace {

// Filters only what an edit inserts, so text set by code keeps whatever it holds.
class InsertionFilter : public QValidator {
public:
    InsertionFilter(QObject* parent, const QString& restrict, const QString& previous)
        : QValidator(parent), _filter(restrict), _previous(previous)
    {
    }

    // Finds the inserted part as what lies between the common start and the common end of the old
    // and new text. With a filter that keeps digits, "12" edited to "1a32" has one common
    // character at each end and "a3" inserted; "3" is kept, the input becomes "132" and the caret
    // moves from 3 to 2.
    State validate(QString& input, int& pos) const override
    {
        const QString& before = _previous;
        qsizetype prefix = 0;
        while (prefix < before.size() && prefix < input.size() && before[prefix] == input[prefix])
            ++prefix;
        qsizetype suffix = 0;
        // The suffix may use only what the prefix left over, or repeated characters would count
        // twice: from "aa" to "aaa" the prefix takes 2, the suffix 0, and one "a" is the
        // insertion.
        while (suffix < before.size() - prefix && suffix < input.size() - prefix &&
               before[before.size() - 1 - suffix] == input[input.size() - 1 - suffix])
            ++suffix;
        const QString inserted = input.mid(prefix, input.size() - prefix - suffix);
        const QString kept = _filter.filter(inserted);
        if (kept.size() != inserted.size()) {
            input = input.left(prefix) + kept + input.right(suffix);
            pos = static_cast<int>(std::clamp<qsizetype>(pos - (inserted.size() - kept.size()), 0, input.size()));
        }
        // The input is corrected, not refused, so the rest of an edit survives; QLineEdit also
        // holds back returnPressed while a validator does not accept the text.
        return Acceptable;
    }

private:
    RestrictFilter _filter;
    // A reference, not a copy: each validation sees the current _lastText of the field, which must
    // not move or be replaced by another string object.
    const QString& _previous;
};

} // namespace

TextInput::TextInput(const QString& text, const QString& prompt, Listener onChange)
    : TextFieldBase(new QLineEdit, prompt), _edit(static_cast<QLineEdit*>(editor())), _overlay(new Sprite),
      _lastText(text)
{
    _edit->setFrame(false);
    _edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette palette = _edit->palette();
    // The editor's own background is made transparent so that the skin behind it shows.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Base, Qt::transparent);
    _edit->setPalette(palette);
    // Set before textChanged is connected, so the initial text dispatches no CHANGE.
    _edit->setText(text);
    _edit->setPlaceholderText(prompt);
    addRawChild(_overlay, RawLayer::Above);
    if (onChange)
        addEventListener(Event::CHANGE, std::move(onChange));
    connect(_edit, &QLineEdit::textChanged, this, [this](const QString& value) {
        // Recorded before the listeners run, so that a listener that changes the text again starts
        // from the right value.
        _lastText = value;
        guarded([&] {
            applyFont();
            setInvalid(InvalidationFlag::DATA);
            dispatchEvent(Event::CHANGE);
        });
    });
    connect(_edit, &QLineEdit::returnPressed, this, [this] { guarded([&] { dispatchEvent(ENTER); }); });
}

bool TextInput::editorEmpty() const
{
    return _edit->text().isEmpty();
}

QString TextInput::text() const
{
    return _edit->text();
}

void TextInput::set_text(const QString& value)
{
    if (value == _edit->text())
        return;
    // The restrict filter compares each change with _lastText: text from code is no edit.
    _lastText = value;
    // The validator now finds both texts equal, sees nothing inserted and leaves the value whole.
    // textChanged then dispatches CHANGE as it does for typing.
    _edit->setText(value);
}

void TextInput::set_prompt(const QString& value)
{
    if (value == _prompt)
        return;
    _prompt = value;
    _edit->setPlaceholderText(value);
    applyFont();
    setInvalid(InvalidationFlag::DATA);
}

void TextInput::set_restrict(const QString& value)
{
    if (value == _restrict)
        return;
    _restrict = value;
    // setValidator() does not delete the validator it replaces. An empty restrict leaves the field
    // without one, and text already in it is not filtered.
    delete _edit->validator();
    _edit->setValidator(value.isEmpty() ? nullptr : new InsertionFilter(_edit, value, _lastText));
}

void TextInput::set_editable(bool value)
{
    if (value == _editable)
        return;
    _editable = value;
    _edit->setReadOnly(!value);
    setInvalid(InvalidationFlag::STATE);
}

void TextInput::set_leftView(DisplayObject* view)
{
    setView(_leftView, view);
}

void TextInput::set_rightView(DisplayObject* view)
{
    setView(_rightView, view);
}

// The field owns its views: a replaced one is deleted, so callers must not keep using it.
// deleteLater() lets it finish an event it may be handling. A null view empties the slot.
void TextInput::setView(DisplayObject*& slot, DisplayObject* view)
{
    if (view == slot)
        return;
    if (slot) {
        removeRawChild(slot);
        slot->deleteLater();
    }
    slot = view;
    if (view)
        addRawChild(view, RawLayer::Above);
    setInvalid(InvalidationFlag::LAYOUT);
}

int TextInput::caretIndex() const
{
    return _edit->cursorPosition();
}

int TextInput::selectionBeginIndex() const
{
    // Without a selection both ends are the caret, so begin and end are equal.
    return _edit->hasSelectedText() ? _edit->selectionStart() : _edit->cursorPosition();
}

int TextInput::selectionEndIndex() const
{
    return _edit->hasSelectedText() ? _edit->selectionEnd() : _edit->cursorPosition();
}

void TextInput::selectRange(int anchorIndex, int activeIndex)
{
    // QLineEdit takes a start and a length, and a negative length selects backwards:
    // selectRange(5, 2) passes 5 and -3, selects from 2 to 5 and leaves the caret at 2.
    _edit->setSelection(anchorIndex, activeIndex - anchorIndex);
}

void TextInput::selectAll()
{
    _edit->selectAll();
}

void TextInput::update()
{
    // Comes before the measuring below, so that the editor's fonts and the measured ones follow
    // the same state.
    if (isInvalid(InvalidationFlag::STYLES) || isInvalid(InvalidationFlag::STATE)) {
        applyFormats();
        _edit->setAlignment(stateTextFormat().toAlignment() | Qt::AlignVCenter);
    }
    if (isInvalid(InvalidationFlag::FOCUS))
        applyFocusPolicy();
    const QSizeF skin = showCurrentSkin();

    // Measured in both the text's and the prompt's fonts, so that the size does not jump
    // when the first character replaces the prompt.
    const TextFormat& format = stateTextFormat();
    const QFontMetricsF metrics(format.toQFont());
    const QFontMetricsF promptMetrics(promptTextFormat() ? promptTextFormat()->toQFont() : format.toQFont());
    const double lineHeight = std::ceil(std::max(metrics.height(), promptMetrics.height()));
    // QLineEdit keeps a small margin of its own on each side of the text.
    const double textWidth = std::ceil(std::max({metrics.horizontalAdvance(_edit->text()),
                                                 promptMetrics.horizontalAdvance(_prompt),
                                                 5 * metrics.averageCharWidth()})) + 4;
    // A control is validated first so that its size is up to date. A missing or hidden view counts
    // as 0 by 0 and, through leftRoom and rightRoom, takes no gap either.
    const auto viewSize = [](DisplayObject* view) {
        if (auto* control = qobject_cast<Control*>(view))
            control->validateNow();
        return view && view->visible() ? QSizeF(view->width(), view->height()) : QSizeF(0, 0);
    };
    const QSizeF left = viewSize(_leftView);
    const QSizeF right = viewSize(_rightView);
    const double leftRoom = left.isEmpty() ? 0 : left.width() + gap();
    const double rightRoom = right.isEmpty() ? 0 : right.width() + gap();
    saveMeasurements(
        std::max(skin.width(), paddingLeft() + leftRoom + textWidth + rightRoom + paddingRight()),
        std::max(skin.height(), paddingTop() + std::max({lineHeight, left.height(), right.height()}) + paddingBottom()));
    layoutCurrentSkin();

    const double innerTop = paddingTop();
    const double innerHeight = std::max(0.0, height() - paddingTop() - paddingBottom());
    // Views are centred in the height between the paddings and rounded to whole pixels: with a top
    // of 4, an inner height of 22 and a view 16 high, y is 7.
    if (_leftView)
        _leftView->setPosition(paddingLeft(), std::round(innerTop + (innerHeight - left.height()) / 2));
    if (_rightView)
        _rightView->setPosition(width() - paddingRight() - right.width(),
                                std::round(innerTop + (innerHeight - right.height()) / 2));
    // The editor gets what the paddings and views leave. With paddings of 8, a left view 16 wide,
    // a gap of 4 and a width of 200, it starts at 28 and is 164 wide; a field too narrow gives it
    // 0, not a negative width.
    const double editLeft = paddingLeft() + leftRoom;
    const double editWidth = std::max(0.0, width() - editLeft - rightRoom - paddingRight());
    host()->setPosition(editLeft, innerTop);
    host()->setSize(editWidth, innerHeight);
    Control::update();
}

DisplayObject::Hit TextInput::hitTarget(const QPointF& local)
{
    // The padding around the text belongs to the field, too.
    return hitWholeBox(local);
}

} // namespace kit
