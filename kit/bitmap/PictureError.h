#pragma once

#include <QString>
#include <stdexcept>

namespace kit {

// Bytes that give no picture, with why, so that a screen can say it in its own words.
class PictureError : public std::invalid_argument {
public:
    enum class Kind {
        NotAPicture, // no PNG, JPEG, BMP or GIF
        Damaged,     // one of those, but cut short or corrupt
        TooLarge,    // more pixels than BitmapData::MAX_PIXELS
    };
    PictureError(Kind kind, const QString& detail) : std::invalid_argument(detail.toStdString()), _kind(kind) {}
    Kind kind() const { return _kind; }

private:
    Kind _kind;
};

} // namespace kit
