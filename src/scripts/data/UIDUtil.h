#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>
#include <optional>

namespace tesmora {

// Identifiers the program gives to what it creates itself (entries, descriptions,
// picture file names): 36 upper-case hexadecimal digits in groups 8-4-4-4-12, e.g.
// "3F2A9C01-77B0-4E1D-A5C3-CFE56800B2D4". Digits 24-31 are the low 32 bits of the
// creation time in milliseconds; the other 24 are random. Safe from any thread.
class UIDUtil {
public:
    UIDUtil() = delete;

    // The character codes of the 16 digits, "0" to "9" then "A" to "F".
    static constexpr std::array<int, 16> ALPHA_CHAR_CODES{48, 49, 50, 51, 52, 53, 54, 55,
                                                          56, 57, 65, 66, 67, 68, 69, 70};
    // The code of "-", between the groups.
    static constexpr int DASH = 45;

    // The value of one hexadecimal digit: "a" to "f" in either case give 10 to 15; any
    // other text reads as a decimal integer, 0 when it is none.
    static int getDigit(QStringView hex);

    static QString createUID();
    // The identifier createUID would make at msSinceEpoch (its time digits come from it).
    static QString createUIDAt(qint64 msSinceEpoch);

    // True when uid has exactly the form above (upper-case digits, dashes in place).
    static bool isUID(QStringView uid);

    // The 16 bytes of uid (two digits a byte, dashes dropped), or nothing when it is not one.
    static std::optional<QByteArray> toByteArray(QStringView uid);

    // The identifier held in the 16 bytes of ba from position on; position moves past them.
    // Nothing, and position unchanged, when fewer than 16 bytes remain.
    static std::optional<QString> fromByteArray(QByteArrayView ba, qsizetype& position);
    static std::optional<QString> fromByteArray(QByteArrayView ba);
};

} // namespace tesmora
