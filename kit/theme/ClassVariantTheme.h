#pragma once

#include <QHash>
#include <QString>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

namespace kit {

class Control;

// Styles a control: sets the properties it names (through the control's style setters,
// which refuse what code already set). Takes the control as kit::Control&; the typed
// registration below downcasts for you.
using StyleFunction = std::function<void(Control&)>;

// A table of style functions keyed by style context (a control class name, see
// Control::styleContext) and variant (empty for "no variant").
class ClassVariantTheme {
public:
    struct Key {
        QString styleContext;
        QString variant;
        bool operator==(const Key&) const = default;
    };

    ClassVariantTheme() = default;
    virtual ~ClassVariantTheme() = default;
    ClassVariantTheme(const ClassVariantTheme&) = delete;
    ClassVariantTheme& operator=(const ClassVariantTheme&) = delete;

    // Registers fn; a later registration for the same key replaces it in place; a null fn
    // removes the entry.
    void setStyleFunction(const QString& styleContext, const QString& variant, StyleFunction fn);
    // Typed form: setStyleFunction<Label>("variant", [](Label& label) {...}). The class
    // names its style context in STYLE_CONTEXT; a control of another class raises
    // std::bad_cast when styled.
    template <typename C, typename F>
    void setStyleFunction(const QString& variant, F fn)
    {
        setStyleFunction(C::STYLE_CONTEXT, variant,
                         [fn = std::move(fn)](Control& control) { fn(dynamic_cast<C&>(control)); });
    }
    // Null when nothing is registered for exactly this key.
    StyleFunction getStyleFunction(const QString& styleContext, const QString& variant) const;
    // The registered keys in registration order.
    std::vector<Key> entries() const { return _order; }
    // Called when the theme stops being installed.
    virtual void dispose() {}
    // The colour of the ring around the control that has the keyboard focus; none leaves
    // it to the fallback theme.
    virtual std::optional<quint32> focusRingColor() const { return std::nullopt; }
    // The colour of the line around a list's current row while the list has the keyboard
    // focus: it must stand out at 3:1 from the rows and their selection band. None leaves
    // it to the fallback theme, and then to the focus ring's colour.
    virtual std::optional<quint32> currentRowColor() const { return std::nullopt; }

private:
    struct KeyHash {
        size_t operator()(const Key& key) const { return qHash(key.styleContext) ^ (qHash(key.variant) << 1); }
    };
    std::vector<Key> _order;
    std::unordered_map<Key, StyleFunction, KeyHash> _functions;
};

} // namespace kit
