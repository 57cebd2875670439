#pragma once

#include <QString>

namespace kit {

// One finding of a validator: an error (with its code and the message to show) or a pass.
struct ValidationResult {
    bool isError = false;
    QString subField;
    QString errorCode;
    QString errorString;

    bool operator==(const ValidationResult&) const = default;
};

} // namespace kit
