#pragma once

#include "kit/core/Control.h"

#include <functional>

namespace kit {

class Button;
class TextInput;

// A number field with a decrement button before and an increment button after it. value
// stays within minimum and maximum and on the steps from minimum; the buttons and the Up
// and Down keys move it by step; a typed number counts on Enter or when the field loses
// the focus (text that is no number brings the value back). "change" after every change
// of value.
//
// The text input comes from textInputFactory (say, one with restrict "0-9"), else a
// TextInput with CHILD_VARIANT_TEXT_INPUT.
class NumericStepper : public Control {
    Q_OBJECT
public:
    inline static const QString STYLE_CONTEXT = QStringLiteral("NumericStepper");
    inline static const QString CHILD_VARIANT_TEXT_INPUT = QStringLiteral("numericStepper_textInput");
    inline static const QString CHILD_VARIANT_DECREMENT_BUTTON = QStringLiteral("numericStepper_decrementButton");
    inline static const QString CHILD_VARIANT_INCREMENT_BUTTON = QStringLiteral("numericStepper_incrementButton");

    using TextInputFactory = std::function<TextInput*()>;

    explicit NumericStepper(double value = 0, double minimum = 0, double maximum = 1, Listener onChange = {});
    ~NumericStepper() override;
    QString styleContext() const override { return STYLE_CONTEXT; }

    double minimum() const { return _minimum; }
    void set_minimum(double value);
    double maximum() const { return _maximum; }
    void set_maximum(double value);
    // Positive; the value snaps to minimum + n * step.
    double step() const { return _step; }
    void set_step(double value);
    double value() const { return _value; }
    void set_value(double value);

    const TextInputFactory& textInputFactory() const { return _textInputFactory; }
    void set_textInputFactory(TextInputFactory factory);

    TextInput* textInput() const { return _input; }
    Button* decrementButton() const { return _decrement; }
    Button* incrementButton() const { return _increment; }

    void set_enabled(bool value) override;

protected:
    void update() override;

private:
    void createTextInput();
    double valid(double value) const;
    void commitText();
    void showValue();

    double _minimum;
    double _maximum;
    double _step = 0.01;
    double _value;
    TextInputFactory _textInputFactory;
    TextInput* _input = nullptr;
    Button* _decrement;
    Button* _increment;
};

} // namespace kit
