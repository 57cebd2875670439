#pragma once

#include "kit/controls/ValidationResult.h"
#include "kit/events/Event.h"

#include <vector>

namespace kit {

// What a validator found: "valid" (no result is an error) or "invalid" (at least one is).
class ValidationResultEvent : public Event {
public:
    inline static const QString VALID = QStringLiteral("valid");
    inline static const QString INVALID = QStringLiteral("invalid");

    ValidationResultEvent(QString type, std::vector<ValidationResult> results = {}, QString field = {});

    const std::vector<ValidationResult>& results() const { return _results; }
    // The name of the validated field, when the validator was given one.
    const QString& field() const { return _field; }
    // Whether any result is an error.
    bool hasError() const;
    // The error messages, one per line.
    QString message() const;

    std::unique_ptr<Event> clone() const override;

private:
    std::vector<ValidationResult> _results;
    QString _field;
};

} // namespace kit
