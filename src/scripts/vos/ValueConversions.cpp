/*
 * Converts between numbers, texts and QVariant values for by-name field access and text parsing.
 * The functions share no state. The three variant functions deal with invalid and null values
 * first, then branch on the stored type; floating-point values go through numberToText or
 * truncateToInt, so text and integer fields follow one rule each.
 */
#include "scripts/vos/ValueConversions.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace tesmora::conversions {

std::string numberText(double value)
{
    // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 prints as "0.3". The
    // longest result, with sign and exponent, fits the 32 bytes.
    char buffer[32];
    const int n = std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return std::string(buffer, static_cast<size_t>(n));
}

QString numberToText(double value)
{
    return QString::fromStdString(numberText(value));
}

// Cuts toward zero, 2.9 to 2 and -2.9 to -2, and gives 0 for NaN. The limits are tested before the
// cast because casting a double outside the int range is undefined; larger values and infinities
// end at the nearest limit.
int truncateToInt(double value)
{
    if (std::isnan(value))
        return 0;
    const double t = std::trunc(value);
    if (t >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (t <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(t);
}

// Reads the number at the start of a text and ignores the rest: " 12.5 kg" gives 12.5, ".5" gives
// 0.5, and "abc" or "-" gives NaN. The scan finds the end of the number first, so from_chars never
// sees words such as "inf".
double leadingNumber(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && ((text[i] >= 9 && text[i] <= 13) || text[i] == ' '))
        ++i;
    const size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    const size_t digitsStart = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i;
    bool any = i > digitsStart;
    if (i < text.size() && text[i] == '.') {
        const size_t fracStart = ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        any = any || i > fracStart;
    }
    // Past this point at least one digit follows start, which keeps the text[from] reads below in
    // range.
    if (!any)
        return std::numeric_limits<double>::quiet_NaN();
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        const size_t expStart = j;
        while (j < text.size() && text[j] >= '0' && text[j] <= '9')
            ++j;
        // An exponent counts only with digits after it: "2e3" is 2000, while "2e" and "2e+" stop
        // at 2.
        if (j > expStart)
            i = j;
    }
    // from_chars takes no leading '+'.
    size_t from = start;
    if (text[from] == '+')
        ++from;
    double value = 0;
    const auto result = std::from_chars(text.data() + from, text.data() + i, value);
    if (result.ec == std::errc::result_out_of_range)
        return text[from] == '-' ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    if (result.ec != std::errc())
        return std::numeric_limits<double>::quiet_NaN();
    return value;
}

// Empty text is blank. Only codes 9 to 13 and the plain space count, so a no-break space makes a
// text non-blank.
bool isBlank(QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= 9 && u <= 13) || u == 32))
            return false;
    }
    return true;
}

QString variantToText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QString: return value.toString();
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Double:
    case QMetaType::Float: return numberToText(value.toDouble());
    default: return value.toString();
    }
}

int variantToInt(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return 0;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: return truncateToInt(value.toDouble());
    case QMetaType::QString: {
        bool ok = false;
        const double d = value.toString().toDouble(&ok);
        // The whole text must be a number, unlike in leadingNumber: "3.7" gives 3, "12 kg" gives
        // 0.
        return ok ? truncateToInt(d) : 0;
    }
    // Wide integers pass through truncateToInt to be limited, not wrapped: 5000000000 becomes the
    // largest int.
    default: return truncateToInt(static_cast<double>(value.toLongLong()));
    }
}

bool variantToFlag(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return false;
    switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool();
    case QMetaType::Double:
    // The fraction is cut before the test, so 0.5 is false and 1.5 is true.
    case QMetaType::Float: return truncateToInt(value.toDouble()) != 0;
    // Exact match: "True" and "1" are both false.
    case QMetaType::QString: return value.toString() == QLatin1String("true");
    default: return value.toLongLong() != 0;
    }
}

} // namespace tesmora::conversions
