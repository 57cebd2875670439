#pragma once

#include "kit/controls/Validator.h"

#include <optional>

namespace kit {

// Validates a text: required (unless switched off), and at least minLength and at most
// maxLength characters when those are set. "{0}" in the messages stands for the limit.
class StringValidator : public Validator {
public:
    inline static const QString TOO_SHORT_ERROR = QStringLiteral(
        "This string is shorter than the minimum allowed length. This must be at least {0} characters long.");
    inline static const QString TOO_LONG_ERROR = QStringLiteral(
        "This string is longer than the maximum allowed length. This must be less than {0} characters long.");

    const std::optional<int>& minLength() const { return _minLength; }
    void set_minLength(std::optional<int> value) { _minLength = value; }
    const std::optional<int>& maxLength() const { return _maxLength; }
    void set_maxLength(std::optional<int> value) { _maxLength = value; }
    const QString& tooShortError() const { return _tooShortError; }
    void set_tooShortError(const QString& value) { _tooShortError = value; }
    const QString& tooLongError() const { return _tooLongError; }
    void set_tooLongError(const QString& value) { _tooLongError = value; }

protected:
    std::vector<ValidationResult> doValidation(const QVariant& value) override;

private:
    std::optional<int> _minLength;
    std::optional<int> _maxLength;
    QString _tooShortError = TOO_SHORT_ERROR;
    QString _tooLongError = TOO_LONG_ERROR;
};

} // namespace kit
