#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <stdexcept>
#include <vector>

namespace tesmora {

// A backup manifest as read back from Drive, for a restore or the next backup's diff: only
// what they use of it (each element of "files" with its "path", "sha256" and "size", and
// "storageFolder"), read in one pass without a tree of the text, so that what it costs
// follows the entries kept rather than the text's shape. The text is bounded on its way in
// (DriveReply::Manifest); here the entries are: past MAX_ENTRIES it is refused.
//
// What it keeps is what the whole-text reader would give: an element that is no object, or
// whose last "path" is no text, has no path; a member named twice counts by its last
// occurrence; members of any other name are skipped, but still read as JSON.
struct RemoteManifest {
    struct Entry {
        std::optional<QString> path; // none: the element names no path
        QString sha256;              // empty when not a text
        qint64 size = 0;             // 0 when not an integer
    };

    // Far above a real backup (a collection of a hundred thousand records with their
    // pictures lists a few hundred thousand files), low enough that reading stays within
    // a few hundred MiB of memory.
    static constexpr int MAX_ENTRIES = 1'000'000;

    class TooManyEntries : public std::runtime_error {
    public:
        explicit TooManyEntries(int maxEntries);
    };

    // Reads a manifest's text. Throws platform::JsonError for text that is not JSON,
    // TooManyEntries for "files" longer than maxEntries.
    static RemoteManifest parse(const QByteArray& text, int maxEntries = MAX_ENTRIES);

    // Whether the text held an object with a "files" array (which may be empty).
    bool hasFiles = false;
    std::vector<Entry> files;
    // The storage folder the manifest was made in; empty when it does not say (older ones).
    QString storageFolder;
};

} // namespace tesmora
