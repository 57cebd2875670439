#pragma once

#include "kit/core/Control.h"

namespace kit {

// A horizontal bar that fills from the left in proportion to value between minimum and
// maximum (value is kept within them). backgroundSkin is the track, fillSkin the filled
// part, inside the paddings; the control measures at least its track skin's size.
class HProgressBar : public Control {
    Q_OBJECT
public:
    inline static const QString STYLE_CONTEXT = QStringLiteral("HProgressBar");

    explicit HProgressBar(double value = 0, double minimum = 0, double maximum = 1);
    QString styleContext() const override { return STYLE_CONTEXT; }

    double minimum() const { return _minimum; }
    void set_minimum(double value);
    double maximum() const { return _maximum; }
    void set_maximum(double value);
    double value() const { return _value; }
    void set_value(double value);
    // The filled share, 0 to 1.
    double ratio() const;

    // Style property, owned like the background skin.
    DisplayObject* fillSkin() const { return _fillSkin.get(); }
    void set_fillSkin(DisplayObject* skin);
    KIT_STYLE_PROPERTY(double, paddingTop)
    KIT_STYLE_PROPERTY(double, paddingRight)
    KIT_STYLE_PROPERTY(double, paddingBottom)
    KIT_STYLE_PROPERTY(double, paddingLeft)
    void setPadding(double value);

protected:
    void update() override;

private:
    double clamped(double value) const;

    double _minimum;
    double _maximum;
    double _value;
    StyleValue<DisplayObject*> _fillSkin{nullptr};
    QSizeF _fillSkinSize{0, 0};
    StyleValue<double> _paddingTop{0.0};
    StyleValue<double> _paddingRight{0.0};
    StyleValue<double> _paddingBottom{0.0};
    StyleValue<double> _paddingLeft{0.0};
};

} // namespace kit
