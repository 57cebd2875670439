/*
 * Holds one number between two bounds and on a grid of steps, and shows it in a text field between
 * two square buttons. Button triggers, the Up and Down keys, typed text and changed bounds or
 * steps go through set_value, which corrects the number with valid, rewrites the field and
 * dispatches the change. What is typed stays in the field until commitText parses it. update then
 * disables a button whose bound is reached and lays the three parts out in a row.
 */
#include "kit/controls/NumericStepper.h"

#include "kit/controls/Button.h"
#include "kit/controls/TextInput.h"
#include "kit/core/Guarded.h"
#include "kit/events/Keyboard.h"
#include "kit/events/KeyboardEvent.h"

#include <QLineEdit>
#include <algorithm>
#include <cmath>

namespace kit {

NumericStepper::NumericStepper(double value, double minimum, double maximum, Listener onChange)
    : _minimum(minimum), _maximum(maximum), _value(0), _decrement(new Button(QStringLiteral("\u2212"))),
      _increment(new Button(QStringLiteral("+")))
{
    // Stored directly, since set_value would dispatch a change; valid needs the bounds and the
    // default step, which are set by now.
    _value = valid(value);
    _decrement->set_variant(CHILD_VARIANT_DECREMENT_BUTTON);
    _increment->set_variant(CHILD_VARIANT_INCREMENT_BUTTON);
    for (Button* button : {_decrement, _increment}) {
        button->set_focusEnabled(false);
        addRawChild(button, RawLayer::Above);
    }
    _decrement->addEventListener(Button::TRIGGER, [this](Event&) { set_value(_value - _step); });
    _increment->addEventListener(Button::TRIGGER, [this](Event&) { set_value(_value + _step); });
    createTextInput();
    if (onChange)
        addEventListener(Event::CHANGE, std::move(onChange));
}

NumericStepper::~NumericStepper() = default;

// Corrects in a fixed order: a value that is not finite becomes the lower bound, then it snaps to
// the grid, then it is clamped.
double NumericStepper::valid(double value) const
{
    // The bounds may be given in either order, but the grid still counts from _minimum.
    const double low = std::min(_minimum, _maximum);
    const double high = std::max(_minimum, _maximum);
    if (!std::isfinite(value))
        value = low;
    if (_step > 0) {
        // With minimum 0 and step 0.25, 0.6 is 2.4 steps, rounds to 2 and becomes 0.5.
        value = _minimum + std::round((value - _minimum) / _step) * _step;
        // Steps like 0.1 are not exact in binary; keep the decimals a person typed.
        value = std::round(value * 1e9) / 1e9;
    }
    return std::clamp(value, low, high);
}

void NumericStepper::set_minimum(double value)
{
    if (value == _minimum)
        return;
    _minimum = value;
    // The grid starts at the minimum, so even a value still in range can move and dispatch a
    // change.
    set_value(_value);
    // Needed even when the value stays: whether a button is enabled depends on the bounds.
    setInvalid(InvalidationFlag::DATA);
}

void NumericStepper::set_maximum(double value)
{
    if (value == _maximum)
        return;
    _maximum = value;
    set_value(_value);
    setInvalid(InvalidationFlag::DATA);
}

void NumericStepper::set_step(double value)
{
    // Written as a negation so that NaN is refused along with zero and negative steps.
    if (value == _step || !(value > 0))
        return;
    _step = value;
    // With minimum 0, going from step 0.01 to 0.25 moves 0.37 to 0.25.
    set_value(_value);
}

void NumericStepper::set_value(double value)
{
    value = valid(value);
    if (value == _value) {
        showValue(); // typed text that came to the same value shows it again
        return;
    }
    _value = value;
    showValue();
    setInvalid(InvalidationFlag::DATA);
    // Last, so that listeners find the new value both here and in the field.
    dispatchEvent(Event::CHANGE);
}

void NumericStepper::showValue()
{
    if (_input)
        _input->set_text(QString::number(_value, 'g', 12));
}

void NumericStepper::set_textInputFactory(TextInputFactory factory)
{
    _textInputFactory = std::move(factory);
    createTextInput();
}

void NumericStepper::createTextInput()
{
    if (_input) {
        removeRawChild(_input);
        // Deleted later because the old field may be in the middle of handling an event.
        _input->deleteLater();
    }
    _input = _textInputFactory ? _textInputFactory() : nullptr;
    if (!_input)
        _input = new TextInput;
    // A variant chosen by the factory is kept.
    if (_input->variant().isEmpty())
        _input->set_variant(CHILD_VARIANT_TEXT_INPUT);
    _input->set_enabled(enabled());
    addRawChild(_input, RawLayer::Above);
    _input->addEventListener(KeyboardEvent::KEY_DOWN, [this](Event& e) {
        const auto* key = e.as<KeyboardEvent>();
        if (key && key->keyCode() == Keyboard::UP)
            set_value(_value + _step);
        else if (key && key->keyCode() == Keyboard::DOWN)
            set_value(_value - _step);
    });
    // Enter, or the focus leaving the field.
    connect(_input->lineEdit(), &QLineEdit::editingFinished, this, [this] { guarded([&] { commitText(); }); });
    showValue();
    setInvalid(InvalidationFlag::LAYOUT);
}

void NumericStepper::commitText()
{
    bool ok = false;
    const double typed = _input->text().trimmed().toDouble(&ok);
    if (ok)
        set_value(typed);
    else
        showValue();
}

void NumericStepper::set_enabled(bool value)
{
    Control::set_enabled(value);
    _input->set_enabled(value);
    // Being enabled is not enough for a button: at value 1 in 0 to 1 the increment button stays
    // disabled.
    _decrement->set_enabled(value && _value > std::min(_minimum, _maximum));
    _increment->set_enabled(value && _value < std::max(_minimum, _maximum));
}

void NumericStepper::update()
{
    _decrement->set_enabled(enabled() && _value > std::min(_minimum, _maximum));
    _increment->set_enabled(enabled() && _value < std::max(_minimum, _maximum));
    // The parts are validated first because the row takes the height of the tallest.
    _input->validateNow();
    _decrement->validateNow();
    _increment->validateNow();
    const double rowHeight = std::max({_input->height(), _decrement->height(), _increment->height(), minHeight()});
    // Square buttons as high as the row.
    for (Button* button : {_decrement, _increment}) {
        if (button->height() != rowHeight || button->width() != rowHeight)
            button->setSize(rowHeight, rowHeight);
    }
    if (_input->height() != rowHeight)
        _input->set_height(rowHeight);
    // A fixed width of 200 with rows 30 high leaves 140 for the field; without a fixed width the
    // field gets at least 90.
    const double inputWidth = explicitWidth() ? std::max(0.0, *explicitWidth() - 2 * rowHeight)
                                              : std::max(_input->width(), 3 * rowHeight);
    if (_input->width() != inputWidth)
        _input->set_width(inputWidth);
    saveMeasurements(inputWidth + 2 * rowHeight, rowHeight);
    _decrement->setPosition(0, 0);
    _input->setPosition(rowHeight, 0);
    _increment->setPosition(rowHeight + inputWidth, 0);
    Control::update();
}

} // namespace kit
