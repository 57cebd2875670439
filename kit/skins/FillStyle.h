#pragma once

#include "kit/display/Graphics.h"

#include <QtGlobal>
#include <optional>
#include <vector>

namespace kit {

// How a skin fills its shape: nothing, one colour, or a gradient. A value type; make one
// with None(), SolidColor() or Gradient().
//
// A gradient given an angle spans the shape it fills (0 runs left to right, pi/2 top to
// bottom, in radians); one given a GradientBox uses that box as it stands.
class FillStyle {
public:
    enum class Kind { None, SolidColor, Gradient };

    // Draws no fill.
    FillStyle() = default;
    static FillStyle None() { return {}; }
    static FillStyle SolidColor(quint32 color, double alpha = 1.0);
    // colors, alphas and ratios (0-255) pair up; the shortest of them counts.
    static FillStyle Gradient(GradientType type, std::vector<quint32> colors, std::vector<double> alphas,
                              std::vector<int> ratios, double radians = 0);
    static FillStyle Gradient(GradientType type, std::vector<quint32> colors, std::vector<double> alphas,
                              std::vector<int> ratios, const GradientBox& box);

    Kind kind() const { return _kind; }
    bool isNone() const { return _kind == Kind::None; }
    quint32 color() const { return _color; }
    double alpha() const { return _alpha; }
    GradientType gradientType() const { return _type; }
    const std::vector<quint32>& colors() const { return _colors; }
    const std::vector<double>& alphas() const { return _alphas; }
    const std::vector<int>& ratios() const { return _ratios; }
    double radians() const { return _radians; }
    const std::optional<GradientBox>& box() const { return _box; }

    // Begins this fill on graphics for a shape covering bounds; false (and nothing begun)
    // for None.
    bool beginFill(Graphics& graphics, const QRectF& bounds) const;

    bool operator==(const FillStyle& other) const;

private:
    Kind _kind = Kind::None;
    quint32 _color = 0;
    double _alpha = 1.0;
    GradientType _type = GradientType::Linear;
    std::vector<quint32> _colors;
    std::vector<double> _alphas;
    std::vector<int> _ratios;
    double _radians = 0;
    std::optional<GradientBox> _box;
};

} // namespace kit
