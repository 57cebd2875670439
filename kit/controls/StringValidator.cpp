/*
 * Checks a text's length once the base class has found nothing wrong; an empty value is left at
 * that, so it never counts as too short.
 */
#include "kit/controls/StringValidator.h"

namespace kit {

std::vector<ValidationResult> StringValidator::doValidation(const QVariant& value)
{
    std::vector<ValidationResult> results = Validator::doValidation(value);
    if (!results.empty() || isEmptyValue(value))
        return results;
    const qsizetype length = value.toString().size();
    // Both limits are inclusive: with a maxLength of 5, five characters pass and six fail.
    if (_maxLength && length > *_maxLength) {
        results.push_back({true, QString(), QStringLiteral("tooLong"),
                           QString(_tooLongError).replace(QLatin1String("{0}"), QString::number(*_maxLength))});
    }
    if (_minLength && length < *_minLength) {
        results.push_back({true, QString(), QStringLiteral("tooShort"),
                           QString(_tooShortError).replace(QLatin1String("{0}"), QString::number(*_minLength))});
    }
    return results;
}

} // namespace kit
