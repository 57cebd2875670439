#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <stdexcept>
#include <string_view>

// Dates as the program's files hold them: "YYYY-MM-DD HH:MM:SS" in local time.
namespace platform {

// A date text that is none of the three forms parseDateText reads.
class DateTextError : public std::runtime_error {
public:
    explicit DateTextError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// "%Y-%m-%d %H:%M:%S" of the moment in local time; a null QString for an invalid date.
QString formatDateText(const QDateTime& moment);

// Reads a local date by the length of the text:
//   19 "YYYY-MM-DD HH:MM:SS", 10 "YYYY-MM-DD" (that day at 00:00:00),
//    8 "HH:MM:SS" (that time of day on 1970-01-01).
// A local time that a daylight-saving change skips is moved forward by the gap, as the
// C library's mktime does; a repeated one is the first of the two. Any other length, a
// non-digit where a digit belongs or a field out of range throws DateTextError. The
// result carries the local offset of its moment (Qt::OffsetFromUTC).
QDateTime parseDateText(QStringView text);
// The same for the bytes of a file (UTF-8).
QDateTime parseDateText(std::string_view text);

// The local zone's offset from UTC in seconds at a moment (seconds since the epoch).
// Both conversions above go through it: a per-process cache of the zone's offsets that
// follows changes of TZ.
int localOffsetAt(qint64 utcSeconds);

// "%d/%m/%Y" of the moment in local time, for showing; empty for an invalid date.
QString displayDate(const QDateTime& moment);

} // namespace platform
