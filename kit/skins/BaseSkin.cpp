/*
 * Chooses the fill and border a skin shows now and hands them to the subclass for drawing. Each
 * setter stores its value and calls redraw() only if something changed; redraw() leads to draw(),
 * which clears the graphics and passes currentFill() and currentBorder() to drawShape(). Both
 * choices go through pick(), so fill and border follow the same order of precedence but are
 * decided independently of each other.
 */
#include "kit/skins/BaseSkin.h"

namespace kit {
namespace {

// Stores value and tells whether it differed, so that setting an equal style again costs no
// redraw.
template <typename T>
bool assign(T& field, const T& value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

template <typename Style>
void setForState(QHash<QString, Style>& table, const QString& state, const std::optional<Style>& value, bool& changed)
{
    const auto it = table.constFind(state);
    if (!value) {
        // Must be worked out before remove(), which takes the entry away and leaves the iterator
        // unusable. Removing a state that has no entry reports no change.
        changed = it != table.constEnd();
        table.remove(state);
        return;
    }
    // Compared before insert() overwrites the old style. Setting the same fill twice for a state
    // gives true the first time and false the second.
    changed = it == table.constEnd() || !(*it == *value);
    table.insert(state, *value);
}

// The state's own style, then the disabled one, then the selected one, then the default.
template <typename Style>
Style pick(const QHash<QString, Style>& table, const QString& state, bool enabled, bool selected,
           const std::optional<Style>& disabled, const std::optional<Style>& chosen, const Style& fallback)
{
    // A state's own entry wins even while the control is disabled or selected. An entry stored
    // under an empty state name is not used here.
    if (!state.isEmpty()) {
        const auto it = table.constFind(state);
        if (it != table.constEnd())
            return *it;
    }
    // A disabled and selected control takes the disabled style; if that is unset, it goes on to
    // the selected one.
    if (!enabled && disabled)
        return *disabled;
    if (selected && chosen)
        return *chosen;
    return fallback;
}

} // namespace

// Does not redraw, because drawShape() is still pure virtual while this constructor runs; the
// constructors of the concrete skins do it.
BaseSkin::BaseSkin(const FillStyle& fill, const LineStyle& border) : _fill(fill), _border(border) {}

void BaseSkin::set_fill(const FillStyle& value)
{
    if (assign(_fill, value))
        redraw();
}

void BaseSkin::set_border(const LineStyle& value)
{
    if (assign(_border, value))
        redraw();
}

void BaseSkin::set_disabledFill(const std::optional<FillStyle>& value)
{
    if (assign(_disabledFill, value))
        redraw();
}

void BaseSkin::set_disabledBorder(const std::optional<LineStyle>& value)
{
    if (assign(_disabledBorder, value))
        redraw();
}

void BaseSkin::set_selectedFill(const std::optional<FillStyle>& value)
{
    if (assign(_selectedFill, value))
        redraw();
}

void BaseSkin::set_selectedBorder(const std::optional<LineStyle>& value)
{
    if (assign(_selectedBorder, value))
        redraw();
}

void BaseSkin::setFillForState(const QString& state, const std::optional<FillStyle>& fill)
{
    bool changed = false;
    setForState(_stateFills, state, fill, changed);
    if (changed)
        redraw();
}

std::optional<FillStyle> BaseSkin::getFillForState(const QString& state) const
{
    const auto it = _stateFills.constFind(state);
    return it == _stateFills.constEnd() ? std::nullopt : std::optional<FillStyle>(*it);
}

void BaseSkin::setBorderForState(const QString& state, const std::optional<LineStyle>& border)
{
    bool changed = false;
    setForState(_stateBorders, state, border, changed);
    if (changed)
        redraw();
}

std::optional<LineStyle> BaseSkin::getBorderForState(const QString& state) const
{
    const auto it = _stateBorders.constFind(state);
    return it == _stateBorders.constEnd() ? std::nullopt : std::optional<LineStyle>(*it);
}

FillStyle BaseSkin::currentFill() const
{
    return pick(_stateFills, currentState(), contextEnabled(), contextSelected(), _disabledFill, _selectedFill,
                _fill);
}

LineStyle BaseSkin::currentBorder() const
{
    return pick(_stateBorders, currentState(), contextEnabled(), contextSelected(), _disabledBorder,
                _selectedBorder, _border);
}

void BaseSkin::draw()
{
    // Cleared before the size test, so a skin shrunk to zero width or height loses its old shape.
    graphics().clear();
    if (width() <= 0 || height() <= 0)
        return;
    drawShape(currentFill(), currentBorder());
}

} // namespace kit
