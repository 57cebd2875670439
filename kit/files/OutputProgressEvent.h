#pragma once

#include "kit/events/Event.h"

namespace kit {

// Progress of an asynchronous write: bytes still waiting to reach the file, and bytes
// written so far in all.
class OutputProgressEvent : public Event {
public:
    inline static const QString OUTPUT_PROGRESS = QStringLiteral("outputProgress");

    OutputProgressEvent(QString type, qint64 bytesPending, qint64 bytesTotal);
    qint64 bytesPending() const { return _bytesPending; }
    qint64 bytesTotal() const { return _bytesTotal; }
    std::unique_ptr<Event> clone() const override;

private:
    qint64 _bytesPending = 0;
    qint64 _bytesTotal = 0;
};

} // namespace kit
