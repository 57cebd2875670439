#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <string_view>
#include <vector>

namespace tesmora {

class TesmoraItem;

// What a collection file holds: the entries in file order, and one line per
// element that could not be read (the others still load).
struct CollectionReadResult {
    std::vector<std::shared_ptr<TesmoraItem>> entries;
    QStringList skipped;
};

// Reads the collection file. Empty text, white space only and "[]" are an empty
// collection; null elements are passed over. Raw control characters inside strings,
// as earlier versions wrote them, are accepted.
//
// The program's pull reader walks the text once, building no tree and taking texts
// straight from its bytes, so that a load touches little memory besides the entries.
// Pure: runs on any thread, touches nothing shared.
class CollectionReader {
public:
    // Throws platform::JsonError when the text is not JSON or not an array.
    static CollectionReadResult read(std::string_view text);

    // The largest collection file read: far beyond a lifetime's collection, and below what
    // its entries would take of this machine's memory. A larger file, or one that is no
    // regular file (a FIFO, a device), is refused unread.
    static constexpr qint64 MAX_FILE_BYTES = qint64(1) << 30;

    // The whole file, read in place through a memory mapping (platform::MappedFile).
    // Pages already read are handed back as the reading goes on, so that the text and
    // the entries do not both count at the peak.
    // Throws platform::IoError when it cannot be read, platform::JsonError as above.
    static CollectionReadResult readFile(const QString& path);
};

} // namespace tesmora
