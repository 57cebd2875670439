#pragma once

#include <QString>

namespace kit {

// A control whose value is a text the user edits (TextInput, TextArea, ComboBox):
// validators read it from here when no value function is given.
class ITextControl {
public:
    virtual ~ITextControl() = default;
    virtual QString text() const = 0;
};

} // namespace kit
