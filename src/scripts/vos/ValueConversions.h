#pragma once

#include <QString>
#include <QStringView>
#include <QVariant>
#include <string>
#include <string_view>

// Conversions shared by the records' by-name access and the collection reader, so
// that a value means the same whichever way it arrives.
namespace tesmora::conversions {

// "%.15g": 12.5 -> "12.5", 12.0 -> "12", 0.1 -> "0.1". Not for NaN or infinities.
std::string numberText(double value);
QString numberToText(double value);

// Toward zero, saturating at the 32-bit limits; NaN gives 0.
int truncateToInt(double value);

// The number at the start of text, like a lenient parseFloat: leading white space
// is skipped, then an optional sign, digits, a fraction and an exponent are read and
// the rest ignored. NaN when the text does not begin with a number.
double leadingNumber(std::string_view text);

// True when text holds only the white space characters 9 to 13 and 32 (or nothing).
bool isBlank(QStringView text);

QString variantToText(const QVariant& value);
int variantToInt(const QVariant& value);
bool variantToFlag(const QVariant& value);

} // namespace tesmora::conversions
