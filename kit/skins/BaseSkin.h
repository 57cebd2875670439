#pragma once

#include "kit/skins/FillStyle.h"
#include "kit/skins/LineStyle.h"
#include "kit/skins/ProgrammaticSkin.h"

#include <QHash>
#include <optional>

namespace kit {

// A skin drawn as a filled and bordered shape (the subclasses give the shape), with a
// fill and a border per state of its control.
//
// The fill shown is the first of: the fill set for the current state (setFillForState),
// disabledFill while the control is disabled, selectedFill while it is a selected
// IToggle, and fill. The border is chosen the same way. Every setter redraws at once.
class BaseSkin : public ProgrammaticSkin {
    Q_OBJECT
public:
    const FillStyle& fill() const { return _fill; }
    void set_fill(const FillStyle& value);
    const LineStyle& border() const { return _border; }
    void set_border(const LineStyle& value);
    // Unset (std::nullopt) means "use fill" / "use border".
    const std::optional<FillStyle>& disabledFill() const { return _disabledFill; }
    void set_disabledFill(const std::optional<FillStyle>& value);
    const std::optional<LineStyle>& disabledBorder() const { return _disabledBorder; }
    void set_disabledBorder(const std::optional<LineStyle>& value);
    const std::optional<FillStyle>& selectedFill() const { return _selectedFill; }
    void set_selectedFill(const std::optional<FillStyle>& value);
    const std::optional<LineStyle>& selectedBorder() const { return _selectedBorder; }
    void set_selectedBorder(const std::optional<LineStyle>& value);

    // A fill or border for one state of the control (see IStateContext); std::nullopt
    // removes it.
    void setFillForState(const QString& state, const std::optional<FillStyle>& fill);
    std::optional<FillStyle> getFillForState(const QString& state) const;
    void setBorderForState(const QString& state, const std::optional<LineStyle>& border);
    std::optional<LineStyle> getBorderForState(const QString& state) const;

    // What the skin shows now.
    FillStyle currentFill() const;
    LineStyle currentBorder() const;

protected:
    BaseSkin(const FillStyle& fill, const LineStyle& border);

    void draw() override;
    // Draws the shape into graphics() (cleared already) for width() by height().
    virtual void drawShape(const FillStyle& fill, const LineStyle& border) = 0;

private:
    FillStyle _fill;
    LineStyle _border;
    std::optional<FillStyle> _disabledFill;
    std::optional<LineStyle> _disabledBorder;
    std::optional<FillStyle> _selectedFill;
    std::optional<LineStyle> _selectedBorder;
    QHash<QString, FillStyle> _stateFills;
    QHash<QString, LineStyle> _stateBorders;
};

} // namespace kit
