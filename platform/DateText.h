#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <memory>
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

// The years of the local dates written in four digits, which parseDateText reads back: a
// moment outside them is written in Qt's own longer form ("-0001-12-31 …", "10000-01-01 …"),
// which it refuses. A control that offers dates to store offers these alone.
inline constexpr int FIRST_DATE_TEXT_YEAR = 1;
inline constexpr int LAST_DATE_TEXT_YEAR = 9999;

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

// The local zone as TZ names it when taken, for converting many dates at once: the free
// functions above look the zone up on every call, a reader or writer of a whole file
// takes one of these at its start instead. Its conversions are those of the functions
// above. Snapshots of one zone share that zone's per-process table of offsets; TZ set
// to another zone starts a new table for the snapshots taken after it. Meant for the
// length of one read or write: should TZ change while a snapshot is in use, the days it
// has not looked at yet are answered in the new zone. Cheap to copy; any thread.
class LocalZone {
public:
    // The zone in force now (TZ, else the system's).
    static LocalZone current();

    int offsetAt(qint64 utcSeconds) const;
    QDateTime parse(QStringView text) const;
    QDateTime parse(std::string_view text) const;
    QString format(const QDateTime& moment) const;

    struct Offsets; // the table, shared

private:
    explicit LocalZone(std::shared_ptr<Offsets> offsets) : _offsets(std::move(offsets)) {}
    std::shared_ptr<Offsets> _offsets;
};

// "%d/%m/%Y" of the moment in local time, for showing; empty for an invalid date.
QString displayDate(const QDateTime& moment);

} // namespace platform
