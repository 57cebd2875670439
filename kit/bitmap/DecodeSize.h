#pragma once

#include <QSize>

namespace kit {

// The size a picture is needed at. A picture larger than that is reduced while it is
// decoded (a JPEG then decodes in a fraction of the memory its full size takes); a smaller
// one keeps its own size, as nothing is ever enlarged. Proportions are kept.
class DecodeSize {
public:
    // The picture's own size.
    DecodeSize() = default;
    // Within box: neither side larger than box's.
    static DecodeSize within(QSize box) { return {Fit::Within, box}; }
    // Covering box: both sides at least box's (the shorter side reaches it), for a picture
    // that is cut to box afterwards.
    static DecodeSize covering(QSize box) { return {Fit::Covering, box}; }
    // Within box scaled by the screen's pixel ratio: what a view of that size shows sharply.
    static DecodeSize forView(double width, double height, double pixelRatio);

    // The size to decode a picture of the given size at; each side at least 1 pixel, a
    // side that scaling makes fractional rounded half up.
    QSize scaled(QSize original) const;
    bool isOriginal() const { return _fit == Fit::Original; }

private:
    enum class Fit { Original, Within, Covering };
    DecodeSize(Fit fit, QSize box) : _fit(fit), _box(box) {}

    Fit _fit = Fit::Original;
    QSize _box;
};

} // namespace kit
