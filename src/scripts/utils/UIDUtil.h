#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace tesmora {

// Identifiers the program gives to what it creates itself (entries, descriptions,
// picture file names): 36 upper-case hexadecimal digits in groups 8-4-4-4-12, e.g.
// "3F2A9C01-77B0-4E1D-A5C3-CFE56800B2D4". Digits 24-31 are the low 32 bits of the
// creation time in milliseconds; the other 24 are random. Safe from any thread.
class UIDUtil {
public:
    UIDUtil() = delete;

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
