/*
 * Builds the event from its type and two byte counts, and clones it by passing all three values
 * on.
 */
#include "kit/files/OutputProgressEvent.h"

namespace kit {

OutputProgressEvent::OutputProgressEvent(QString type, qint64 bytesPending, qint64 bytesTotal)
    : Event(std::move(type)), _bytesPending(bytesPending), _bytesTotal(bytesTotal)
{
}

std::unique_ptr<Event> OutputProgressEvent::clone() const
{
    return std::make_unique<OutputProgressEvent>(type(), _bytesPending, _bytesTotal);
}

} // namespace kit
