#pragma once

#include <QString>
#include <QStringList>

namespace tesmora {

// This machine's identifier, from which the token file's key is made: the systemd
// machine id (/etc/machine-id, else D-Bus's copy /var/lib/dbus/machine-id). It stays the
// same for as long as the system is installed, so a token file copied to another machine
// cannot be read there.
class MachineID {
public:
    MachineID() = delete;

    // The files read, in order. Tests point them at their own.
    inline static const QStringList DEFAULT_SOURCES = {QStringLiteral("/etc/machine-id"),
                                                       QStringLiteral("/var/lib/dbus/machine-id")};

    // getWindowsMachineGuid() over DEFAULT_SOURCES.
    static QString getMachineID();
    // The first line, trimmed, of the first file in sources that holds exactly 32
    // hexadecimal digits there; a null text when none does. A file that exists but cannot
    // be read is traced and skipped. Read afresh at every call.
    static QString getWindowsMachineGuid(const QStringList& sources = DEFAULT_SOURCES);
};

} // namespace tesmora
