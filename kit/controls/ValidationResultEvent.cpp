/*
 * Carries a validator's findings and derives answers from them on request: hasError() looks for
 * one error, and message() joins the error texts and skips passes. The event type is taken as
 * given, not checked against the results.
 */
#include "kit/controls/ValidationResultEvent.h"

#include <QStringList>
#include <algorithm>

namespace kit {

ValidationResultEvent::ValidationResultEvent(QString type, std::vector<ValidationResult> results, QString field)
    : Event(std::move(type)), _results(std::move(results)), _field(std::move(field))
{
}

bool ValidationResultEvent::hasError() const
{
    return std::any_of(_results.begin(), _results.end(), [](const ValidationResult& r) { return r.isError; });
}

QString ValidationResultEvent::message() const
{
    QStringList lines;
    for (const ValidationResult& r : _results) {
        if (r.isError)
            lines << r.errorString;
    }
    return lines.join(QLatin1Char('\n'));
}

std::unique_ptr<Event> ValidationResultEvent::clone() const
{
    return std::make_unique<ValidationResultEvent>(type(), _results, _field);
}

} // namespace kit
