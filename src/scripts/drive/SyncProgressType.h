#pragma once

#include <QString>
#include <optional>

namespace tesmora {

// The kind of a Drive backup or restore progress message: the run goes on, or this is its
// final message.
enum class SyncProgressType { EXECUTING = 0, COMPLETED = 1, FAILED = 2 };

// "EXECUTING", "COMPLETED" or "FAILED".
QString syncProgressTypeName(SyncProgressType type);

// One progress message of a backup or restore: what the engine's worker posts and the
// progress view shows. `current`, `total` and `currentFile` are set only in per-file
// messages (`current` counted from 1, `total` the number of items of the transfer; in a
// backup `currentFile` is the file's name, in a restore the manifest entry's path).
struct SyncProgressMessage {
    SyncProgressType phaseType = SyncProgressType::EXECUTING;
    QString phase;
    std::optional<int> current;
    std::optional<int> total;
    QString currentFile;

    bool isFinal() const { return phaseType != SyncProgressType::EXECUTING; }
    bool operator==(const SyncProgressMessage&) const = default;
};

} // namespace tesmora
