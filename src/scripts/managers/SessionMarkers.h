#pragma once

#include <QString>

namespace tesmora {

// The files of the storage folder that tell how the last run ended: the start marker (written
// at start, removed at a regular exit, so a marker found at start means the last run did not
// reach its exit) and the crash log. Named by their path below the storage folder. A file
// that cannot be written or removed is traced: such bookkeeping never stops the program.
class SessionMarkers {
public:
    SessionMarkers() = delete;

    // Writes the marker named name (its own name as content) unless it is there already;
    // returns whether it was there.
    static bool markStart(const QString& name);
    static bool exists(const QString& name);
    // Removes the file named name when it is there.
    static void remove(const QString& name);
};

} // namespace tesmora
