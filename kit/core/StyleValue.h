#pragma once

#include <utility>

namespace kit {

class Control;

// A style property's value and whether code (rather than a theme) set it. A value set by
// code wins: the theme's later writes are refused until clearStyle_x() releases it.
// Declare one in a control with KIT_STYLE_PROPERTY (see Control.h).
template <typename T>
class StyleValue {
public:
    explicit StyleValue(T initial = T{}) : _value(initial), _initial(std::move(initial)) {}

    const T& get() const { return _value; }
    bool setByCode() const { return _setByCode; }

private:
    friend class Control;
    T _value;
    T _initial;
    bool _setByCode = false;
};

} // namespace kit
