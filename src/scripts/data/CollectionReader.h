#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace tesmora {

class TesmoraItem;

// What a collection file holds: the entries in file order, how many elements could not
// be read (the others still load), and why, one line each for the first of them.
struct CollectionReadResult {
    std::vector<std::shared_ptr<TesmoraItem>> entries;
    QStringList skipped;          // at most CollectionReader::MAX_REASONS lines
    std::size_t skippedCount = 0; // every element left out
};

// A file that holds more entries than the reader takes. what() is a sentence for the
// user ("it holds more than ...").
class CollectionTooLarge : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the collection file. Empty text, white space only and "[]" are an empty
// collection; null elements are passed over. Raw control characters inside strings,
// as earlier versions wrote them, are accepted.
//
// The program's pull reader walks the text once, building no tree and taking texts
// straight from its bytes, so that a load touches little memory besides the entries.
// Pure: runs on any thread, touches nothing shared.
//
// The file may come from a restored backup, so what one file can cost is bounded far
// above any real collection: at most MAX_ENTRIES elements (entries, and elements left
// out; null ones aside), or the whole file is refused with CollectionTooLarge. An
// element whose text is longer than MAX_ENTRY_BYTES, or that holds more than
// MAX_DESCRIPTIONS descriptions, or a description in another form than the program's
// own (kept whole, as it was) longer than MAX_KEPT_DESCRIPTION_BYTES, is left out like any
// element that cannot be read, and so is one without an identifier ("{}"). An entry
// therefore holds at most about twice MAX_ENTRY_BYTES of text.
class CollectionReader {
public:
    static constexpr std::size_t MAX_ENTRIES = 1'000'000;
    static constexpr std::size_t MAX_ENTRY_BYTES = 1 << 20;
    static constexpr std::size_t MAX_DESCRIPTIONS = 10'000;
    static constexpr std::size_t MAX_KEPT_DESCRIPTION_BYTES = 16 << 10;
    // Lines of CollectionReadResult::skipped: enough for the trace.
    static constexpr qsizetype MAX_REASONS = 100;

    // Throws platform::JsonError when the text is not JSON or not an array,
    // CollectionTooLarge beyond MAX_ENTRIES.
    static CollectionReadResult read(std::string_view text);

    // The largest collection file read: far beyond a lifetime's collection, and below what
    // its entries would take of this machine's memory. A larger file, or one that is no
    // regular file (a FIFO, a device), is refused unread.
    static constexpr qint64 MAX_FILE_BYTES = qint64(1) << 30;

    // The whole file, read in place through a memory mapping (platform::MappedFile).
    // Pages already read are handed back as the reading goes on, so that the text and
    // the entries do not both count at the peak.
    // Throws platform::IoError when it cannot be read, the others as above.
    static CollectionReadResult readFile(const QString& path);
};

} // namespace tesmora
