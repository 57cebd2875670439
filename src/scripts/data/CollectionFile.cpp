#include "scripts/data/CollectionFile.h"

#include "platform/FileIO.h"
#include "platform/Json.h"
#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"
#include "platform/MappedFile.h"
#include "scripts/data/CollectionReader.h"
#include "scripts/data/CollectionWriter.h"
#include "scripts/vos/TesmoraItem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <vector>

namespace tesmora {
namespace {

bool isWebAddress(const QString& path)
{
    return path.startsWith(QLatin1String("http://")) || path.startsWith(QLatin1String("https://"));
}

bool hasParentSegment(QStringView path)
{
    for (const auto segment : path.tokenize(QLatin1Char('/'))) {
        if (segment == QLatin1String(".."))
            return true;
    }
    return false;
}

// Blank as QByteArray::trimmed sees it: such a file holds no collection to rewrite.
bool isBlankAsTrimmed(std::string_view text)
{
    for (const char c : text) {
        if (c != ' ' && (c < '\t' || c > '\r'))
            return false;
    }
    return true;
}

// The rewritten file: the text as it was, with the picture paths that change put in
// place of the old ones. Built only once a path changes.
class SplicedText {
public:
    explicit SplicedText(std::string_view text) : _text(text), _copiedUpTo(text.data()) {}

    bool changed() const { return _changed; }

    // The JSON string that stood from..to becomes value.
    void replace(const char* from, const char* to, const QString& value)
    {
        if (!_changed) {
            _changed = true;
            _out.reserve(qsizetype(_text.size() + _text.size() / 8));
        }
        _out.append(_copiedUpTo, qsizetype(from - _copiedUpTo));
        _string.clear();
        _string.value(QStringView(value));
        _out.append(_string.view().data(), qsizetype(_string.view().size()));
        _copiedUpTo = to;
    }

    QByteArray take()
    {
        _out.append(_copiedUpTo, qsizetype(_text.data() + _text.size() - _copiedUpTo));
        return std::move(_out);
    }

private:
    std::string_view _text;
    const char* _copiedUpTo;
    QByteArray _out;
    platform::JsonWriter _string;
    bool _changed = false;
};

// A picture path of an element, and what it becomes.
struct PathChange {
    const char* from;
    const char* to;
    QString fixed;
};

// Reads the element due (an object) member by member, building no tree, and gives the
// picture paths in it that change; none when its text is longer than the collection
// reader takes, as the reader leaves such an element out: it stays as it was.
std::vector<PathChange> pathChangesOf(platform::JsonReader& reader, const QString& base)
{
    std::vector<PathChange> changes;
    const char* start = reader.position();
    const auto overBound = [&] {
        return static_cast<std::size_t>(reader.position() - start) > CollectionReader::MAX_ENTRY_BYTES;
    };
    bool tooLarge = false;
    reader.beginObject();
    while (reader.nextMember()) {
        const std::string_view key = reader.key();
        if (tooLarge || (tooLarge = overBound()) || (key != "_coverImage" && key != "_thumbImage") ||
            reader.peek() != platform::JsonReader::Type::String) {
            reader.skipValue();
            continue;
        }
        const char* from = reader.position();
        const QString stored = reader.readQString();
        if (stored.isEmpty())
            continue;
        QString fixed = CollectionFile::fixAssetPath(stored, base);
        if (fixed != stored)
            changes.push_back({from, reader.position(), std::move(fixed)});
    }
    if (tooLarge || overBound())
        changes.clear();
    return changes;
}

bool sameBytes(const QString& a, const QString& b)
{
    QFile first(a);
    QFile second(b);
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly) || first.size() != second.size())
        return false;
    constexpr qint64 kChunk = 1 << 20;
    while (!first.atEnd()) {
        const QByteArray left = first.read(kChunk);
        if (left.isEmpty() || left != second.read(kChunk))
            return false;
    }
    return second.atEnd();
}

// A copy of path kept earlier as "<name>.<what>-<time>" with the very same bytes; empty
// when there is none. Only regular files of the same size are compared.
QString keptCopyOf(const QString& path, const QString& what)
{
    const QFileInfo file(path);
    const QDir folder = file.absoluteDir();
    const QFileInfoList copies =
        folder.entryInfoList({file.fileName() + QLatin1Char('.') + what + QStringLiteral("-*")},
                             QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& copy : copies) {
        if (copy.size() == file.size() && sameBytes(path, copy.absoluteFilePath()))
            return copy.absoluteFilePath();
    }
    return {};
}

} // namespace

CollectionFile::CollectionFile(const QString& path) : _path(path) {}

CollectionFile::Loaded CollectionFile::read()
{
    // Held from the read to the keeping aside: nothing can replace the file between.
    std::lock_guard lock(_lock);
    return readLocked();
}

CollectionFile::Loaded CollectionFile::readLocked()
{
    Loaded out;
    if (!QFileInfo::exists(_path))
        return out;
    try {
        CollectionReadResult read = CollectionReader::readFile(_path);
        out.entries = std::move(read.entries);
        out.skipped = std::move(read.skipped);
        out.skippedCount = read.skippedCount;
        if (out.skippedCount > 0) {
            // The next save would drop the skipped elements: keep the whole file.
            const QString kept = keptCopyOf(_path, QStringLiteral("skipped"));
            const QString copy = kept.isEmpty() ? platform::asideName(_path, QStringLiteral("skipped")) : kept;
            if (!kept.isEmpty() || QFile::copy(_path, copy))
                out.keptAsideAs = copy;
            else
                out.keepAsideFailure = QStringLiteral("cannot copy %1 to %2").arg(_path, copy);
        }
        return out;
    } catch (const CollectionTooLarge& e) {
        out.error = QString::fromUtf8(e.what());
        out.refusal = out.error;
    } catch (const std::exception& e) {
        out.error = QString::fromUtf8(e.what());
    } catch (...) {
        out.error = QStringLiteral("unknown error");
    }
    out.entries.clear();
    out.skipped.clear();
    out.skippedCount = 0;
    const QString aside = platform::asideName(_path, QStringLiteral("unreadable"));
    if (QFile::rename(_path, aside))
        out.keptAsideAs = aside;
    else
        out.keepAsideFailure = QStringLiteral("cannot move %1 to %2").arg(_path, aside);
    return out;
}

platform::Done CollectionFile::save(std::span<const std::shared_ptr<TesmoraItem>> entries)
{
    try {
        const QByteArray bytes = CollectionWriter::write(entries);
        std::lock_guard lock(_lock);
        platform::writeFileAtomic(_path, bytes);
        return {};
    } catch (const platform::IoError& e) {
        return platform::Failure{platform::FailureKind::Disk, QString::fromUtf8(e.what())};
    } catch (const std::exception& e) {
        return platform::Failure{platform::FailureKind::Unexpected, QString::fromUtf8(e.what())};
    }
}

QString CollectionFile::write(std::span<const std::shared_ptr<TesmoraItem>> entries)
{
    const platform::Done done = save(entries);
    return done.ok() ? QString() : done.failure().sentence;
}

CollectionFile::Rewritten CollectionFile::rewritePaths(const QString& baseFolder)
{
    QString base = baseFolder;
    while (base.size() > 1 && base.endsWith(QLatin1Char('/')))
        base.chop(1);
    Rewritten out;
    // Held from read to write, so that a save in between cannot be overwritten with
    // older content.
    std::lock_guard lock(_lock);
    try {
        if (!QFileInfo::exists(_path))
            return out;
        platform::MappedFile file(_path, CollectionReader::MAX_FILE_BYTES);
        if (isBlankAsTrimmed(file.bytes()))
            return out;
        // The writer never writes a byte-order mark: the rewritten file loses one.
        std::string_view text = file.bytes();
        if (text.starts_with("\xEF\xBB\xBF"))
            text.remove_prefix(3);
        platform::JsonReader reader(text);
        SplicedText rewritten(text);
        reader.beginArray(); // anything else is no collection, and not read
        while (reader.nextElement()) {
            if (reader.peek() != platform::JsonReader::Type::Object) {
                reader.skipValue();
                continue;
            }
            for (const PathChange& change : pathChangesOf(reader, base))
                rewritten.replace(change.from, change.to, change.fixed);
        }
        reader.finish();
        if (rewritten.changed()) {
            platform::writeFileAtomic(_path, rewritten.take());
            out.changed = true;
        }
    } catch (const std::exception& e) {
        out.changed = false;
        out.error = QString::fromUtf8(e.what());
    }
    return out;
}

QString CollectionFile::fixAssetPath(const QString& path, const QString& baseFolder)
{
    if (isWebAddress(path))
        return path;
    const qsizetype at = path.indexOf(QLatin1String("#assets"));
    if (at < 0)
        return path;
    QString tail = path.mid(at);
    tail.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (hasParentSegment(tail))
        return path;
    return baseFolder + QLatin1Char('/') + tail;
}

} // namespace tesmora
